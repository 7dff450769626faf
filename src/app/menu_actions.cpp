// What the menu's buttons do, and what follows a changed value: opening
// screens and the chooser, starting races, time trials, demos and series
// events, the video mode switch, the network session's actions.
#include <cstdio>
#include <cstring>

#include "app/main_loop.h"
#include "app/menu.h"
#include "app/menu_internal.h"
#include "app/video_mode_list.h"
#include "base/message_log.h"
#include "base/run_options.h"
#include "config/controls.h"
#include "config/settings.h"
#include "config/texture_variants.h"
#include "net/session.h"
#include "platform/video.h"
#include "editor/editor_files.h"
#include "race/lineup.h"
#include "race/race_setup.h"
#include "race/rider_settings.h"
#include "race/series.h"
#include "replay/demo.h"
#include "sim/world.h"
#include "track/track_list.h"

static const char DEFAULT_DEMO[] = "@demos/default.kvdemo";

// Opening a screen resets the highlight to item 0 and drops the text cursor.
void menu_open(int state) {
  loop.menu_state = state;
  loop.selected_item = 0;
  menu.text_cursor = -1;
}

// Back on a screen with the highlight on a given item.
static void menu_return(int state, int item) {
  menu_open(state);
  loop.selected_item = item;
}

// This is ceiling division, with an empty list still counted as one page. For example, count 0
// gives 1, and LIST_ROWS + 1 entries give 2.
static int list_pages(int count) { return count > 0 ? (count + LIST_ROWS - 1) / LIST_ROWS : 1; }

// The opener screen and item are saved so that closing the chooser returns the highlight there.
// The saved page of this list is pulled back to its last page if the list has shrunk.
void chooser_open(choice_item *target) {
  menu.chooser_target = target;
  menu.chooser_opener = loop.menu_state;
  menu.chooser_opener_item = loop.selected_item;
  int l = chooser_list_of(target);
  if (l >= 0) {
    int last = list_pages(target->count) - 1;
    if (menu.chooser_page[l] > last) menu.chooser_page[l] = last;
  }
  menu_open(MENU_CHOOSER);
}

static void chooser_close() { menu_return(menu.chooser_opener, menu.chooser_opener_item); }

static void close_connection() {
  if (net_session_active()) net_disconnect();
}

// Minutes are converted to ticks. For example, 5 minutes with a tick_length of 0.01 gives 300 /
// 0.01 = 30000 ticks.
static int32_t configured_time_limit() { return (int32_t)(settings.minutes.value * 60 / settings.tick_length); }

bool configured_race_start(const char *track) {
  // Any network session is closed before a local race is set up.
  close_connection();
  int32_t lineup[LINEUP_GATES];
  for (int g = 0; g < LINEUP_GATES; g++) lineup[g] = lineup_from_choice(settings.gates[g].selected);
  race_setup_args a = {lineup, false, settings.record.selected == 1, configured_time_limit(),
                       (int32_t)settings.laps.value, settings.skill.selected, track, nullptr, false, 0};
  bool started = race_setup(a);
  // The rotation rebuilds the lineup from the gate choices, rotates it, and writes it back into
  // settings.gates after race_setup has returned.
  if (run_opts.rotate_lineup) {
    for (int g = 0; g < LINEUP_GATES; g++) lineup[g] = lineup_from_choice(settings.gates[g].selected);
    lineup_rotate(lineup, run_opts.rotate_lineup);
    for (int g = 0; g < LINEUP_GATES; g++) settings.gates[g].selected = lineup_choice_of(lineup[g]);
  }
  return started;
}

// A failed start leaves the menu closed over whatever the set-up left.
static void start_race() {
  // The menu is closed first, so a failed start does not reopen it.
  loop.menu_state = -1;
  configured_race_start(nullptr);
}

static void start_time_trial() {
  close_connection();
  loop.menu_state = -1;
  race_setup_args a = {nullptr, false, false, 0, 1000, settings.skill.selected, nullptr, nullptr, false, 0};
  race_setup(a);
}

static void play_demo(int entry) {
  if (entry < 0 || entry >= demo_list.count) return;
  close_connection();
  char name[1100];
  // The list name gets an "@" prefix. A name too long for the buffer is skipped instead of opening
  // a truncated, different path.
  if (snprintf(name, sizeof name, "@%s", demo_list.names[entry]) >= (int)sizeof name) return;  // cut short: another file
  const bool race_against = settings.playback_mode.selected == 1;
  bool record = race_against && settings.record.selected == 1;
  // Recording is refused only when the chosen demo is the default demo file.
  if (record && strcmp(name, DEFAULT_DEMO) == 0) {
    record = false;
    post_message("Can't record and play from same file - recording disabled");
  }
  int32_t lineup[LINEUP_GATES] = {};
  if (race_against) {
    // The human takes the first gate set to GATE_HUMAN, or gate 0 if none is; all other gates stay
    // 0.
    int gate = 0;
    for (int g = 0; g < LINEUP_GATES; g++)
      if (settings.gates[g].selected == GATE_HUMAN) {
        gate = g;
        break;
      }
    lineup[gate] = LINEUP_HUMAN;
  }
  loop.menu_state = -1;
  char track[256];
  if (!demo_open_playback(name, track, sizeof track)) {
    // The message drops the leading "@" by printing from name + 1.
    post_messagef("Can't play \"%s\"", name + 1);
    return;
  }
  race_setup_args a = {lineup, true, record, 0, 10, settings.skill.selected, nullptr, nullptr, false, 0};
  race_setup(a);
}

static void switch_video_mode() {
  int sel = settings.video_mode.selected;
  int width = settings.xres, height = settings.yres;
  // Selection 1 is windowed at the current xres and yres. Every other selection is fullscreen at
  // the size video_mode_size gives it.
  bool fullscreen = sel != 1;
  if (fullscreen) video_mode_size(sel, &width, &height);
  if (!window_set_mode(width, height, fullscreen)) post_message("Can't switch the video mode");
}

// Moves a paged list's page, not before the first nor after the last.
static void turn_page(int32_t *page, int count, int direction) {
  int p = *page + direction;
  // An out-of-range page leaves the page as it was. For example, 2 * LIST_ROWS entries make 2
  // pages, so stepping +1 from page 1 is ignored.
  if (p < 0 || p >= list_pages(count)) return;
  *page = p;
}

static void page_button(int state, int direction) {
  switch (state) {
    case MENU_CHOOSER: {
      int l = chooser_list_of(menu.chooser_target);
      if (l >= 0) turn_page(&menu.chooser_page[l], menu.chooser_target->count, direction);
      break;
    }
    case MENU_PLAYBACK: turn_page(&menu.demo_page, demo_list.count, direction); break;
    case MENU_SERIES: turn_page(&series_table.chooser_page, series_table.count, direction); break;
    default: break;
  }
}

static void row_chosen(int state, int row) {
  // The entry is the row's position in the whole list: page * LIST_ROWS + row.
  int entry = menu_page_of(state) * LIST_ROWS + row;
  switch (state) {
    case MENU_CHOOSER: {
      choice_item *t = menu.chooser_target;
      if (!t || entry >= t->count) return;
      t->selected = entry;
      chooser_close();
      // A new choice other than the track marks the rider info as changed.
      if (t != &settings.track) net_set_rider_info_changed();
      break;
    }
    case MENU_PLAYBACK: play_demo(entry); break;
    case MENU_SERIES:
      // The series row is indexed through series_table.chooser_page and SERIES_PAGE_SIZE, and a
      // row past the table's end does nothing.
      if (series_table.chooser_page * SERIES_PAGE_SIZE + row >= series_table.count) return;
      menu.series_index = series_table.chooser_page * SERIES_PAGE_SIZE + row;
      menu.standings_page = 0;
      menu_open(MENU_STANDINGS);
      break;
    default: break;
  }
}

static void series_event(bool practice) {
  const int32_t i = menu.series_index;
  loop.menu_state = -1;
  // Entering the series event already being raced only closes the menu, while practice always
  // starts a new event.
  if (!practice && series_table.active_series == i && series_table.active_event >= 0) return;  // already racing it
  close_connection();
  if (!series_start_event(i, practice)) post_message("Can't start the next event");
}

void menu_activate(int state, const menu_item &m, int index) {
  if (m.kind == ITEM_BINDING) {
    calibration_start((binding_item *)m.item);
    return;
  }
  if (m.kind == ITEM_CHOICE) {  // the choices that open the chooser list
    if (chooser_list_of((choice_item *)m.item) >= 0) chooser_open((choice_item *)m.item);
    return;
  }
  if (m.kind != ITEM_BUTTON) return;
  const button_item *b = (const button_item *)m.item;
  // Row buttons are told apart by their address within menu_rows, which gives the row number.
  if (b >= menu_rows && b < menu_rows + LIST_ROWS) {
    row_chosen(state, (int)(b - menu_rows));
    return;
  }
  static const int MAIN_SCREENS[] = {MENU_NEW_RACE,   MENU_PLAYBACK, MENU_SERIES,   MENU_TIME_TRIAL, MENU_MULTIPLAYER,
                                     MENU_BIKE_SETUP, MENU_GRAPHICS, MENU_CONTROLS, MENU_QUIT};
  const int id = (int)(b - menu_buttons);
  // Buttons B_NEW_RACE through B_QUIT map in order onto MAIN_SCREENS, so both must keep the same
  // order.
  if (id >= B_NEW_RACE && id <= B_QUIT) {
    menu_open(MAIN_SCREENS[id - B_NEW_RACE]);
    return;
  }
  switch (id) {
    case B_BACK_MAIN: {
      // The main screen's highlight goes back to the button of the screen being left, or to 0 for
      // a screen not in the list.
      int from = 0;
      for (int i = 0; i < 9; i++)
        if (MAIN_SCREENS[i] == state) from = i;
      menu_return(MENU_MAIN, from);
      break;
    }
    case B_START_RACE: start_race(); break;
    case B_CANCEL: chooser_close(); break;
    case B_PREV_PAGE: page_button(state, -1); break;
    case B_NEXT_PAGE: page_button(state, 1); break;
    case B_BACK_SERIES: menu_open(MENU_SERIES); break;
    case B_ENTER_EVENT: series_event(false); break;
    case B_PRACTICE_EVENT: series_event(true); break;
    case B_RESET_POINTS: series_reset(menu.series_index); break;
    case B_START_TRIAL: start_time_trial(); break;
    case B_SUSPENSION: menu_open(MENU_SUSPENSION); break;
    case B_STABILITY: menu_open(MENU_STABILITY); break;
    // Leaving suspension puts the highlight on item 1, and leaving any other screen puts it on
    // item 2.
    case B_BACK_BIKE: menu_return(MENU_BIKE_SETUP, state == MENU_SUSPENSION ? 1 : 2); break;
    case B_SWITCH_MODE: switch_video_mode(); break;
    case B_CONNECT: {
      // The menu closes only when this press starts a connection, not when it ends one.
      bool connecting = !net_session_active();
      net_connect_toggle();
      if (connecting) loop.menu_state = -1;
      break;
    }
    case B_RESTART: net_request_restart(); break;
    case B_RESTORE_TRACKS: tracks_restore_shipped(); break;
    default: break;
  }
  (void)index;
}

static bool viewed_bike_is_players() {
  return bike_slot_bike(loop.viewed_slot) && bike_slot_kind(loop.viewed_slot) == BIKE_LOCAL;
}

void menu_value_changed(int state, const menu_item &m) {
  if (m.item == &settings.bike) {
    texture_variants_build(&settings.bike_texture, bike_texture_prefix(settings.bike.selected));
  } else if (m.item == &settings.stability) {
    apply_stability_preset((int)settings.stability.value);
  } else if (m.item == &settings.server_name) {
    net_history_index = -1;
  }
  // Bike changes are reapplied at once, but only to a viewed bike that belongs to the local
  // player.
  if (state == MENU_BIKE_SETUP || state == MENU_SUSPENSION || state == MENU_STABILITY) {
    if (state == MENU_BIKE_SETUP) net_set_rider_info_changed();
    if (viewed_bike_is_players()) apply_rider_settings(bike_slot_bike(loop.viewed_slot));
  }
}

// The Server item's history: "page up" steps to older entries, "page down"
// to newer ones; from entry 0 "page down" goes back to the text itself.
static void server_history_key(int direction) {
  text_item &t = settings.server_name;
  int i = net_history_index;
  if (direction < 0) {
    int next = i + 1;
    // Example: from index -1, with the text equal to history[0], the first page up goes to entry 1
    // and skips the duplicate. An empty slot or the end of the history stops the step.
    if (next == 0 && strcmp(settings.server_history[0], t.text) == 0) next = 1;
    if (next >= SERVER_HISTORY_COUNT || !settings.server_history[next][0]) return;
    i = next;
  } else {
    // Page down from entry 0 returns to index -1 and leaves the text unchanged.
    if (i < 0) return;
    i--;
    if (i < 0) {
      net_history_index = -1;
      return;
    }
  }
  net_history_index = i;
  text_set(&t, settings.server_history[i]);
  int32_t length = (int32_t)strlen(t.text);
  // The cursor is clamped to the length of the new text.
  if (menu.text_cursor > length) menu.text_cursor = length;
}

// Returning true means the screen owns paging, even when nothing moved, so the key goes no
// further.
bool menu_page_key(int state, int direction) {
  switch (state) {
    case MENU_NEW_RACE: {
      int page = menu.gates_page + direction;
      if (page < 0 || page * GATES_PER_PAGE >= GATE_COUNT) return true;
      menu.gates_page = page;
      // The highlight moves by one page of gates, so it stays on the same row of the new page.
      if (loop.selected_item >= GATES_FIRST) loop.selected_item += direction * GATES_PER_PAGE;
      return true;
    }
    case MENU_STANDINGS: {
      if (menu.series_index < 0 || menu.series_index >= series_table.count) return true;
      series_screen *screen = new series_screen;
      series_standings_screen(series_table.items[menu.series_index], menu.standings_page + direction, screen);
      // The standings page moves only if the requested page is not negative and has rounds to
      // show.
      if (menu.standings_page + direction >= 0 && screen->page_rounds > 0) menu.standings_page += direction;
      delete screen;
      return true;
    }
    case MENU_MULTIPLAYER:
      // Only item 3, the server text, responds to page keys on this screen.
      if (loop.selected_item == 3) server_history_key(direction);
      return true;
    default: return false;
  }
}
