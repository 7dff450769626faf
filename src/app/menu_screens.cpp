// The screens table: every screen's items in display order.
#include <cstring>
#include <initializer_list>

#include "app/menu.h"
#include "app/menu_internal.h"
#include "config/settings.h"
#include "net/session.h"
#include "race/series.h"
#include "track/track_list.h"

// Indexed by button_id, so the entries must stay in the enum's order. The two "Start" entries are
// separate objects, which lets drawing and activation tell a race start from a trial start by
// address. Connect's label is rewritten on each Multiplayer build.
button_item menu_buttons[BUTTON_COUNT] = {
    {"New Race"},
    {"Playback Race"},
    {"Points Series"},
    {"Time Trial"},
    {"Multiplayer"},
    {"Bike Setup"},
    {"Graphics/Sound Setup"},
    {"Customize Controls"},
    {"Quit"},
    {"Back to Main Menu"},
    {"Start"},
    {"Cancel"},
    {"Prev Page"},
    {"Next Page"},
    {"Back to Points Series List"},
    {"Enter Next Event"},
    {"Practice Next Event"},
    {"Reset Points"},
    {"Start"},
    {"Suspension and Gearing"},
    {"Advanced Stability Setup"},
    {"Back to Bike Setup Menu"},
    {"Switch To Selected Mode Now"},
    {"Connect"},
    {"Request Restart"},
    {"Restore Shipped Tracks"},
};
// One set of rows is shared by every paged list. Each build rewrites their labels, so they always
// describe the screen built last.
button_item menu_rows[LIST_ROWS];
// This is positional, so it must follow menu_record's field order. The cursor starts at -1 (the
// text's end), no series is chosen (-1), and drawn_state is -2, so nothing counts as drawn until
// the first draw.
menu_record menu = {-1, nullptr, 0, 0, {}, 0, 0, -1, 0, -2, -1, {-1, -1}, {}};

namespace {

// Appends items to `out` and ties item i to menu.places[i], so the layout table and the item list
// share indices.
struct builder {
  screen_items *out;
  void add(menu_item m) {
    // Once MENU_ITEMS_MAX is reached, further items are dropped without notice.
    if (out->count >= MENU_ITEMS_MAX) return;
    // The place is taken before count grows, so the item's index and its place's index are the
    // same.
    m.place = &menu.places[out->count];
    out->items[out->count++] = m;
  }
  void button(int id) { add(item_of(&menu_buttons[id])); }
  template <class T>
  void item(T *t) {
    add(item_of(t));
  }
  // Prev Page, the rows of this page (labels from names, entries page*20 on),
  // Next Page.
  void list(const char *const *names, int count, int page) {
    button(B_PREV_PAGE);
    // Rows always start right after Prev Page.
    out->rows_first = out->count;
    out->rows_valid = 0;
    // All LIST_ROWS rows are added even when empty, so a paged screen's item count is fixed. For
    // example, with 27 names on page 1, e runs from 20 to 39: rows 0..6 get names 20..26,
    // rows_valid becomes 7, and rows 7..19 keep a null label.
    for (int r = 0; r < LIST_ROWS; r++) {
      int e = page * LIST_ROWS + r;
      menu_rows[r].label = names && e >= 0 && e < count ? names[e] : nullptr;
      if (menu_rows[r].label) out->rows_valid = r + 1;
      add(item_of(&menu_rows[r]));
    }
    button(B_NEXT_PAGE);
  }
};

}  // namespace

// Matches by address against the five chooser settings. A null or any other item gives -1.
int chooser_list_of(const choice_item *c) {
  const choice_item *lists[CHOOSER_LISTS] = {&settings.track, &settings.rider_texture, &settings.head_texture,
                                             &settings.bike_texture, &settings.wheel_texture};
  for (int i = 0; i < CHOOSER_LISTS; i++)
    if (c == lists[i]) return i;
  return -1;
}

// A screen whose page lives elsewhere reads it there: the Series page is kept by the series table.
// A chooser with no known target reports page 0.
int menu_page_of(int state) {
  switch (state) {
    case MENU_NEW_RACE: return menu.gates_page;
    case MENU_CHOOSER: {
      int l = chooser_list_of(menu.chooser_target);
      return l >= 0 ? menu.chooser_page[l] : 0;
    }
    case MENU_PLAYBACK: return menu.demo_page;
    case MENU_SERIES: return series_table.chooser_page;
    case MENU_STANDINGS: return menu.standings_page;
    default: return 0;
  }
}

void menu_build(int state, screen_items *out) {
  // The counts are reset first, so an unknown state yields an empty screen with no paged list.
  out->count = 0;
  out->rows_first = -1;
  out->rows_valid = 0;
  builder b{out};
  settings_record &s = settings;
  switch (state) {
    case MENU_MAIN:
      for (int id = B_NEW_RACE; id <= B_QUIT; id++) b.button(id);
      break;
    case MENU_NEW_RACE:
      b.button(B_BACK_MAIN);
      b.button(B_START_RACE);
      b.item(&s.track);
      b.item(&s.record);
      b.item(&s.skill);
      b.item(&s.minutes);
      b.item(&s.laps);
      for (choice_item &g : s.gates) b.item(&g);
      break;
    case MENU_CHOOSER: {
      b.button(B_CANCEL);
      const choice_item *t = menu.chooser_target;
      // With no target the list still has its 20 rows, all without labels.
      b.list(t ? t->names : nullptr, t ? t->count : 0, menu_page_of(state));
      break;
    }
    case MENU_PLAYBACK:
      b.button(B_BACK_MAIN);
      b.item(&s.playback_mode);
      b.list(demo_list.display, demo_list.count, menu.demo_page);
      break;
    case MENU_SERIES: {
      b.button(B_BACK_MAIN);
      // Zeroed, so any titles beyond the n that were filled stay null.
      const char *titles[SERIES_PAGE_SIZE] = {};
      int n = series_chooser_titles(series_table.chooser_page, titles);
      // The titles are one page already: rows 0..n-1.
      b.list(titles, n, 0);
      break;
    }
    case MENU_STANDINGS:
      b.button(B_BACK_SERIES);
      b.button(B_ENTER_EVENT);
      b.button(B_PRACTICE_EVENT);
      b.button(B_RESET_POINTS);
      break;
    case MENU_TIME_TRIAL:
      b.button(B_BACK_MAIN);
      b.button(B_START_TRIAL);
      b.item(&s.track);
      b.item(&s.ghost_fade_distance);
      b.item(&s.time_trial_abort);
      break;
    case MENU_BIKE_SETUP: {
      b.button(B_BACK_MAIN);
      b.button(B_SUSPENSION);
      b.button(B_STABILITY);
      b.item(&s.bike);
      b.item(&s.name);
      b.item(&s.number);
      b.item(&s.rider_texture);
      b.item(&s.head_texture);
      b.item(&s.bike_texture);
      b.item(&s.wheel_texture);
      b.item(&s.stability);
      // These are pointer lists, so every one of them adds the setting itself rather than a copy.
      for (number_item *n : {&s.auto_clutch_rpms, &s.brake_torque, &s.rear_brake_torque, &s.max_dab_speed}) b.item(n);
      for (choice_item *c : {&s.arcade, &s.front_brake, &s.rear_brake, &s.stop_wheelies, &s.auto_shift, &s.auto_dab,
                             &s.sticky_dab, &s.reverse_steering, &s.lean_indicator})
        b.item(c);
      break;
    }
    case MENU_SUSPENSION:
      b.button(B_BACK_BIKE);
      for (number_item *n :
           {&s.fork_compression_adjustment, &s.fork_rebound_adjustment, &s.fork_spring_rate_adjustment,
            &s.fork_preload_adjustment, &s.fork_oil_level_adjustment, &s.shock_compression_adjustment,
            &s.shock_rebound_adjustment, &s.shock_spring_rate_adjustment, &s.shock_preload_adjustment,
            &s.front_sprocket_adjustment, &s.rear_sprocket_adjustment, &s.rider_yspring, &s.rider_ydamping,
            &s.rider_zspring, &s.rider_zdamping, &s.rider_mass_distribution})
        b.item(n);
      break;
    case MENU_STABILITY:
      b.button(B_BACK_BIKE);
      for (number_item *n : {&s.leveling, &s.roll_damping, &s.roll_limit_angle, &s.roll_limit_factor,
                             &s.steering_damping, &s.steering_strength, &s.max_steering_force, &s.direct_steering,
                             &s.slow_damping_speed, &s.slow_damping_factor, &s.land_damping_falloff,
                             &s.land_damping_factor})
        b.item(n);
      break;
    case MENU_CONTROLS:
      b.button(B_BACK_MAIN);
      for (binding_item &k : s.bindings) b.item(&k);
      break;
    case MENU_GRAPHICS:
      b.button(B_BACK_MAIN);
      b.item(&s.video_mode);
      b.button(B_SWITCH_MODE);
      b.item(&s.ground_detail);
      b.item(&s.ground_texture_detail);
      b.item(&s.ground_texture_dim);
      b.item(&s.ground_mipmaps);
      b.item(&s.use_fbo);
      b.item(&s.use_shader);
      b.item(&s.model_detail);
      b.item(&s.model_texture_detail);
      b.item(&s.roost_density);
      b.item(&s.lens_flare);
      b.item(&s.hide_rider);
      b.item(&s.rigid_camera);
      b.item(&s.fov);
      b.item(&s.first_person_height);
      b.item(&s.first_person_angle);
      b.item(&s.volume);
      b.item(&s.start_view);
      b.item(&s.head_roll);
      break;
    case MENU_MULTIPLAYER:
      b.button(B_BACK_MAIN);
      // The label is set before the button is added, so the drawn text matches the connection
      // state at build time.
      menu_buttons[B_CONNECT].label = net_session_active() ? "Disconnect" : "Connect";
      b.button(B_CONNECT);
      b.button(B_RESTART);
      // Edited copies of shipped tracks keep a server from accepting them.
      if (!net_session_active()) b.button(B_RESTORE_TRACKS);
      b.item(&s.server_name);
      break;
    default:
      break;
  }
}
