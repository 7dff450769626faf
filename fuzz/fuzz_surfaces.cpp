// "tileinfo" and "texturelist" on their own.
#include "data/data.h"
#include "fuzz_support.h"
#include "track/surface.h"
#include "track/surface_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_put("surfaces", data, size);
  // Static and 256 entries long. It is kept between runs, and texturelist_read sees whatever
  // tileinfo_read left in it.
  static surface_type surfaces[256];
  if (data_stream *s = data_open(path.c_str(), "rb")) {
    tileinfo_read(s, surfaces, 256);
    data_close(s);
  }
  if (data_stream *s = data_open(path.c_str(), "rb")) {
    texturelist_read(s, surfaces, 256);
    data_close(s);
  }
  return 0;
}
