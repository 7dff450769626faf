// The caption screen, drawn text and status lines on the offscreen window.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "asset_fixture.h"
#include "game/tick_report.h"
#include "render/font.h"
#include "render/hud.h"

namespace {

struct hud_screen : screen_fixture {
  void begin() {
    font_sheet();
    std::vector<unsigned char> red(48, 0);
    for (int k = 0; k < 48; k += 3) red[k] = 255;
    ppm("title.ppm", 4, 4, red);
    open_screen();
  }
  static bool white(const unsigned char *p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
};

}  // namespace

TEST_F(hud_screen, caption_screen_shows_title_caption_and_version) {
  begin();
  caption_screen_draw("Loading track...");
  std::vector<unsigned char> rgb = read();
  const unsigned char *centre = at(rgb, w / 2, h / 2);
  EXPECT_GT(centre[0], 200);  // the title picture, replacing the colour
  EXPECT_LT(centre[2], 50);
  EXPECT_EQ(at(rgb, 1, h / 2)[2], 0);  // black around it, the clear colour gone
  // The caption on the top line (1/25 of the view) and the version line in
  // the bottom-right corner (1/32).
  int top = 0, bottom_right = 0;
  for (int y = 0; y < h / 25 + 1; y++)
    for (int x = 0; x < w / 2; x++) top += white(at(rgb, x, y));
  for (int y = h - h / 32 - 1; y < h; y++)
    for (int x = w / 2; x < w; x++) bottom_right += at(rgb, x, y)[0] > 60;
  EXPECT_GT(top, 0);
  EXPECT_GT(bottom_right, 0);
}

TEST_F(hud_screen, a_line_spans_its_text_width) {
  begin();
  overlay_begin(4);  // one unit is h / 4 px
  draw_text(1, 1, 1, 1, "AAA");
  overlay_end();
  std::vector<unsigned char> rgb = read();
  float unit = h / 4.0f, span = text_width("AAA") * unit;
  ASSERT_FLOAT_EQ(text_width("AAA"), 3.0f);
  // The first line is the view's top line; the cell's marker column is
  // transparent, so the glyphs end at the span but do not start at 0.
  int y = (int)(unit * 0.5f), last = -1;
  for (int x = 0; x < w; x++)
    if (white(at(rgb, x, y))) last = x;
  EXPECT_NEAR(last + 1, span < w ? span : w, 1.0f);
  EXPECT_FALSE(white(at(rgb, w / 4, (int)(unit * 1.5f))));  // nothing on the next line
}

TEST_F(hud_screen, status_lines_reset_the_frame_time_range_and_fps_0) {
  begin();
  run_opts.draw_fps = 1;
  double min_t = 0.01, max_t = 0;
  overlay_input in = {0, &min_t, &max_t};
  overlay_draw(in);
  EXPECT_EQ(min_t, 1.0);
  EXPECT_EQ(max_t, 0.0);
  std::vector<unsigned char> rgb = read();
  int lit = 0;
  for (int y = 0; y < h / 25; y++)
    for (int x = 0; x < w; x++) lit += white(at(rgb, x, y));
  EXPECT_GT(lit, 0);  // "FPS - 0" on the top line
}

TEST_F(hud_screen, the_results_board_shows_once_the_reports_leader_has_finished) {
  begin();
  game_report = tick_report{};
  game_report.standings_count = 2;
  game_report.order[0] = 4;
  game_report.order[1] = 6;
  game_report.slots[6].finished = true;  // only the second: no board yet
  overlay_input in = {4, nullptr, nullptr};
  auto lit_left = [&] {
    std::vector<unsigned char> rgb = read();
    int lit = 0;
    for (int y = 0; y < h / 5; y++)
      for (int x = 0; x < w / 3; x++) lit += at(rgb, x, y)[2] < 200;
    return lit;
  };
  overlay_draw(in);
  EXPECT_EQ(lit_left(), 0);
  game_report.slots[4].finished = true;
  overlay_draw(in);
  EXPECT_GT(lit_left(), 0);  // the board's title and rows
  game_report = tick_report{};
}

TEST_F(hud_screen, a_missing_sheet_draws_nothing) {
  start();
  ASSERT_TRUE(window_drawable_size(&w, &h));
  frame_set_viewport(w, h);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  hud_begin(w, h);
  EXPECT_EQ(main_font.texture, 0u);
  overlay_begin(2);
  draw_text(1, 1, 1, 1, "AAA");
  overlay_end();
  std::vector<unsigned char> rgb = read();
  for (size_t k = 0; k < rgb.size(); k += 3) ASSERT_EQ(rgb[k + 2], 255);
}

TEST_F(hud_screen, needle_points_by_rpm_and_the_gear_picks_its_cell) {
  // A shifter picture of 3 x 3 cells of 2 px, each cell its own grey level.
  std::vector<unsigned char> cells(6 * 6 * 4, 255);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 6; x++)
      for (int c = 0; c < 3; c++) cells[((size_t)y * 6 + x) * 4 + c] = (unsigned char)(20 + 25 * ((y / 2) * 3 + x / 2));
  write_file(dir.file("shifter.png"), "");
  ASSERT_TRUE(write_png_rgba(dir.file("shifter.png").c_str(), cells.data(), 6, 6, nullptr));
  begin();
  hud_load_pictures();
  // The dial's centre and radius in pixels from the bottom-right corner.
  float r = 0.23340251273656992f * h / 2;
  float cx = w - r, cy = h - r;  // y from the top
  struct {
    double rpm;
    float degrees;  // clockwise from straight up
  } cases[] = {{0, -135}, {8000, 0}, {16000, 135}};
  for (auto &c : cases) {
    glClear(GL_COLOR_BUFFER_BIT);
    hud_begin(w, h);
    rev_counter_draw(c.rpm, 0);
    std::vector<unsigned char> rgb = read();
    // Half way along the needle (0.5 of the radius) it is red.
    float a = c.degrees * 3.14159265f / 180;
    const unsigned char *p = at(rgb, (int)(cx + 0.5f * r * sinf(a)), (int)(cy - 0.5f * r * cosf(a)));
    EXPECT_GT(p[0], 150) << c.rpm;
    EXPECT_LT(p[2], 50) << c.rpm;
  }
  // Gear g shows cell (g mod 3, g div 3): 1 -> cell 1, 2 -> cell 2, 4 -> the
  // middle cell of the second row.
  struct {
    int gear, cell;
  } gears[] = {{0, 0}, {1, 1}, {2, 2}, {4, 4}};
  for (auto &g : gears) {
    glClear(GL_COLOR_BUFFER_BIT);
    hud_begin(w, h);
    rev_counter_draw(0, g.gear);
    std::vector<unsigned char> rgb = read();
    EXPECT_NEAR(at(rgb, (int)cx, (int)cy)[1], 20 + 25 * g.cell, 6) << g.gear;
  }
}

TEST_F(hud_screen, the_ping_line_shows_by_default_while_connected) {
  begin();
  run_opts.draw_fps = 0;
  run_opts.draw_time = 0;
  EXPECT_NE(run_opts.draw_ping, 0);  // on by default
  auto top_line_lit = [&](bool connected) {
    hud_ping = {connected, 16, 3};
    glClear(GL_COLOR_BUFFER_BIT);
    overlay_input in = {0, nullptr, nullptr};
    overlay_draw(in);
    std::vector<unsigned char> rgb = read();
    int lit = 0;
    for (int y = 0; y < h / 50; y++)
      for (int x = 0; x < w; x++) lit += white(at(rgb, x, y));
    return lit;
  };
  EXPECT_EQ(top_line_lit(false), 0);
  EXPECT_GT(top_line_lit(true), 0);
  hud_ping = {};
}
