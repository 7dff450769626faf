// The menu frame's hit rectangles and what the widgets draw inside them.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "asset_fixture.h"
#include "render/font.h"
#include "render/hud.h"
#include "render/widgets.h"

namespace {

struct widget_screen : screen_fixture {
  void begin() {
    font_sheet();
    open_screen();
  }
  // Every changed pixel lies inside the rectangle grown by `slack` pixels, and some do.
  void expect_inside(const std::vector<unsigned char> &rgb, const int32_t r[4], int slack) {
    int inside = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const unsigned char *p = at(rgb, x, y);
        if (p[0] == 0 && p[1] == 0 && p[2] == 255) continue;
        bool in = x >= r[0] - slack && x < r[2] + slack && y >= r[1] - slack && y < r[3] + slack;
        ASSERT_TRUE(in) << x << "," << y << " outside " << r[0] << "," << r[1] << "," << r[2] << "," << r[3];
        inside++;
      }
    EXPECT_GT(inside, 0);
  }
};

}  // namespace

TEST_F(widget_screen, every_widget_draws_inside_its_hit_rectangle) {
  begin();
  static const char *const names[] = {"One", "Two"};
  button_item button = {"Start"};
  button_item row = {"Row"};
  choice_item choice = {};
  choice.label = "Pick";
  choice.names = names;
  choice.count = 2;
  text_item text = {};
  text.label = "Name";
  text.max_length = 20;
  strcpy(text.text, "ab");
  binding_item binding = {};
  binding.label = "Gas";
  strcpy(binding.key_name, "x");
  // One widget per frame, each checked against its own rectangle.
  auto check = [&](int32_t *rect, auto draw) {
    glClear(GL_COLOR_BUFFER_BIT);
    menu_frame_begin(8, 0.25f, -1.125f);
    draw();
    menu_frame_end();
    expect_inside(read(), rect, 2);
  };
  widget_place places[5] = {};
  check(places[0].rect, [&] { widget_button(&button, &places[0], false, 10, 0.5f); });
  check(places[1].rect, [&] { widget_list_row(&row, &places[1], true, 10, 0, 1); });
  check(places[2].rect, [&] { widget_choice(&choice, &places[2], false, 10, 0, 0.5f); });
  check(places[3].rect, [&] { widget_text(&text, &places[3], true, 10, 0, 0.5f, 2); });
  check(places[4].rect, [&] { widget_binding(&binding, &places[4], false, 10, 0, 0.5f, false); });
  // The 64 px window is square: 6 px per unit and an 8 px top gap.
  EXPECT_EQ(places[0].rect[0], 1);  // trunc(0.25 * 6)
  EXPECT_EQ(places[0].rect[2], 61);
  EXPECT_EQ(places[0].rect[1], 8);
  EXPECT_EQ(places[0].rect[3], 14);
}

TEST_F(widget_screen, number_bar_fills_from_minimum_to_maximum) {
  begin();
  number_item n = {};
  widget_place place = {};
  n.label = "";
  n.maximum = 10;
  struct {
    double value;
    bool filled_middle;
  } cases[] = {{0, false}, {20, true}, {5, true}};
  for (auto &c : cases) {
    n.value = c.value;
    glClear(GL_COLOR_BUFFER_BIT);
    menu_frame_begin(8, 0, -1.125f);
    widget_number(&n, &place, false, 10, 0, 0.5f);
    menu_frame_end();
    std::vector<unsigned char> rgb = read();
    // The bar spans x from 5.125 to 10 units; sample a point 40 % along it.
    int x = (int)((5.125f + 0.4f * 4.875f) * pixels_per_unit), y = (place.rect[1] + place.rect[3]) / 2;
    EXPECT_EQ(at(rgb, x, y)[0] > 150, c.filled_middle) << c.value;
    EXPECT_EQ(place.bar[0], (int)(5.125f * pixels_per_unit));
    EXPECT_EQ(place.bar[1], (int)(10 * pixels_per_unit));
  }
}

TEST_F(widget_screen, a_button_rectangle_includes_the_side_or_top_gap) {
  begin();
  struct {
    int w, h;
    int32_t rect[4];
  } cases[] = {
      {1280, 720, {160, 2, 497, 25}},    // wide: 22.5 px per unit, 160 px side gap
      {1024, 768, {0, 3, 360, 27}},      // 4:3: 24 px per unit, no gap
      {1024, 1024, {0, 131, 360, 155}},  // tall: 128 px top gap
  };
  for (auto &c : cases) {
    hud_begin(c.w, c.h);
    button_item b = {"Back"};
    widget_place place = {};
    menu_frame_begin(32, 0, -1.125f);
    widget_button(&b, &place, false, MENU_BUTTON_WIDTH, 0.5f);
    menu_frame_end();
    // Truncation may land a float product one pixel low.
    for (int i = 0; i < 4; i++) EXPECT_NEAR(place.rect[i], c.rect[i], 1) << c.w << "x" << c.h << " " << i;
  }
}

// Counts read as whole numbers ("5", not "5.00"); fractions keep two decimals.
TEST(number_text, whole_numbers_for_whole_steps) {
  struct {
    double value, step;
    const char *want;
  } cases[] = {{5, 1, "5"}, {0, 1, "0"}, {250, 10, "250"}, {0.33, 0.01, "0.33"}, {1, 0.125, "1.00"}, {2.5, 1, "2.50"}};
  for (const auto &c : cases) {
    number_item item = {"Laps", c.value, c.step, 0, 1000};
    char out[64];
    EXPECT_STREQ(number_item_text(&item, out, sizeof out), c.want) << c.value << " " << c.step;
  }
}

// The version label lies wholly inside the view, in its lower right corner,
// for square, wide and tall views (drawn into a part of the window).
TEST_F(widget_screen, the_version_label_is_fully_on_screen_at_any_size) {
  begin();
  const int sizes[][2] = {{64, 64}, {64, 32}, {28, 64}};
  for (const auto &size : sizes) {
    const int vw = size[0], vh = size[1];
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    frame_set_viewport(vw, vh);
    hud_begin(vw, vh);
    version_label_draw();
    std::vector<unsigned char> rgb = read();
    int drawn = 0, right = 0, left = vw, bottom = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const unsigned char *p = at(rgb, x, y);
        if (p[0] == 0 && p[1] == 0 && p[2] == 255) continue;
        int vy = y - (h - vh);  // from the view's top
        ASSERT_TRUE(x < vw && vy >= 0) << vw << "x" << vh << ": " << x << "," << y;
        drawn++;
        right = std::max(right, x), left = std::min(left, x), bottom = std::max(bottom, vy);
      }
    SCOPED_TRACE(testing::Message() << vw << "x" << vh);
    EXPECT_GT(drawn, 0);
    EXPECT_LT(right, vw - 1);  // a margin at the right edge
    EXPECT_GT(left, 0);
    EXPECT_LT(bottom, vh);
  }
}
