// The chat screen: the message ring scrolled back, and which part of a line
// longer than the field is shown around the cursor.
#include <cstring>
#include <string>

#include "asset_fixture.h"
#include "render/chat_draw.h"
#include "render/font.h"

namespace {

struct chat_screen : screen_fixture {
  void begin() {
    font_sheet();
    open_screen();
  }
};

}  // namespace

TEST_F(chat_screen, reads_the_ring_backwards_from_its_start) {
  begin();
  message_log_clear();
  post_message("newest");
  // Scrolled back past the ring's start: indices wrap to the end, never below 0.
  chat_screen_view v = {w, h, "", 0, 0, 3, true};
  chat_screen_draw(v);
  std::vector<unsigned char> rgb = read();
  const unsigned char *corner = at(rgb, 0, 0);
  EXPECT_LT(corner[2], 100);  // the blue clear colour darkened by the backdrop
  int lit = 0;
  // The 53-unit frame fills the square window's middle 3/4; its line 49 lies
  // near 7/8 of the height.
  for (int y = h * 3 / 4; y < h * 15 / 16; y++)
    for (int x = 0; x < w; x++) lit += at(rgb, x, y)[0] > 40;
  EXPECT_GT(lit, 0);  // the scroll-back marks on the bottom line
}

TEST(chat_visible_span, keeps_the_cursor_cell_in_the_field) {
  float saved[256];
  memcpy(saved, main_font.advance, sizeof saved);
  for (float &a : main_font.advance) a = 1;
  main_font.advance['W'] = 2;
  std::string full(2047, 'a');
  struct {
    const char *name;
    std::string text;
    int cursor;
    float field;
    int max_chars;
    int start, end;
  } cases[] = {
      {"short line", "hello", 5, 70, 127, 0, 5},
      {"empty", "", 0, 70, 127, 0, 0},
      {"cursor at the end of a long line", full, 2047, 70, 127, 1978, 2047},
      {"cursor at the start of a long line", full, 0, 70, 127, 0, 70},
      {"the character limit binds first", full, 2047, 500, 127, 1921, 2047},
      {"cursor in the middle", full, 1000, 70, 127, 931, 1001},
      {"wide cell under the cursor", "aaaaW", 4, 4, 127, 2, 5},
      {"cursor past the length is held to it", "abc", 9, 70, 127, 0, 3},
  };
  for (auto &c : cases) {
    int s = -1, e = -1;
    chat_visible_span(c.text.data(), (int)c.text.size(), c.cursor, c.field, c.max_chars, &s, &e);
    EXPECT_EQ(s, c.start) << c.name;
    EXPECT_EQ(e, c.end) << c.name;
  }
  memcpy(main_font.advance, saved, sizeof saved);
}
