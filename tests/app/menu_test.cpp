// The menus in-process: the changed flag in the event routing, the highlight
// over plain and paged screens, the chooser's way back, stale rectangles and
// what changed values set off.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/chat.h"
#include "app/main_loop.h"
#include "app/menu.h"
#include "app/menu_internal.h"
#include "config/controls.h"
#include "config/settings.h"
#include "net/session.h"
#include "platform/video.h"

namespace {

struct menu_fixture : ::testing::Test {
  void SetUp() override {
    settings_defaults();
    controls_resolve();
    main_loop_defaults();
    loop.view_mode = VIEW_RIDE;
    menu.drawn_state = -2;
    menu.gates_page = 0;
    memset(menu.chooser_page, 0, sizeof menu.chooser_page);
    chat_reset();
    quit_reset();
    net.rider_info_changed = false;
  }
  void TearDown() override {
    quit_reset();
  }
  // Sends a press (second argument 1); the left-button test sends the matching release with 0.
  void press(int32_t code) { route_event(code, 1); }
  // Clears menu_changed and counts a frame. Tests call this between presses that must count as
  // separate frames, since a press in the same frame as a screen change can be dropped: the chat
  // test shows the 't' that follows the chat key is swallowed.
  void next_frame() {
    loop.menu_changed = false;
    loop.frames++;
  }
  // Sets the screen and highlight directly, then starts a fresh frame, so the test's first press
  // is not dropped as coming right after a change.
  void open(int state, int item = 0) {
    loop.menu_state = state;
    loop.selected_item = item;
    next_frame();
  }
};

// The chat key opens the chat screen, and the 't' sent in that same frame must not reach the empty
// line; only after next_frame is 'a' typed.
TEST_F(menu_fixture, the_chat_key_character_in_its_frame_is_swallowed) {
  loop.menu_state = -1;
  press(binding_key_code(BIND_CONSOLE));
  press('t');
  EXPECT_EQ(loop.menu_state, MENU_CHAT);
  EXPECT_STREQ(chat.line, "");
  next_frame();
  press('a');
  EXPECT_STREQ(chat.line, "a");
}

// Item 8 is the main menu's last item (the clamp test stops there). Enter opens the confirmation
// and the 13 in that frame must not answer it; 'x' in the next frame confirms.
TEST_F(menu_fixture, enter_and_its_13_on_quit_keep_the_confirmation_up) {
  open(MENU_MAIN, 8);
  press(fixed_keys.enter);
  press(13);
  EXPECT_EQ(loop.menu_state, MENU_QUIT);
  EXPECT_FALSE(quit_requested());
  next_frame();
  press('x');
  EXPECT_TRUE(quit_requested());
}

TEST_F(menu_fixture, esc_on_the_quit_confirmation_closes_the_menu) {
  open(MENU_QUIT);
  press(fixed_keys.esc);
  EXPECT_EQ(loop.menu_state, -1);
  EXPECT_FALSE(quit_requested());
}

// New Race changes the screen, yet the button press and release in that frame still update
// left_button.
TEST_F(menu_fixture, releases_and_the_left_button_still_count_after_a_change) {
  open(MENU_MAIN, 0);
  press(fixed_keys.enter);  // New Race
  route_event(fixed_keys.cursor_left, 1);
  EXPECT_TRUE(loop.left_button);
  route_event(fixed_keys.cursor_left, 0);
  EXPECT_FALSE(loop.left_button);
  EXPECT_EQ(loop.menu_state, MENU_NEW_RACE);
}

// Up at item 0 stays at 0; twenty downs stop at 8 rather than wrapping to the top.
TEST_F(menu_fixture, the_highlight_is_clamped_without_wrapping) {
  open(MENU_MAIN);
  press(fixed_keys.up);
  EXPECT_EQ(loop.selected_item, 0);
  for (int i = 0; i < 20; i++) press(fixed_keys.down);
  EXPECT_EQ(loop.selected_item, 8);
}

// Three entries: the last page's empty rows are skipped both ways, and the
// chooser hands the row back to the item and screen it was opened from.
TEST_F(menu_fixture, a_short_list_skips_its_empty_rows_and_returns_to_its_opener) {
  // Three names fill only part of the chooser's first page; four downs from row 0 reach item 4,
  // the third row, and one more jumps over the empty rows to 22.
  static const char *const names[] = {"default", "red", "blue"};
  settings.rider_texture.names = names;
  settings.rider_texture.data_names = nullptr;
  settings.rider_texture.count = 3;
  open(MENU_BIKE_SETUP, 6);
  press(fixed_keys.enter);
  ASSERT_EQ(loop.menu_state, MENU_CHOOSER);
  next_frame();
  for (int i = 0; i < 4; i++) press(fixed_keys.down);
  EXPECT_EQ(loop.selected_item, 4);  // the third row
  press(fixed_keys.down);
  EXPECT_EQ(loop.selected_item, 22);  // "Next Page"
  press(fixed_keys.enter);            // no page after the last
  EXPECT_EQ(menu_page_of(MENU_CHOOSER), 0);
  press(fixed_keys.up);
  EXPECT_EQ(loop.selected_item, 4);
  press(fixed_keys.up);
  press(fixed_keys.enter);  // the second row
  EXPECT_EQ(settings.rider_texture.selected, 1);
  EXPECT_EQ(loop.menu_state, MENU_BIKE_SETUP);
  EXPECT_EQ(loop.selected_item, 6);
  EXPECT_TRUE(net.rider_info_changed);
  // The static array is unhooked before settings_defaults restores the rest, so the texture list
  // no longer points at it.
  settings.rider_texture.names = nullptr;
  settings_defaults();
}

TEST_F(menu_fixture, left_and_right_cycle_a_chooser_item_in_place) {
  static const char *const names[] = {"default", "red"};
  settings.head_texture.names = names;
  settings.head_texture.count = 2;
  open(MENU_BIKE_SETUP, 7);
  press(fixed_keys.right);
  EXPECT_EQ(settings.head_texture.selected, 1);
  EXPECT_EQ(loop.menu_state, MENU_BIKE_SETUP);
  settings.head_texture.names = nullptr;
  settings_defaults();
}

TEST_F(menu_fixture, the_gates_page_follows_the_highlight_and_page_keys) {
  // GATES_FIRST + 19 is the last gate on page 0: one down turns to page 1, and page_up returns to
  // page 0 with the highlight on its first gate.
  open(MENU_NEW_RACE, GATES_FIRST + 19);
  press(fixed_keys.down);
  EXPECT_EQ(menu.gates_page, 1);
  press(fixed_keys.page_up);
  EXPECT_EQ(menu.gates_page, 0);
  EXPECT_EQ(loop.selected_item, GATES_FIRST);
  press(fixed_keys.page_up);  // no page before the first
  EXPECT_EQ(menu.gates_page, 0);
  // Item 2 is not a gate, so page_down turns the page but leaves the highlight on 2.
  open(MENU_NEW_RACE, 2);
  press(fixed_keys.page_down);
  EXPECT_EQ(menu.gates_page, 1);
  EXPECT_EQ(loop.selected_item, 2);
}

// A rectangle drawn on gates page 0 is not hit once the page has turned.
TEST_F(menu_fixture, a_rectangle_from_another_page_is_stale) {
  open(MENU_NEW_RACE, GATES_FIRST);
  // The rectangle counts only with drawn_state and drawn_page matching, so a query for another
  // screen returns -1, and so does one after page_down changes the page.
  const int32_t r[4] = {10, 10, 100, 20};
  memcpy(menu.places[GATES_FIRST].rect, r, sizeof r);  // gate 1's place on page 0
  menu.drawn_state = MENU_NEW_RACE;
  menu.drawn_page = 0;
  EXPECT_EQ(menu_hit_test(MENU_NEW_RACE, 50, 15), GATES_FIRST);
  EXPECT_EQ(menu_hit_test(MENU_TIME_TRIAL, 50, 15), -1);
  press(fixed_keys.page_down);
  EXPECT_EQ(menu_hit_test(MENU_NEW_RACE, 50, 15), -1);
}

// Item 10 with left sets stability to 99 together with its roll-damping preset and marks rider
// info changed; item 3 with right moves to bike 1 while bike_texture stays at 0.
TEST_F(menu_fixture, stability_applies_its_preset_and_bike_resets_its_graphics) {
  open(MENU_BIKE_SETUP, 10);
  press(fixed_keys.left);
  EXPECT_EQ(settings.stability.value, 99);
  EXPECT_DOUBLE_EQ(settings.roll_damping.value, 79.75);
  EXPECT_TRUE(net.rider_info_changed);
  loop.selected_item = 3;
  settings.bike_texture.selected = 0;
  press(fixed_keys.right);
  EXPECT_EQ(settings.bike.selected, 1);
  EXPECT_EQ(settings.bike_texture.selected, 0);
}

TEST_F(menu_fixture, the_name_is_edited_from_its_end) {
  open(MENU_BIKE_SETUP, 4);
  // Thirteen backspaces (code 8) clear the default name from its end; left then moves the cursor
  // back one, so 'x' lands before the last letter: "Ann" becomes "Anxn".
  for (int i = 0; i < 13; i++) press(8);
  for (char c : std::string("Ann")) press(c);
  EXPECT_STREQ(settings.name.text, "Ann");
  press(fixed_keys.left);
  press('x');
  EXPECT_STREQ(settings.name.text, "Anxn");
}

// With the index at -1, page_up skips entry 0 because it equals the text and shows entry 1. Entry
// 2 is empty, so the text stays. Page_down goes back to entry 0, and one more returns the index to
// -1 with the text left as it is.
TEST_F(menu_fixture, the_server_item_browses_its_history) {
  strcpy(settings.server_history[0], "alpha");
  strcpy(settings.server_history[1], "beta");
  text_set(&settings.server_name, "alpha");
  net_history_index = -1;
  open(MENU_MULTIPLAYER, 3);
  press(fixed_keys.page_up);  // entry 0 equals the text: on to entry 1
  EXPECT_STREQ(settings.server_name.text, "beta");
  press(fixed_keys.page_up);  // entry 2 is empty
  EXPECT_STREQ(settings.server_name.text, "beta");
  press(fixed_keys.page_down);
  EXPECT_STREQ(settings.server_name.text, "alpha");
  press(fixed_keys.page_down);
  EXPECT_EQ(net_history_index, -1);
  EXPECT_STREQ(settings.server_name.text, "alpha");
}

}  // namespace
