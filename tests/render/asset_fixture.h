// Shared by the texture and model tests: a temporary data root, the message
// log captured, and the renderer started on one offscreen GL window per test
// program (textures and models are released after each test).
#pragma once
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "base/message_log.h"
#include "base/run_options.h"
#include "config/settings.h"
#include "data/data.h"
#include "platform/log.h"
#include "platform/video.h"
#include "render/frame.h"
#include "render/hud.h"
#include "image/image.h"
#include "support/test_env.h"

struct asset_fixture : ::testing::Test {
  temp_dir dir;
  scoped_env xdg{"XDG_DATA_HOME", dir.path.c_str()};
  scoped_env home{"KV_HOME", dir.path.c_str()};
  static bool window;

  static void SetUpTestSuite() {
    video_install(&sdl_video);
    window = window_open("Korvath", 64, 64, 32, false);
  }
  static void TearDownTestSuite() {
    window_close();
    video_install(nullptr);
  }
  void SetUp() override {
    ASSERT_TRUE(window);
    data_reset();
    message_log_clear();
    settings_defaults();
    run_options_defaults(&run_opts);
    debug_level = 0;
  }
  void TearDown() override {
    render_shutdown();
    debug_level = 0;
    data_reset();
  }
  // Starts the renderer once the fixture's files are written.
  void start(bool shaders = true) {
    settings.use_shader.selected = shaders ? 1 : 0;
    data_reset();
    ASSERT_TRUE(render_startup(false));
  }

  // An RGBA picture of one colour (PNG) or an RGB one (PPM).
  void png(const std::string &name, int w, int h, unsigned r = 255, unsigned g = 255, unsigned b = 255,
           unsigned a = 255) {
    std::vector<unsigned char> px((size_t)w * h * 4);
    for (size_t k = 0; k < px.size(); k += 4) px[k] = r, px[k + 1] = g, px[k + 2] = b, px[k + 3] = a;
    write_file(dir.file(name), "");  // creates the folders
    ASSERT_TRUE(write_png_rgba(dir.file(name).c_str(), px.data(), w, h, nullptr));
  }
  void ppm(const std::string &name, int w, int h, const std::vector<unsigned char> &rgb) {
    write_file(dir.file(name), "");
    ASSERT_TRUE(write_ppm(dir.file(name).c_str(), rgb.data(), w, h));
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (int i = 0; i < message_log.write_index; i++) out.push_back(message_log.lines[i]);
    return out;
  }
  int count_posted(const std::string &text) const {
    int n = 0;
    for (const std::string &m : messages()) n += m == text;
    return n;
  }
  static void pixel(int x, int y, unsigned char out[3]) { glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, out); }
};

// A 2D screen on the same window for the text, HUD and widget tests: a test
// font sheet, the view cleared blue, and read-backs counted from the top.
struct screen_fixture : asset_fixture {
  int w = 0, h = 0;
  // "@font.png": 94 opaque white cells of 8 x 8 px (marker column and row
  // included) in one band.
  void font_sheet() {
    int sw = 94 * 8 + 1, sh = 8;
    std::vector<unsigned char> px((size_t)sw * sh * 4, 255);
    for (int x = 0; x < sw; x += 8) px[(size_t)x * 4 + 1] = 0;  // magenta markers
    write_file(dir.file("font.png"), "");
    ASSERT_TRUE(write_png_rgba(dir.file("font.png").c_str(), px.data(), sw, sh, nullptr));
  }
  // Starts the renderer (files written first) and opens the 2D view.
  void open_screen() {
    start();
    ASSERT_TRUE(window_drawable_size(&w, &h));
    frame_set_viewport(w, h);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    hud_begin(w, h);
  }
  std::vector<unsigned char> read() {
    std::vector<unsigned char> rgb((size_t)w * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
  }
  // Pixel at x, y counted from the top (read-backs start at the bottom row).
  const unsigned char *at(const std::vector<unsigned char> &rgb, int x, int y) const {
    return &rgb[((size_t)(h - 1 - y) * w + x) * 3];
  }
};
