// The ground's "decals" list: every record as the track load reads it (the
// pictures it names are loaded with GL, which the fuzzer leaves out).
#include "data/data.h"
#include "fuzz_support.h"
#include "render/ground.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_put("decals", data, size);
  data_stream *s = data_open(path.c_str(), "r");
  if (!s) return 0;
  decal_record r;
  while (decals_read_next(s, &r)) {
  }
  data_close(s);
  return 0;
}
