// The default course's ground from the start line's chase view, as the
// viewer draws it (offscreen, release data): grass and hardpack show below
// the horizon with no clear colour, a shading file in the personal folder
// overrides the track's, and the copy path agrees with the
// framebuffer path.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/message_log.h"
#include "base/run_options.h"
#include "config/run_options_derive.h"
#include "config/settings.h"
#include "data/data.h"
#include "platform/video.h"
#include "render/frame.h"
#include "render/ground.h"
#include "track/heightfield.h"
#include "track/terrain_files.h"
#include "track/ground_height.h"
#include "track/timing_gates.h"
#include "track/track_load.h"
#include "support/test_env.h"

namespace {

const int W = 320, H = 180;

struct ground_course : ::testing::Test {
  temp_dir home;
  scoped_env xdg{"XDG_DATA_HOME", home.path.c_str()};
  scoped_env root{"KV_HOME", KV_BUILD_DIR "/game"};
  static bool window;

  static void SetUpTestSuite() {
    video_install(&sdl_video);
    window = window_open("Korvath", W, H, 24, false);
  }
  static void TearDownTestSuite() {
    window_close();
    video_install(nullptr);
  }
  void TearDown() override {
    track_unload();
    render_shutdown();
    data_reset();
  }
  // The start line's chase view after enough frames to compose every
  // texture, bottom-up RGB.
  std::vector<unsigned char> view(bool fbo) {
    track_unload();
    render_shutdown();
    data_reset();
    message_log_clear();
    settings_defaults();
    settings.use_fbo.selected = fbo ? 1 : 0;
    run_options_defaults(&run_opts);
    run_options_derive(&run_opts);
    if (!render_startup(false) || !track_load("dozavurozu") || race_course.start_count < 1) return {};
    const start_position &s = race_course.starts[0];
    float forward[3] = {-std::sin(s.heading), 0, -std::cos(s.heading)}, eye[3];
    eye[0] = s.position[0] - 10 * forward[0], eye[2] = s.position[2] - 10 * forward[2];
    eye[1] = height_at(eye[0], eye[2]) + 5;
    for (int f = 0; f < 120; f++) {
      terrain_frame_update();
      ground_view_frame(eye, forward, W, H, 110, false);
    }
    glFinish();
    std::vector<unsigned char> rgb((size_t)W * H * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
  }
  // Mean absolute difference per channel over the bottom 40 % of the view.
  static double mean_difference(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
    size_t n = (size_t)W * (H * 4 / 10) * 3;
    double sum = 0;
    for (size_t i = 0; i < n; i++) sum += std::abs((int)a[i] - (int)b[i]);
    return sum / (double)n;
  }
};
bool ground_course::window = false;

TEST_F(ground_course, start_line_shows_grass_and_hardpack_and_takes_a_personal_shading_file) {
  std::vector<unsigned char> track_shading = view(true);
  ASSERT_FALSE(track_shading.empty());
  int rows = H * 4 / 10, clear = 0, extreme = 0, green = 0, red = 0;
  for (int y = 0; y < rows; y++)
    for (int x = 0; x < W; x++) {
      const unsigned char *p = &track_shading[((size_t)y * W + x) * 3];
      clear += std::abs(p[0] - 50) <= 2 && std::abs(p[1] - 153) <= 2 && std::abs(p[2] - 204) <= 2;
      bool black = p[0] == 0 && p[1] == 0 && p[2] == 0, white = p[0] == 255 && p[1] == 255 && p[2] == 255;
      extreme += black || white;
      green += p[1] > p[0] && p[1] > p[2];
      red += p[0] > p[1] && p[0] > p[2];
    }
  const int pixels = rows * W;
  EXPECT_EQ(clear, 0);
  EXPECT_LT(extreme, pixels / 200);
  EXPECT_GT(green, pixels / 20);
  EXPECT_GT(red, pixels / 20);

  // The personal copy of the shading wins over the course's. The course's
  // own is close to neutral on the flat start (stored 128 leaves a tile's
  // colour as it is; a neutral copy changes this view by about 1 level), so
  // the copy darkens: 96 takes a quarter off every colour.
  int side = terrain.samples_per_side;
  ASSERT_GT(side, 0);
  std::vector<unsigned char> darker((size_t)side * side * 3, 96);
  const std::string personal = home.file("Korvath/dozavurozu/shadingx2.ppm");
  ASSERT_TRUE(write_file(personal, ""));
  ASSERT_TRUE(write_shading(personal.c_str(), darker.data(), side, false));
  std::vector<unsigned char> overridden = view(true);
  ASSERT_EQ(overridden.size(), track_shading.size());
  EXPECT_EQ(terrain.shading[0], 96);
  EXPECT_GE(mean_difference(overridden, track_shading), 5);
}

TEST_F(ground_course, copy_path_agrees_with_the_framebuffer_path) {
  std::vector<unsigned char> fbo = view(true);
  std::vector<unsigned char> copy = view(false);
  ASSERT_FALSE(fbo.empty());
  ASSERT_EQ(fbo.size(), copy.size());
  EXPECT_LE(mean_difference(fbo, copy), 2);
}

}  // namespace
