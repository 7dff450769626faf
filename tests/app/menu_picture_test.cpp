// The menus against the title picture, in square-ish, wide and tall windows:
// the same screens are shot (F12) over a red and over a green title picture
// (a personal "title.ppm"), and the shots compared region by region. Over the
// main menu the picture shows whole beside the column and nothing else
// changes; every other screen lies on a panel through which it never shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/image.h"
#include "support/test_env.h"

namespace {

struct shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char *at(int x, int y) const { return &rgb[((size_t)y * width + x) * 3]; }
};

bool read_shot(const std::string &path, shot *s) {
  unsigned char *pixels = nullptr;
  int channels = 0;
  if (!read_png_color(path.c_str(), &pixels, &s->width, &s->height, &channels) || channels < 3) return false;
  s->rgb.resize((size_t)s->width * s->height * 3);
  for (size_t k = 0; k < (size_t)s->width * s->height; k++)
    for (int c = 0; c < 3; c++) s->rgb[k * 3 + c] = pixels[k * channels + c];
  free(pixels);
  return true;
}

// The main menu, then New Race, shot over a title picture of one colour.
std::vector<shot> shots_over(const temp_dir &root, int width, int height, unsigned char r, unsigned char g) {
  temp_dir home;
  write_file(home.file("Korvath/config"),
             "video_mode=Windowed\nxres=" + std::to_string(width) + "\nyres=" + std::to_string(height) + "\n");
  std::string ppm = "P6\n4 4\n255\n";
  for (int k = 0; k < 16; k++) ppm += std::string{(char)r, (char)g, 0};
  write_file(home.file("Korvath/title.ppm"), ppm);
  write_file(home.file("script.txt"), "2.0 tap F12\n2.6 tap enter\n3.6 tap F12\n4.2 quit\n");
  run_result run = run_korvath({"--nosound", "--lock-fps", "30"},
                               {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + home.file("run.log"),
                                "SDL_VIDEODRIVER=offscreen",
                                "KOBA_OPTIONS=[stepped-clock:on][script:" + home.file("script.txt") + "]"},
                               home.path, 240);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<shot> shots(2);
  for (int n = 0; n < 2; n++) {
    std::string path = home.file("Korvath/screenshot00" + std::to_string(n + 1) + ".png");
    EXPECT_TRUE(read_shot(path, &shots[(size_t)n])) << path << "\n" << read_file(home.file("run.log"));
  }
  return shots;
}

bool differs(const unsigned char *a, const unsigned char *b) {
  return std::abs(a[0] - b[0]) > 24 || std::abs(a[1] - b[1]) > 24 || std::abs(a[2] - b[2]) > 24;
}

TEST(menu_picture, text_never_lies_over_the_title_picture) {
  temp_dir root;
  make_game_root(root.path, {});
  const int sizes[][2] = {{640, 360}, {480, 600}};
  for (const auto &size : sizes) {
    const int w = size[0], h = size[1];
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    std::vector<shot> red = shots_over(root, w, h, 255, 0), green = shots_over(root, w, h, 0, 255);
    ASSERT_EQ(red[0].width, w);
    ASSERT_EQ(green[1].height, h);
    // The picture: a centred square, the middle half of the height or of the
    // menus' 4:3 frame in a narrower window; its edge (2 pixels either way)
    // is left out of both counts.
    const int half = std::min(h / 4, w * 3 / 16);
    auto within = [&](int x, int y, int d) { return std::abs(x - w / 2) < d && std::abs(y - h / 2) < d; };
    int picture = 0, picture_changed = 0, outside = 0, outside_changed = 0, panel_changed = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        bool changed = differs(red[0].at(x, y), green[0].at(x, y));
        if (within(x, y, half - 2))
          picture++, picture_changed += changed;
        else if (!within(x, y, half + 2))
          outside++, outside_changed += changed;
        panel_changed += differs(red[1].at(x, y), green[1].at(x, y));
      }
    // Main menu: every pixel of the picture shows it (no text over it); no
    // other pixel does (nothing of it under the column).
    EXPECT_GT(picture_changed, picture * 995 / 1000) << picture_changed << " of " << picture;
    EXPECT_LT(outside_changed, outside / 1000 + 1) << outside_changed << " of " << outside;
    // New Race: the panel hides the picture everywhere.
    EXPECT_LT(panel_changed, w * h / 1000 + 1) << panel_changed;
  }
}

}  // namespace
