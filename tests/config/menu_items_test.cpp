// The menu items' generic behaviour as one table: kind, key, value before and
// after; then the slider bar's reach, the text view's limits and hit tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/controls.h"
#include "config/menu_items.h"
#include "config/settings.h"

namespace {

// Resolving the controls before each test leaves fixed_keys holding the codes that code_of reads
// for the arrows and enter.
struct items_fixture : ::testing::Test {
  void SetUp() override {
    settings_defaults();
    controls_resolve();
  }
};

enum key_id { K_LEFT, K_RIGHT, K_ENTER, K_SPACE, K_UP, K_CHAR_A, K_BS, K_DEL };
// Space, 'a', backspace 8 and delete 127 are raw codes; the -1 after the switch is reached only by
// a value outside key_id.
int32_t code_of(key_id k) {
  switch (k) {
    case K_LEFT: return fixed_keys.left;
    case K_RIGHT: return fixed_keys.right;
    case K_ENTER: return fixed_keys.enter;
    case K_SPACE: return 32;
    case K_UP: return fixed_keys.up;
    case K_CHAR_A: return 'a';
    case K_BS: return 8;
    case K_DEL: return 127;
  }
  return -1;
}

// The rows show the rules: a choice of three wraps at both ends and moves forward on enter and
// space, a number steps by 1 within 0..10 and reports ITEM_KEPT at a limit, and a key an item
// doesn't handle returns ITEM_UNUSED with the value untouched.
TEST_F(items_fixture, choices_and_numbers_follow_their_keys) {
  static const char *const three[] = {"A", "B", "C"};
  struct row {
    const char *what;
    int kind;
    key_id key;
    double before, after;
    int result;
  } rows[] = {
      {"choice right", ITEM_CHOICE, K_RIGHT, 0, 1, ITEM_CHANGED},
      {"choice wraps right", ITEM_CHOICE, K_RIGHT, 2, 0, ITEM_CHANGED},
      {"choice wraps left", ITEM_CHOICE, K_LEFT, 0, 2, ITEM_CHANGED},
      {"choice enter", ITEM_CHOICE, K_ENTER, 1, 2, ITEM_CHANGED},
      {"choice space", ITEM_CHOICE, K_SPACE, 1, 2, ITEM_CHANGED},
      {"choice up is not its key", ITEM_CHOICE, K_UP, 1, 1, ITEM_UNUSED},
      {"number right", ITEM_NUMBER, K_RIGHT, 5, 6, ITEM_CHANGED},
      {"number at maximum stays", ITEM_NUMBER, K_RIGHT, 10, 10, ITEM_KEPT},
      {"number at minimum stays", ITEM_NUMBER, K_LEFT, 0, 0, ITEM_KEPT},
      {"number enter is not its key", ITEM_NUMBER, K_ENTER, 5, 5, ITEM_UNUSED},
  };
  for (const row &r : rows) {
    choice_item c = {};
    c.names = three;
    c.count = 3;
    c.selected = (int)r.before;
    number_item n = {"N", r.before, 1, 0, 10};
    // Both items are built for every row, but only the one named by kind receives the key and is
    // checked.
    menu_item m = r.kind == ITEM_CHOICE ? item_of(&c) : item_of(&n);
    int32_t cursor = -1;
    EXPECT_EQ(item_key(m, code_of(r.key), &cursor), r.result) << r.what;
    EXPECT_EQ(r.kind == ITEM_CHOICE ? (double)c.selected : n.value, r.after) << r.what;
  }
}

// A binding item treats enter and space like a button press and ignores arrows; a click activates
// it wherever it lands.
TEST_F(items_fixture, buttons_and_bindings_activate) {
  binding_item b = {};
  menu_item m = item_of(&b);
  int32_t cursor = -1;
  for (key_id k : {K_ENTER, K_SPACE}) EXPECT_EQ(item_key(m, code_of(k), &cursor), ITEM_ACTIVATED);
  EXPECT_EQ(item_key(m, code_of(K_RIGHT), &cursor), ITEM_UNUSED);
  EXPECT_EQ(item_click(m, 0, 0), ITEM_ACTIVATED);
}

// Each row starts a text limited to five characters; cursor 50 on "ab" is taken as 2, so backspace
// removes 'b' and leaves the cursor at 1.
TEST_F(items_fixture, text_edits_at_its_cursor) {
  struct row {
    const char *what, *before;
    int32_t cursor;  // -1: the end
    key_id key;
    const char *after;
    int32_t cursor_after;
  } rows[] = {
      {"typed at the end", "ab", -1, K_CHAR_A, "aba", 3},
      {"typed in the middle", "ab", 1, K_CHAR_A, "aab", 2},
      {"full text takes nothing", "abcde", -1, K_CHAR_A, "abcde", 5},
      {"8 deletes before", "abc", 2, K_BS, "ac", 1},
      {"8 at the start", "abc", 0, K_BS, "abc", 0},
      {"127 deletes at", "abc", 1, K_DEL, "ac", 1},
      {"127 at the end", "abc", -1, K_DEL, "abc", 3},
      {"left moves", "abc", -1, K_LEFT, "abc", 2},
      {"left stops at 0", "abc", 0, K_LEFT, "abc", 0},
      {"right stops at the end", "abc", 3, K_RIGHT, "abc", 3},
      {"cursor past the text is its end", "ab", 50, K_BS, "a", 1},
  };
  for (const row &r : rows) {
    text_item t = {};
    t.max_length = 5;
    strcpy(t.text, r.before);
    int32_t cursor = r.cursor;
    item_key(item_of(&t), code_of(r.key), &cursor);
    EXPECT_STREQ(t.text, r.after) << r.what;
    EXPECT_EQ(cursor, r.cursor_after) << r.what;
  }
  // Codes outside 32..126 are not typed.
  text_item t = {};
  t.max_length = 5;
  int32_t cursor = -1;
  for (int32_t c : {13, 27, 31, 128, 200, 255}) EXPECT_EQ(item_key(item_of(&t), c, &cursor), ITEM_UNUSED) << c;
  EXPECT_STREQ(t.text, "");
}

TEST_F(items_fixture, a_long_view_fills_to_its_capacity_and_no_further) {
  char line[2048];
  memset(line, 0, sizeof line);
  int32_t cursor = -1;
  text_view v = {line, (int32_t)sizeof line, 100000, &cursor, false};
  // The view's buffer size of 2048 bytes limits it before the far larger 100000: 3000 keys leave
  // 2047 characters and room for the terminator.
  for (int i = 0; i < 3000; i++) text_view_key(v, 'x');
  EXPECT_EQ(strlen(line), sizeof line - 1);
  EXPECT_EQ(cursor, 2047);
  // An unterminated buffer is terminated, never read past.
  memset(line, 'y', sizeof line);
  // 2048 bytes of 'y' get a terminator in the last byte, giving 2047 characters, and the backspace
  // then removes one, giving 2046.
  cursor = -1;
  text_view_key(v, 8);
  EXPECT_EQ(strlen(line), sizeof line - 2);
  // Overwrite mode replaces the character under the cursor.
  char small[8] = "abc";
  int32_t c = 1;
  text_view o = {small, 8, 7, &c, true};
  text_view_key(o, 'z');
  EXPECT_STREQ(small, "azc");
}

// The bar from x 100 to 200 spans 0..10, so x 134 gives 3.4, rounded to 3. Up to 14 pixels left of
// the bar or 15 right of it still clamps to that end; 16 away leaves the value, as does a bar of
// zero width.
TEST_F(items_fixture, slider_bar_sets_rounds_and_clamps) {
  struct row {
    const char *what;
    int32_t bar0, bar1, x;
    double before, after;
  } rows[] = {
      {"start", 100, 200, 100, 5, 0},
      {"end", 100, 200, 200, 5, 10},
      {"rounded to the step", 100, 200, 134, 0, 3},
      {"past the left end within reach", 100, 200, 86, 5, 0},
      {"past the right end within reach", 100, 200, 215, 5, 10},
      {"beyond the reach", 100, 200, 84, 5, 5},
      {"beyond the reach right", 100, 200, 216, 5, 5},
      {"zero-width bar", 150, 150, 150, 5, 5},
  };
  for (const row &r : rows) {
    number_item n = {"N", r.before, 1, 0, 10};
    widget_place place = {{}, {r.bar0, r.bar1}};
    item_drag(item_of(&n, &place), r.x);
    EXPECT_EQ(n.value, r.after) << r.what;
  }
}

TEST_F(items_fixture, hits_are_strictly_inside_the_first_rectangle) {
  choice_item a = {}, b = {};
  // Rectangles are given as x0, y0, x1, y1; points on an edge, including y 20 where the two meet,
  // hit neither and give -1.
  widget_place pa = {{10, 10, 50, 20}, {}}, pb = {{10, 20, 50, 30}, {}};
  menu_item items[] = {item_of(&a, &pa), item_of(&b, &pb)};
  struct {
    int32_t x, y;
    int hit;
  } cases[] = {{30, 15, 0}, {30, 25, 1}, {10, 15, -1}, {50, 15, -1}, {30, 20, -1}, {11, 11, 0}, {49, 29, 1}};
  for (auto &c : cases) EXPECT_EQ(item_hit_test(items, 2, c.x, c.y), c.hit) << c.x << "," << c.y;
}

}  // namespace
