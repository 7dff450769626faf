// ".kvdemo": the header, then a few ticks of playback.
#include "fuzz_support.h"
#include "replay/demo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_put("a.kvdemo", data, size);
  char track[256];
  if (demo_open_playback(path.c_str(), track, sizeof track)) {
    for (int k = 0; k < 16 && demo_is_playing(); k++) demo_play_block();
    demo_stop_playback();
  }
  return 0;
}
