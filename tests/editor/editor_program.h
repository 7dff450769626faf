// The game started in the editor on the shipped practice track, windowed
// 640 x 360 offscreen and driven by a script, in throwaway game and personal
// folders. Tests add their own script lines after `start`, which leaves the
// title screen, opens the editor and puts the cursor mid-window. The clock is
// stepped at 30 frames a second: a drag or a stroke meets the same frames
// however slowly the machine draws them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data.h"
#include "support/test_env.h"
#include "track/timing_gates.h"

struct editor_program : ::testing::Test {
  temp_dir root, home, fresh;
  std::string personal;  // the practice track's personal folder
  std::string start = "3.5 char 9\n4.0 move 400 180\n";  // "--track": no menu to close
  void SetUp() override {
    make_game_root(root.path, {});
    // A robot alone in gate 1 ("--track" races the configured lineup): the
    // view key cycles a robot's views, the editor among them.
    std::string config = "video_mode=Windowed\nxres=640\nyres=360\n";
    for (int g = 0; g < 40; g++)
      config += "slot" + std::string(g < 10 ? "0" : "") + std::to_string(g) + (g == 0 ? "=Robot\n" : "=Empty\n");
    write_file(home.file("Korvath/config"), config);
    personal = home.file("Korvath/practice/");
  }
  void TearDown() override {
    timing_gates_reset();
    data_reset();
  }
  // Runs the game with `start` and then `lines`; *log gets its log file.
  run_result run(const std::string &lines, std::string *log, bool video = false) {
    write_file(home.file("s.txt"), start + lines);
    std::string path = home.file("log.txt");
    std::vector<std::string> env = {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + path,
                                    "KOBA_OPTIONS=[stepped-clock:on][script:" + home.file("s.txt") + "]",
                                    "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    std::vector<std::string> args = {"--editor", "--track", "practice", "--debug", "--lock-fps", "30"};
    if (video) args.push_back("--record-video");
    run_result r = run_korvath(args, env, home.path, 240);
    *log = read_file(path);
    return r;
  }
};
