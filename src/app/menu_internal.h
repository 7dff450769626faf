// The menu's pieces shared between its files: the screens table (which
// items a screen has, built for the current page), the actions of buttons
// and changed values, and the per-list page indices.
#pragma once
#include <cstdint>

#include "config/menu_items.h"
#include "render/widgets.h"

enum {
  MENU_ITEMS_MAX = 64,
  LIST_ROWS = 20,
  GATES_FIRST = 7,      // New Race: the index of "Gate 1"
  GATES_PER_PAGE = 20,
  CHOOSER_LISTS = 5,    // track, riding gear, helmet, bike graphics, wheel graphics
};

// Buttons with a fixed label (Connect's label follows the connection).
enum button_id {
  B_NEW_RACE, B_PLAYBACK, B_SERIES, B_TIME_TRIAL, B_MULTIPLAYER, B_BIKE_SETUP, B_GRAPHICS, B_CONTROLS, B_QUIT,
  B_BACK_MAIN, B_START_RACE, B_CANCEL, B_PREV_PAGE, B_NEXT_PAGE, B_BACK_SERIES, B_ENTER_EVENT, B_PRACTICE_EVENT,
  B_RESET_POINTS, B_START_TRIAL, B_SUSPENSION, B_STABILITY, B_BACK_BIKE, B_SWITCH_MODE, B_CONNECT, B_RESTART,
  B_RESTORE_TRACKS, BUTTON_COUNT
};
extern button_item menu_buttons[BUTTON_COUNT];
// The rows of the paged list on screen (labels set when built; nullptr rows
// are not drawn and can't be chosen).
extern button_item menu_rows[LIST_ROWS];

// One screen's items for its current page.
struct screen_items {
  menu_item items[MENU_ITEMS_MAX];
  int count;
  int rows_first;  // index of the first list row, -1 without a paged list
  int rows_valid;  // rows of this page that hold an entry
};

struct menu_record {
  int32_t text_cursor;  // of the selected text item; -1 is its end
  // The chooser: the item it sets, the screen and item to return to.
  choice_item *chooser_target;
  int32_t chooser_opener, chooser_opener_item;
  int32_t chooser_page[CHOOSER_LISTS];
  int32_t demo_page;
  int32_t gates_page;
  int32_t series_index;    // the series whose standings are shown
  int32_t standings_page;  // rounds page
  // What was drawn last: the layout table (one place per item, in display
  // order) belongs to this screen and page.
  int32_t drawn_state, drawn_page;
  int32_t drag[2];
  widget_place places[MENU_ITEMS_MAX];
};
extern menu_record menu;

// Builds the items of a screen for its current page; item i's place is
// menu.places[i].
void menu_build(int state, screen_items *out);
// The page index the screen shows now (0 for screens without pages).
int menu_page_of(int state);
// The chooser list index of the item (track, gear, helmet, graphics,
// wheels), or -1 when the item opens no chooser.
int chooser_list_of(const choice_item *c);

// Opens a screen with the highlight on its first item.
void menu_open(int state);
// A button or binding activated (key or click).
void menu_activate(int state, const menu_item &m, int index);
// A settings value changed through its item.
void menu_value_changed(int state, const menu_item &m);
// Opens the chooser list for a choice item from the current screen.
void chooser_open(choice_item *target);
// "page up" (-1) / "page down" (+1) on screens that have pages; true when taken.
bool menu_page_key(int state, int direction);
