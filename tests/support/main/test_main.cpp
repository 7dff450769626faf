// The main of every test program. Run directly or by ctest, a program starts
// from the same environment: windows offscreen, sound to the dummy device,
// none of the developer's game options, and a personal folder of its own
// (removed at the end), so no test reaches the real one and two programs
// running at once never share one. Then it wires its tables like the game.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_env.h"
#include "support/test_wiring.h"

int main(int argc, char **argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("KOBA_OPTIONS");
  unsetenv("KOBA_LOGFILE");
  unsetenv("KV_HOME");
  temp_dir personal;
  if (personal.path.empty()) return 2;
  setenv("XDG_DATA_HOME", personal.path.c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  wire_tests();
  return RUN_ALL_TESTS();
}
