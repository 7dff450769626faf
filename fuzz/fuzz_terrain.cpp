// A track's ground: "terrain.hf", "terrain.png", "tilemap", "tileinfo" and
// "texturelist", split from one input, loaded as the game loads them.
#include "fuzz_support.h"
#include "track/heightfield.h"

static const char *const FILES[] = {"t/terrain.hf", "t/terrain.png", "t/tilemap", "t/tileinfo", "t/texturelist"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> parts = fuzz_split(data, size, 5);
  for (int k = 0; k < 5; k++) {
    if (parts[k].empty())
      fuzz_remove(FILES[k]);
    else
      fuzz_put(FILES[k], (const uint8_t *)parts[k].data(), parts[k].size());
  }
  if (heightfield_load("@t")) {
    height_at(1, 1);
    surface_at(3, 5);
  }
  heightfield_release();
  return 0;
}
