// Scripted runs of the real program through its menus: keys 0.2 s apart
// (presses after a screen change in the same frame are dropped by design),
// the cursor moved and clicked by the script, the configuration read back.
// The game's clock is stepped at 30 frames a second, so however slowly frames
// are drawn, no two of these lines share one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_env.h"

namespace {

// A script of key taps 0.2 s apart, from 2 s in (the first frames are slow).
struct script {
  double t = 2.0;
  std::string text;
  script &line(const std::string &what) {
    char at[32];
    snprintf(at, sizeof at, "%.2f ", t);
    text += at + what + "\n";
    t += 0.2;
    return *this;
  }
  // Keys that change the screen get more room.
  script &tap(const std::string &key, int times = 1) {
    for (int i = 0; i < times; i++) {
      line("tap " + key);
      if (key == "enter" || key == "esc") t += 0.4;
    }
    return *this;
  }
  script &click() {
    line("tap cursor-left");
    t += 0.4;
    return *this;
  }
  script &chr(int code, int times = 1) {
    for (int i = 0; i < times; i++) line("char " + std::to_string(code));
    return *this;
  }
};

struct menu_run : ::testing::Test {
  temp_dir root, home;
  std::string log;
  void SetUp() override {
    make_game_root(root.path, {});
    write_file(home.file("Korvath/config"), "video_mode=Windowed\nxres=640\nyres=480\n");
    log = home.file("run.log");
  }
  run_result run(const script &s, const std::vector<std::string> &args = {}) {
    write_file(home.file("script.txt"), s.text);
    std::vector<std::string> a = {"--nosound", "--lock-fps", "30"};
    a.insert(a.end(), args.begin(), args.end());
    return run_korvath(a,
                       {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log, "SDL_VIDEODRIVER=offscreen",
                        "KOBA_OPTIONS=[stepped-clock:on][script:" + home.file("script.txt") + "]"},
                       home.path, 240);
  }
  std::string config() { return read_file(home.file("Korvath/config")); }
  bool has(const std::string &line) { return config().find("\n" + line + "\n") != std::string::npos; }
};

// From the title menu: the volume, the rider's name and the throttle key
// set through the menus and kept in the configuration; Quit and a key end it.
TEST_F(menu_run, volume_name_and_throttle_key_are_kept) {
  script s;
  s.tap("down", 6).tap("enter").tap("down", 18).tap("left", 3);
  s.tap("esc").tap("esc").tap("down", 5).tap("enter").tap("down", 4).chr(8, 13).line("type Ann");
  s.tap("esc").tap("esc").tap("down", 7).tap("enter").tap("down").tap("enter").tap("a");
  s.tap("esc").tap("esc").tap("down", 8).tap("enter").tap("x");
  // No quit line: only the menu's Quit ends this run (before the time-out).
  run_result r = run(s);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has("volume=7.000000")) << config();
  EXPECT_TRUE(has("name=Ann")) << config();
  // The platform names the key; SDL calls it "A".
  EXPECT_TRUE(has("throttle_key=(k)a") || has("throttle_key=(k)A")) << config();
}

// The mouse at 640 x 480 (15 pixels per menu unit): hover and click
// "Graphics/Sound Setup", press on the Volume bar and drag past its left end,
// then open the Riding Gear chooser from Bike Setup and click its second row.
TEST_F(menu_run, mouse_clicks_drags_and_chooses) {
  script s;
  s.line("move 105 255").click();                              // main menu item 6
  s.line("move 400 369").line("press cursor-left");            // Volume, item 18
  s.line("move 380 369").line("move 335 369").line("release cursor-left");
  s.tap("esc").tap("esc");
  s.line("move 105 232").click();                              // Bike Setup
  s.line("move 320 138").click();                              // Riding Gear opens the chooser
  s.line("move 320 85").click();                               // its second row
  s.line("quit");
  run_result r = run(s);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has("volume=0.000000")) << config();
  EXPECT_FALSE(has("rider_texture=default")) << config();
  EXPECT_NE(config().find("\nrider_texture="), std::string::npos) << config();
}

}  // namespace
