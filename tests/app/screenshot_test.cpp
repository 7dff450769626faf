// Screenshots: numbering from the names already in the personal folder, the
// saved picture read back, and the failure line when there is nothing to read.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/screenshot.h"
#include "base/message_log.h"
#include "config/settings.h"
#include "data/data.h"
#include "platform/video.h"
#include "render/frame.h"
#include "image/image.h"
#include "support/test_env.h"
#include "support/save_faults.h"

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
      {{"screenshot-1.png", "screenshot4294967295.png"}, 1},
      {{"screenshot7.png", "screenshot-1.png", "screenshot4294967295.png"}, 8},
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
    // Keys after the track has loaded (see below).
    // The last press comes just before quitting: shutdown waits for its save.
    write_file(home.file("script.txt"), "7 tap s\n7.6 tap s\n8 tap s\n8.1 quit\n");
    std::string log = home.file("run.log");
    std::string options = std::string("KOBA_OPTIONS=") + (window ? "" : "[video:headless]") +
                          "[stepped-clock:on][script:" + home.file("script.txt") + "]";
    run_result r = run_korvath({"--nosound", "--track", "dozavurozu", "--lock-fps", "30"},
                               {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log, "SDL_VIDEODRIVER=offscreen", options},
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
      EXPECT_NE(text.find("Saved \"screenshot009.png\""), std::string::npos) << text;
      ASSERT_TRUE(read_png_color(home.file("Korvath/screenshot010.png").c_str(), &pixels, &width, &height, &channels))
          << text;
      free(pixels);
      EXPECT_FALSE(file_exists(home.file("Korvath/screenshot010.png.tmp")));
    } else {
      EXPECT_NE(text.find("Can't save \"screenshot008.png\""), std::string::npos) << text;
      EXPECT_FALSE(file_exists(shot));
    }
  }
}

// A fresh personal folder numbers from 1, the next run goes on from the
// files there; a personal folder that can't be made saves nothing.
TEST(screenshot, runs_number_on_and_an_unusable_folder_saves_nothing) {
  temp_dir root, closed_root, home;
  make_game_root(root.path, {});
  make_game_root(closed_root.path, {});
  write_file(home.file("Korvath/config"), "video_mode=Windowed\n");
  // The track loads first (a race named on the command line opens no menu).
  write_file(home.file("script.txt"), "7 tap s\n9 quit\n");
  write_file(home.file("plain"), "a file where a folder should be");
  // A data name is written to the first root that takes it: a folder in the
  // game root where the picture would go closes that way out too.
  // (an empty folder: a file in it would be listed and counted).
  ASSERT_EQ(mkdir(closed_root.file("screenshot001.png").c_str(), 0755), 0);
  struct run_case {
    std::string xdg, game_root, picture;
  } runs[] = {{home.path, root.path, "Korvath/screenshot001.png"},
              {home.path, root.path, "Korvath/screenshot002.png"},
              {home.file("plain/under"), closed_root.path, ""}};
  for (const run_case &c : runs) {
    std::string log = home.file("run.log");
    run_result r = run_korvath({"--nosound", "--track", "dozavurozu", "--lock-fps", "30"},
                               {"KV_HOME=" + c.game_root, "KOBA_LOGFILE=" + log, "XDG_DATA_HOME=" + c.xdg,
                                "SDL_VIDEODRIVER=offscreen",
                                "KOBA_OPTIONS=[stepped-clock:on][script:" + home.file("script.txt") + "]"},
                               home.path);
    std::string text = read_file(log);
    if (c.picture.empty()) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(text.find("Saved"), std::string::npos) << text;
      EXPECT_NE(text.find("Can't save screenshot \"screenshot001.png\": not a directory"), std::string::npos) << text;
      continue;
    }
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(text.find("Saved \"" + c.picture.substr(8) + "\""), std::string::npos) << text;
    unsigned char *pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    ASSERT_TRUE(read_png_color(home.file(c.picture).c_str(), &pixels, &width, &height, &channels)) << text;
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    free(pixels);
  }
}

// In-process: what GL drew on top is on top in the picture; a press while a
// picture is saving is queued; the number advances whether or not the picture
// could be written.
TEST(screenshot, the_top_of_the_frame_is_the_top_of_the_picture) {
  temp_dir dir;
  scoped_env xdg("XDG_DATA_HOME", dir.path.c_str());
  scoped_env kv("KV_HOME", dir.file("game").c_str());
  data_reset();
  settings_defaults();
  message_log_clear();
  video_install(&sdl_video);
  ASSERT_TRUE(window_open("Korvath", 64, 48, 32, false));
  ASSERT_TRUE(render_startup(false));
  int w = 0, h = 0;
  ASSERT_TRUE(window_drawable_size(&w, &h));
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, h / 2, w, h - h / 2);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, 0, w, h / 2);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  take_screenshot();
  screenshot_frame(w, h);
  // A second press while the first picture may still be saving waits its turn:
  // the frame after the save takes it, and both are saved in order.
  take_screenshot();
  screenshot_frame(w, h);
  screenshot_finish();
  screenshot_frame(w, h);
  screenshot_finish();
  EXPECT_FALSE(screenshot_saving());
  EXPECT_STREQ(message_log_visible(0), "Saved \"screenshot001.png\"");
  EXPECT_STREQ(message_log_visible(1), "Saved \"screenshot002.png\"");
  EXPECT_TRUE(file_exists(dir.file("Korvath/screenshot002.png")));
  unsigned char *pixels = nullptr;
  int pw = 0, ph = 0, channels = 0;
  ASSERT_TRUE(read_png_color(dir.file("Korvath/screenshot001.png").c_str(), &pixels, &pw, &ph, &channels));
  ASSERT_EQ(pw, w);
  ASSERT_EQ(ph, h);
  const unsigned char *top = pixels, *bottom = pixels + (size_t)(ph - 1) * pw * channels;
  EXPECT_EQ(top[0], 255);
  EXPECT_EQ(top[2], 0);
  EXPECT_EQ(bottom[0], 0);
  EXPECT_EQ(bottom[2], 255);
  free(pixels);
  // Without a frame to read there is nothing to save, and the next number is used up.
  screenshot_frame(w, h);  // no request: nothing happens
  take_screenshot();
  screenshot_frame(0, 0);
  EXPECT_STREQ(message_log_visible(2), "Can't save \"screenshot003.png\"");
  take_screenshot();
  screenshot_frame(w, h);
  screenshot_finish();
  EXPECT_STREQ(message_log_visible(3), "Saved \"screenshot004.png\"");
  // A disk that fills while the picture is written: the reason is said and
  // nothing is left behind.
  {
    scoped_faults full(fail_after_bytes(100));
    take_screenshot();
    screenshot_frame(w, h);
    screenshot_finish();
  }
  EXPECT_STREQ(message_log_visible(4), "Can't save screenshot \"screenshot005.png\": no space left on device");
  EXPECT_FALSE(file_exists(dir.file("Korvath/screenshot005.png")));
  EXPECT_FALSE(file_exists(dir.file("Korvath/screenshot005.png.tmp")));
  render_shutdown();
  window_close();
  video_install(nullptr);
  data_reset();
}

}  // namespace
