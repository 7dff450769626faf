// The New Race screen shows the chosen track's title picture under its
// settings: shot (F12) with a red, a green and a broken personal
// "dozavurozu/title.png", the red and green shots differ in one 2:1
// rectangle left of the gates, filled with each colour; with the broken
// picture the screen still draws, that rectangle is a plain panel and the
// log names the picture once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/image.h"
#include "support/test_env.h"

namespace {

constexpr int W = 640, H = 480;

struct shot {
  std::vector<unsigned char> rgb;
  std::string log;
  const unsigned char *at(int x, int y) const { return &rgb[((size_t)y * W + x) * 3]; }
};

// New Race on the default track, shot with `picture` as its title picture.
shot new_race_with(const temp_dir &root, const std::string &picture) {
  temp_dir home;
  write_file(home.file("Korvath/config"), "video_mode=Windowed\nxres=640\nyres=480\n");
  write_file(home.file("Korvath/dozavurozu/title.png"), picture);
  write_file(home.file("script.txt"), "2.0 tap enter\n3.0 tap F12\n3.6 tap F12\n4.2 quit\n");
  const std::string log = home.file("run.log");
  run_result run = run_korvath({"--nosound", "--lock-fps", "30"},
                               {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log, "SDL_VIDEODRIVER=offscreen",
                                "KOBA_OPTIONS=[stepped-clock:on][script:" + home.file("script.txt") + "]"},
                               home.path, 240);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  shot s;
  s.log = read_file(log);
  // The second shot: the picture has been asked for on more than one frame.
  unsigned char *pixels = nullptr;
  int w = 0, h = 0, channels = 0;
  const std::string path = home.file("Korvath/screenshot002.png");
  if (!read_png_color(path.c_str(), &pixels, &w, &h, &channels) || w != W || h != H || channels < 3) {
    ADD_FAILURE() << path << "\n" << s.log;
    s.rgb.assign((size_t)W * H * 3, 0);
    free(pixels);
    return s;
  }
  s.rgb.resize((size_t)W * H * 3);
  for (size_t k = 0; k < (size_t)W * H; k++)
    for (int c = 0; c < 3; c++) s.rgb[k * 3 + c] = pixels[k * channels + c];
  free(pixels);
  return s;
}

std::string solid_png(const temp_dir &dir, unsigned char r, unsigned char g, unsigned char b) {
  std::vector<unsigned char> px(64 * 32 * 3);
  for (size_t k = 0; k < px.size(); k += 3) px[k] = r, px[k + 1] = g, px[k + 2] = b;
  const std::string path = dir.file("solid.png");
  EXPECT_TRUE(write_png_rgb(path.c_str(), px.data(), 64, 32));
  return read_file(path);
}

bool near(const unsigned char *p, int r, int g, int b) {
  return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
}

TEST(track_preview, new_race_shows_the_chosen_tracks_picture_or_a_plain_panel) {
  temp_dir root, scratch;
  make_game_root(root.path, {});
  shot red = new_race_with(root, solid_png(scratch, 255, 0, 0));
  shot green = new_race_with(root, solid_png(scratch, 0, 255, 0));
  std::string broken = solid_png(scratch, 0, 0, 255);
  broken.resize(broken.size() / 2);  // a cut-off file
  shot bad = new_race_with(root, broken);

  // Where red and green differ: one rectangle.
  int x0 = W, y0 = H, x1 = -1, y1 = -1, changed = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const unsigned char *a = red.at(x, y), *b = green.at(x, y);
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) < 100) continue;
      changed++;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  ASSERT_GT(changed, 0) << red.log;
  const int pw = x1 - x0 + 1, ph = y1 - y0 + 1;
  // Filled, about twice as wide as high, in the left half below the settings.
  EXPECT_GT(changed, pw * ph * 95 / 100);
  EXPECT_NEAR((double)pw / ph, 2.0, 0.1);
  EXPECT_GT(pw, W / 4);
  EXPECT_LT(x1, W / 2);
  EXPECT_GT(y0, H / 3);
  EXPECT_LT(y1, H - 10);
  // Inside (a few pixels in from the edge) each shot shows its colour; the
  // broken picture leaves a plain panel, the same grey all over.
  const unsigned char *panel = bad.at((x0 + x1) / 2, (y0 + y1) / 2);
  int red_ok = 0, green_ok = 0, panel_ok = 0, inside = 0;
  for (int y = y0 + 3; y <= y1 - 3; y++)
    for (int x = x0 + 3; x <= x1 - 3; x++) {
      inside++;
      red_ok += near(red.at(x, y), 255, 0, 0);
      green_ok += near(green.at(x, y), 0, 255, 0);
      panel_ok += near(bad.at(x, y), panel[0], panel[1], panel[2]) && !near(bad.at(x, y), 0, 0, 255);
    }
  EXPECT_GT(red_ok, inside * 99 / 100);
  EXPECT_GT(green_ok, inside * 99 / 100);
  EXPECT_EQ(panel_ok, inside);
  // Reported once, though the screen was drawn on many frames.
  const std::string line = "Can't show the track picture \"@dozavurozu/title.png\"";
  size_t first = bad.log.find(line);
  EXPECT_NE(first, std::string::npos) << bad.log;
  EXPECT_EQ(bad.log.find(line, first + 1), std::string::npos) << bad.log;
  EXPECT_EQ(red.log.find("Can't show the track picture"), std::string::npos) << red.log;
}

}  // namespace
