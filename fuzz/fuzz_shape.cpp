// ".shp" collision shapes.
#include <cstdlib>

#include "data/data.h"
#include "fuzz_support.h"
#include "track/shape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_put("a.shp", data, size);
  data_stream *s = data_open(path.c_str(), "rb");
  if (!s) return 0;
  collision_shape shape = {};
  // Only when shape_read reports success are the sphere and world-centre arrays freed here; a
  // failed read frees nothing.
  if (shape_read(s, &shape)) {
    free(shape.spheres);
    free(shape.world_centres);
  }
  data_close(s);
  return 0;
}
