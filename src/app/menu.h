// The menus: screens of items over the world, the key and mouse handling the
// main loop hands them, and drawing. `loop.menu_state` selects the screen
// (-1 none) and `loop.selected_item` indexes its items in display order;
// scripts rely on both. A value changed in a menu is the setting itself, so
// the configuration written at shutdown keeps it. Main thread only.
#pragma once
#include <cstdint>

enum menu_screen_id {
  MENU_MAIN = 0,
  MENU_NEW_RACE = 1,
  MENU_CHOOSER = 2,
  MENU_PLAYBACK = 3,
  MENU_SERIES = 4,
  MENU_STANDINGS = 5,
  MENU_TIME_TRIAL = 6,
  MENU_BIKE_SETUP = 7,
  MENU_SUSPENSION = 8,
  MENU_STABILITY = 9,
  MENU_CONTROLS = 10,
  MENU_GRAPHICS = 11,
  MENU_MULTIPLAYER = 12,
  MENU_QUIT = 17,
};

// A press while a menu is open (the cursor-left key is a click at the cursor).
void menu_key(int32_t code);
// The cursor moved while the left button is held.
void menu_drag(int32_t x, int32_t y);
// Makes the item under the cursor the selected one.
void menu_hover(int32_t x, int32_t y);
void menu_draw();
// The index of the first item of `screen` whose rectangle, as last drawn on
// the current screen and page, strictly contains (x, y); -1 otherwise (also
// for a screen or page that has not been drawn since it changed).
int menu_hit_test(int screen, int32_t x, int32_t y);
// The race New Race -> Start begins: the configured gates, laps, time limit,
// robot skill and demo recording, on `track` (nullptr: the "Track" choice);
// then the lineup moves along by "--rotate-lineup". False when the set-up
// fails.
bool configured_race_start(const char *track);
// The network session asks this: "Bike Setup" or the chooser list open.
bool menu_rider_screen_open();
