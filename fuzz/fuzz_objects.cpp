// Placed objects: "billboards", "statues", "flaggers" (chosen by the first
// byte) and "lighting".
#include "data/data.h"
#include "fuzz_support.h"
#include "track/shape.h"
#include "track/billboards.h"
#include "track/flaggers.h"
#include "track/lighting.h"
#include "track/statues.h"

// The first byte picks the reader and is not part of the file; an empty input is skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  std::string path = fuzz_put("objects", data + 1, size - 1);
  switch (data[0] % 4) {
    // Lighting takes the path and opens the file itself, so it returns before the shared stream is
    // opened.
    case 3:
      lighting_load(path.c_str());
      lighting_clear();
      return 0;
    default:
      break;
  }
  data_stream *s = data_open(path.c_str(), "rb");
  if (!s) return 0;
  switch (data[0] % 4) {
    case 0: billboards_read(s); break;
    case 1: statues_read(s); break;
    case 2: flaggers_read(s); break;
  }
  data_close(s);
  // Every list and the shape cache are cleared whichever reader ran, so each input starts empty.
  flaggers_clear();
  statues_clear();
  billboards_clear();
  shape_cache_clear();
  return 0;
}
