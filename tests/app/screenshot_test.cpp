// Screenshots: numbering from the names already in the personal folder, the
// saved picture read back, and the failure line when there is nothing to read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/screenshot.h"
#include "image/image.h"
#include "support/test_env.h"

namespace {

TEST(screenshot, next_number_follows_the_highest_plain_decimal) {
  struct row {
    std::vector<const char *> names;
    int32_t next;
  } rows[] = {
      {{}, 1},
      {{"screenshot007.png", "config"}, 8},
      {{"screenshot007.png", "screenshot1000.png"}, 1001},
      {{"screenshot-5.png", "screenshot+9.png", "screenshot 4.png", "screenshots.png"}, 1},
      {{"screenshot2147483646.png"}, 2147483647},
      {{"screenshot2147483647.png", "screenshot99999999999999999999.png", "screenshot3.png"}, 4},
      {{"Screenshot009.png", "myscreenshot009.png"}, 1},
  };
  for (const row &r : rows) {
    std::vector<const char *> names = r.names;
    names.push_back(nullptr);
    EXPECT_EQ(screenshot_next_number(names.data()), r.next) << (r.names.empty() ? "" : r.names[0]);
  }
}

// With number 7 already there, the screenshot key saves number 8 after the
// next frame; headless there is no frame to read, and the failure is said.
TEST(screenshot, key_saves_the_next_number_or_says_it_could_not) {
  temp_dir root;
  make_game_root(root.path, {});
  for (bool window : {true, false}) {
    temp_dir home;
    write_file(home.file("Korvath/config"), "video_mode=Windowed\nxres=320\nyres=200\n");
    write_file(home.file("Korvath/screenshot007.png"), "not a picture");
    write_file(home.file("script.txt"), "0.5 tap esc\n2 tap s\n5 quit\n");
    std::string log = home.file("run.log");
    std::string options = std::string("KOBA_OPTIONS=") + (window ? "" : "[video:headless]") + "[script:" +
                          home.file("script.txt") + "]";
    run_result r = run_korvath({"--nosound", "--track", "dozavurozu"}, {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log,
                                               "SDL_VIDEODRIVER=offscreen", options},
                               home.path);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string text = read_file(log);
    std::string shot = home.file("Korvath/screenshot008.png");
    if (window) {
      EXPECT_NE(text.find("Saved \"screenshot008.png\""), std::string::npos) << text;
      unsigned char *pixels = nullptr;
      int width = 0, height = 0, channels = 0;
      ASSERT_TRUE(read_png_color(shot.c_str(), &pixels, &width, &height, &channels)) << text;
      EXPECT_EQ(width, 320);
      EXPECT_EQ(height, 200);
      free(pixels);
    } else {
      EXPECT_NE(text.find("Can't save \"screenshot008.png\""), std::string::npos) << text;
      EXPECT_FALSE(file_exists(shot));
    }
  }
}

}  // namespace
