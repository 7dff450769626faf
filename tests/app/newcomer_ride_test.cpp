// A newcomer's first ride, scripted through the real game offscreen on the
// stepped clock: the main menu, New Race, Start, then only the throttle. The
// rider misses the bend, meets the fence at the terrain's edge and stays
// inside; "r" (Return to Course) puts it back at the gate it passed, and the
// throttle alone takes it through the gate it missed, finishing the lap.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/bend_track.h"
#include "support/test_env.h"

namespace {

TEST(newcomer_ride, throttle_only_meets_the_fence_and_return_to_course_finishes_the_lap) {
  temp_dir root, home;
  make_game_root(root.path, {});
  write_bend_track(root.path);
  std::string config = "video_mode=Windowed\nxres=320\nyres=240\nlaps=1\nslot00=Human\n";
  for (int g = 1; g < 40; g++) {
    char line[32];
    snprintf(line, sizeof line, "slot%02d=Empty\n", g);
    config += line;
  }
  write_file(home.file("Korvath/config"), config);
  // A race named on the command line opens no menu: Esc opens the main
  // menu, whose first item is New Race; Start is the New Race screen's
  // second. The gate drops 13-15 s after the start (about 3 s in); the
  // throttle goes on at 20 s, the bike meets the fence about 6 s later.
  write_file(home.file("script.txt"),
             "1.2 tap esc\n2.0 tap enter\n2.8 tap down\n3.2 tap enter\n"
             "20 press x\n27 tap r\n44 quit\n");
  const std::string log = home.file("run.log");
  run_result r = run_korvath({"--nosound", "--lock-fps", "30", "--track", "bend"},
                             {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log, "SDL_VIDEODRIVER=offscreen",
                              "KOBA_OPTIONS=[stepped-clock:on][script:" + home.file("script.txt") + "]"},
                             home.path, 300);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string text = read_file(log);

  // Put back at gate 0 (one gate passed) from where the fence held it.
  const size_t at = text.find("Slot 0 back on the course at (");
  ASSERT_NE(at, std::string::npos) << text;
  double x, z, from_x, from_z;
  int gates;
  ASSERT_EQ(sscanf(text.c_str() + at, "Slot 0 back on the course at (%lf, %lf) from (%lf, %lf), %d gates", &x, &z,
                   &from_x, &from_z, &gates),
            5)
      << text;
  EXPECT_EQ(gates, 1);
  EXPECT_NEAR(x, 128, 1);
  EXPECT_NEAR(z, 180, 1);
  EXPECT_GT(from_x, 0);
  EXPECT_LT(from_x, 256);
  EXPECT_GT(from_z, 0);
  EXPECT_LT(from_z, 30) << "not at the fence";
  EXPECT_NE(text.find("Returning to the course in 3 seconds"), std::string::npos) << text;

  // Then through the missed gate: the lap is finished and in the results.
  const std::string results = read_file(home.file("Korvath/results.txt"));
  EXPECT_NE(results.find("Track=bend"), std::string::npos) << results;
  EXPECT_NE(results.find(" 999 | crf250(2009) |    1 | "), std::string::npos) << results;
}

}  // namespace
