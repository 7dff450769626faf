// The console in a scripted run on a track: the chat key, commands typed and
// entered, their replies in the log, and what they leave in the personal
// folder and the configuration.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/test_env.h"

namespace {

TEST(console_run, commands_typed_on_a_track_change_settings_and_write_files) {
  temp_dir root, home;
  make_game_root(root.path, {});
  write_file(home.file("Korvath/config"), "video_mode=Windowed\nxres=320\nyres=240\n");
  // Screen changes (esc, the chat key) get 2 s to themselves: presses in the
  // frame that changed the screen are dropped by design. Inside the open line
  // keys come 0.5 s apart. The clock is stepped at 30 frames a second.
  std::string script = "7 tap t\n";  // a race named on the command line starts with no menu
  const char *steps[] = {"type /fov 200", "tap enter", "type \\savetrackinfo", "tap enter", "type /togglespy",
                         "tap enter", "type /camangle 45 -10", "tap enter", "type /pipe 1000", "tap enter",
                         "type hello", "tap enter", "type again", "tap enter", "tap esc", "quit"};
  double at = 8.5;
  for (const char *s : steps) script += std::to_string(at += 0.5) + " " + s + "\n";
  write_file(home.file("script.txt"), script);
  std::string log = home.file("run.log");
  run_result r = run_korvath({"--track", "dozavurozu", "--lock-fps", "30"},
                             {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log, "SDL_VIDEODRIVER=offscreen",
                              "SDL_AUDIODRIVER=dummy",
                              "KOBA_OPTIONS=[stepped-clock:on][script:" + home.file("script.txt") + "]"},
                             home.path);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string text = read_file(log);
  for (const char *line : {"fov set", "Track info saved to dozavurozu.trackinfo", "Spy mode ON", "Camera aimed",
                           "Pipe updated", "Not connected to server", "No one likes a spammer"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  std::string config = read_file(home.file("Korvath/config"));
  EXPECT_NE(config.find("\nfov=170.000000\n"), std::string::npos) << config;
  EXPECT_NE(config.find("\nspy=1\n"), std::string::npos) << config;
  std::string info = read_file(home.file("Korvath/dozavurozu.trackinfo"));
  EXPECT_TRUE(std::regex_match(info, std::regex("dir=dozavurozu\nlongname=[^\n]+\nfirstlap=[1-9][0-9]*\n"
                                                "normallap=[1-9][0-9]*\nhash=[0-9a-f]{40}\n")))
      << info;
}

}  // namespace
