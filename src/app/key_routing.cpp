/*
 * Routes each key event. route_event first feeds the riding action table and the left-button flag,
 * then offers the event to the six consumers of key_consumers in table order, stopping at the
 * first whose take function returns true. The consumers read and change shared loop state:
 * menu_state, view_mode, viewed_slot and paused decide which consumer claims a key. A change of
 * menu_state during routing sets loop.menu_changed, and while it is set, later presses are dropped
 * before any consumer sees them, though releases still pass.
 */
#include "app/key_routing.h"

#include "app/camera.h"
#include "app/chat.h"
#include "game/demo_seek.h"
#include "game/game_tick.h"
#include "game/rider_actions.h"
#include "app/main_loop.h"
#include "app/menu.h"
#include "app/screenshot.h"
#include "config/controls.h"
#include "config/settings.h"
#include "editor/editor.h"
#include "net/session.h"
#include "race/race_session.h"
#include "sim/world.h"

namespace {

// A negative key code matches nothing, so an unassigned binding or fixed key never fires.
bool is_press_of(const key_event &e, int32_t code) { return e.pressed && code >= 0 && e.code == code; }

// A menu action may have dropped the track (a failed start): nothing is left to view.
void empty_view_without_track() {
  if (!track_is_loaded()) loop.view_mode = VIEW_EMPTY;
}

// While a binding is being set, every press is captured here, even esc or the chat key. Releases
// fall through to the consumers below.
bool take_calibration(const key_event &e) {
  if (!e.pressed || !calibration_running()) return false;
  calibration_key(e.code);
  return true;
}

bool take_console(const key_event &e) {
  if (loop.menu_state == MENU_CHAT) {
    // "esc" closes the line as it closes any menu.
    if (is_press_of(e, fixed_keys.esc)) return false;
    // Releases are taken too but not passed to chat_key, so no key under the open line reaches the
    // menu or the game.
    if (e.pressed) chat_key(e.code);
    empty_view_without_track();
    return true;
  }
  // The esc test comes first, so a chat binding equal to esc still toggles the menu instead of
  // opening the line.
  if (loop.menu_state < 0 && loop.view_mode != VIEW_EDITOR && !is_press_of(e, fixed_keys.esc) &&
      is_press_of(e, binding_key_code(BIND_CONSOLE))) {
    chat_open();
    return true;
  }
  return false;
}

bool take_menu(const key_event &e) {
  if (is_press_of(e, fixed_keys.esc)) {
    // Esc toggles the menu. Any open screen, say menu_state 7, closes to -1, and no menu (-1)
    // opens the main screen 0.
    loop.menu_state = loop.menu_state < 0 ? 0 : -1;
    loop.selected_item = 0;
    return true;
  }
  if (loop.menu_state < 0) return false;
  if (is_press_of(e, fixed_keys.screenshot)) {
    take_screenshot();
    return true;
  }
  // With a menu open, every remaining event is taken, releases included, so the editor, camera and
  // riding consumers never see it.
  if (e.pressed) menu_key(e.code);
  empty_view_without_track();
  return true;
}

bool take_editor(const key_event &e) { return loop.view_mode == VIEW_EDITOR && editor_key(e.code, e.pressed); }

bool take_camera(const key_event &e) {
  if (!e.pressed || loop.view_mode == VIEW_EMPTY) return false;
  // The view key is compared raw, without is_press_of's negative-code guard.
  if (e.code == VIEW_KEY_CODE) {
    camera_view_key(&loop.view_mode);
    return true;
  }
  const bool previous = is_press_of(e, binding_key_code(BIND_PREV));
  if (previous || is_press_of(e, binding_key_code(BIND_NEXT))) {
    camera_rider_key(previous ? -1 : 1, &loop.viewed_slot);
    return true;
  }
  return false;
}

bool take_riding(const key_event &e) {
  if (!e.pressed || loop.view_mode == VIEW_EMPTY) return false;
  // Online, a pause press is not taken here and goes on to the remaining tests.
  if (is_press_of(e, binding_key_code(BIND_PAUSE)) && !net_session_active()) {
    loop.paused = !loop.paused;
  } else if (is_press_of(e, binding_key_code(BIND_STEP))) {
    // A step press is taken even when not paused, and then does nothing.
    if (loop.paused) game_tick();
  } else if (is_press_of(e, binding_key_code(BIND_REWIND))) {
    demo_seek_seconds(-1);
  } else if (is_press_of(e, binding_key_code(BIND_SKIP))) {
    demo_seek_seconds(1);
  } else if ((is_press_of(e, binding_key_code(BIND_SCREENSHOT)) || is_press_of(e, fixed_keys.screenshot)) &&
             loop.view_mode != VIEW_EDITOR) {
    take_screenshot();
  } else if (bike_slot_kind(loop.viewed_slot) == BIKE_LOCAL && bike_slot_bike(loop.viewed_slot) &&
             rider_command_key(loop.viewed_slot, e.code, e.pressed)) {
    // Return to Course for the player's bike; taken by the next tick.
  } else {
    return false;
  }
  return true;
}

}  // namespace

const key_consumer key_consumers[KEY_CONSUMER_COUNT] = {
    {"calibration", take_calibration}, {"console and chat", take_console}, {"menu", take_menu},
    {"editor", take_editor},           {"camera", take_camera},            {"riding", take_riding},
};

const key_consumer *route_event(int32_t code, int32_t pressed) {
  // This runs before the drop test below, so a release always reaches the action table.
  action_table_key(code, pressed);
  if (code == fixed_keys.cursor_left) loop.left_button = pressed != 0;
  // Once the screen has changed in this frame, a press returns here with no consumer.
  if (loop.menu_changed && pressed) return nullptr;
  const int before = loop.menu_state;
  const key_event e = {code, pressed};
  const key_consumer *taker = nullptr;
  for (const key_consumer &c : key_consumers)
    if (c.take(e)) {
      taker = &c;
      break;
    }
  // Only a change of screen sets the flag; a key that leaves menu_state as it was does not.
  if (loop.menu_state != before) loop.menu_changed = true;
  return taker;
}
