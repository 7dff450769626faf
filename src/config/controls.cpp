/*
 * Holds the game's input record and turns bindings into riding action values. controls_resolve
 * converts each binding's key name to a code and its axis name to an open handle, and resolves the
 * fixed menu keys and cursor axes. action_table_key sets entry values from key events.
 * action_table_sum then reads each bound axis once and adds value × scale into the caller's array.
 * Calibration opens the centred absolute axes. Either the first axis pushed past half deflection
 * or a named key is then bound to the item, and the other watched handles are closed.
 * controls_release closes whatever handles remain.
 */
#include "config/controls.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "config/settings.h"
#include "platform/devices.h"
#include "platform/input.h"
#include "platform/keys.h"
#include "platform/log.h"

// Each entry holds a binding, an action index, a scale and a starting value of 0. Left (+1) and
// right (-1) both feed action 0, so holding both sums to 0, and upshift and downshift share action
// 4 the same way.
static const action_entry ACTION_TABLE[ACTION_TABLE_SIZE] = {
    {BIND_LEFT, 0, +1, 0},          {BIND_RIGHT, 0, -1, 0},        {BIND_THROTTLE, 1, +1, 0},
    {BIND_FRONT_BRAKE, 2, +1, 0},   {BIND_REAR_BRAKE, 3, +1, 0},   {BIND_UPSHIFT, 4, +1, 0},
    {BIND_DOWNSHIFT, 4, -1, 0},     {BIND_CLUTCH, 5, +1, 0},       {BIND_DAB, 6, +1, 0},
    {BIND_BACK_UP, 7, +1, 0},       {BIND_LEAN_FORWARD, 8, -1, 0}, {BIND_LEAN_BACKWARD, 8, +1, 0},
};

// The bindings pointer refers to settings.bindings itself, so resolving codes and handles here
// updates the settings items.
input_state input = {nullptr, settings.bindings, {}, {}, {}, {}, {}};
menu_keys &fixed_keys = input.keys;

void action_table_reset() {
  for (int i = 0; i < ACTION_TABLE_SIZE; i++) input.actions[i] = ACTION_TABLE[i];
  input.sticky_dab = sticky_dab_state{};
}

static int32_t resolve_key(const char *name, int32_t fallback) {
  int32_t c = key_code(name);
  return c >= 0 ? c : fallback;
}

void controls_resolve() {
  // The window backend normally set these up when it opened; without one
  // (headless runs, tests) the cursor and the built-in aliases still exist.
  devices_open_window_input(nullptr);
  devices_roll_call_done();
  input.queue = input_event_queue();
  for (int i = 0; i < 2; i++) {
    axis_close(input.cursor_axes[i]);
    input.cursor_axes[i] = axis_open(i == 0 ? "cursor-x" : "cursor-y");
  }
  for (binding_item &b : settings.bindings) {
    axis_close(b.axis);
    b.axis = nullptr;
    // An empty key name gets -1 without a lookup.
    b.key_code = b.key_name[0] ? key_code(b.key_name) : -1;
    if (b.axis_name[0]) {
      b.axis = axis_open(b.axis_name);
      // A failed open leaves the axis nullptr, so action_table_sum skips it and the entry keeps
      // its key value.
      if (!b.axis) log_printf("Can't open axis \"%s\" for %s\n", b.axis_name, b.label ? b.label : "a control");
    }
  }
  // Clearing the values means no key held before this call still counts afterwards.
  for (action_entry &e : input.actions) e.value = 0;
  fixed_keys.up = key_code("up");
  fixed_keys.down = key_code("down");
  fixed_keys.left = key_code("left");
  fixed_keys.right = key_code("right");
  fixed_keys.enter = key_code("enter");
  fixed_keys.keypad_enter = key_code("keypad enter");
  fixed_keys.esc = key_code("esc");
  fixed_keys.pause = key_code("pause");
  // When the cursor-button alias does not resolve, the mouse button codes are used instead.
  fixed_keys.cursor_left = resolve_key("cursor-left", MOUSE_LEFT_CODE);
  fixed_keys.cursor_right = resolve_key("cursor-right", MOUSE_RIGHT_CODE);
  fixed_keys.page_up = key_code("page up");
  fixed_keys.page_down = key_code("page down");
  fixed_keys.screenshot = key_code("F12");
}

static void calibration_end();

void controls_release() {
  // Calibration is ended first so that its watched handles are closed as well.
  if (calibration_running()) calibration_end();
  for (binding_item &b : settings.bindings) {
    axis_close(b.axis);
    b.axis = nullptr;
  }
  for (axis_handle *&h : input.cursor_axes) {
    axis_close(h);
    h = nullptr;
  }
}

void action_table_key(int32_t code, int32_t pressed) {
  if (code < 0) return;
  for (action_entry &e : input.actions)
    if (settings.bindings[e.binding].key_code == code) e.value = pressed ? 1.0f : 0.0f;
}

float binding_axis_value(int32_t r, float low, float high) {
  // A range of zero width (or one that is not a number) has no position in it.
  double width = (double)high - (double)low;
  // !(width != 0) is true for both zero and NaN. Example: with low 0.0625 and high 0.9375, r =
  // 16384 gives (0.5 - 0.0625) / 0.875 = 0.5.
  if (!(width != 0) || !std::isfinite(width)) return 0;
  double v = ((double)r / 32768 - low) / width;
  // Written as !(v > 0) so that NaN and negative positions both give 0, and values above 1 are
  // clamped to 1.
  if (!(v > 0)) return 0;
  return v < 1 ? (float)v : 1.0f;
}

void action_table_sum(float *values) {
  float axis_value[BINDING_COUNT];
  bool read[BINDING_COUNT] = {};
  for (const action_entry &e : input.actions) {
    const binding_item &b = settings.bindings[e.binding];
    if (!b.axis) continue;
    // Each binding's axis is read once a tick (relative axes reset on a read).
    if (!read[e.binding]) {
      axis_value[e.binding] = binding_axis_value(axis_read(b.axis), b.low, b.high);
      read[e.binding] = true;
    }
  }
  for (action_entry &e : input.actions) {
    // A binding with an open axis has its entry value replaced by the axis reading. The sums are
    // added onto whatever the caller has in values.
    if (read[e.binding]) e.value = axis_value[e.binding];
    values[e.action] += e.value * e.scale;
  }
}

void controls_read_cursor(int32_t *x, int32_t *y) {
  if (input.cursor_axes[0]) *x = axis_read(input.cursor_axes[0]);
  if (input.cursor_axes[1]) *y = axis_read(input.cursor_axes[1]);
}

int32_t binding_key_code(int binding) {
  // An index outside 0..BINDING_COUNT-1 gives -1, the same as an unbound key.
  if (binding < 0 || binding >= BINDING_COUNT) return -1;
  return settings.bindings[binding].key_code;
}

// Calibration ("watching pots").

bool calibration_running() { return input.calibration.item != nullptr; }

static void close_watched(const axis_handle *keep) {
  for (int i = 0; i < input.calibration.count; i++)
    if (input.calibration.axes[i].handle != keep) axis_close(input.calibration.axes[i].handle);
  input.calibration.count = 0;
}

static void calibration_end() {
  close_watched(nullptr);
  input.calibration.item = nullptr;
}

bool calibration_start(binding_item *item) {
  if (calibration_running()) calibration_end();
  if (!item) return false;
  input.calibration.item = item;
  input.calibration.count = 0;
  if (debug_level >= 1) log_printf("Watching pots\n");
  // The walk stops at a nullptr or empty name, or once 256 axes are watched.
  for (const char *const *n = absolute_axis_names(); *n && **n && input.calibration.count < CALIBRATION_WATCH_LIMIT; n++) {
    axis_handle *h = axis_open(*n);
    // An axis already past half deflection at the start is skipped, so a lever resting at its end
    // is not bound immediately.
    if (h && std::abs((long)axis_read(h)) > 16384) {
      axis_close(h);
      if (debug_level >= 1) log_printf("\t%s Ignored (not centered)\n", *n);
      continue;
    }
    if (debug_level >= 1) log_printf("\t%s %s\n", *n, h ? "Ok" : "Failed");
    if (!h) continue;
    watched_axis &w = input.calibration.axes[input.calibration.count++];
    strncpy(w.name, *n, sizeof w.name - 1);
    w.name[sizeof w.name - 1] = 0;
    w.handle = h;
  }
  return true;
}

void calibration_watch() {
  if (!calibration_running()) return;
  int best = -1;
  double best_value = 0, best_signed = 0;
  for (int i = 0; i < input.calibration.count; i++) {
    double r = axis_read(input.calibration.axes[i].handle) / 32768.0;
    if (std::fabs(r) > best_value) {
      best_value = std::fabs(r);
      best_signed = r;
      best = i;
    }
  }
  // Only a reading beyond half deflection binds. The largest deflection wins, and on a tie the
  // earlier axis wins.
  if (best < 0 || best_value <= 0.5) return;
  binding_item *item = input.calibration.item;
  watched_axis &w = input.calibration.axes[best];
  axis_close(item->axis);
  item->key_name[0] = 0;
  item->key_code = -1;
  memcpy(item->axis_name, w.name, sizeof item->axis_name);
  item->axis = w.handle;
  bool positive = best_signed > 0;
  // The sign chooses the range: an axis pushed negative gets -0.0625..-0.9375, so a reading of
  // -0.5 still maps to 0.5.
  item->low = positive ? 0.0625f : -0.0625f;
  item->high = positive ? 0.9375f : -0.9375f;
  close_watched(w.handle);
  input.calibration.item = nullptr;
  if (debug_level >= 1) log_printf("Done watching pots\n");
}

void calibration_key(int32_t code) {
  if (!calibration_running()) return;
  // Because esc cancels, it can never be bound here.
  if (code == fixed_keys.esc) {
    calibration_end();
    return;
  }
  const char *name = key_name(code);
  if (!name || !*name) return;  // a key without a name can't be written down
  binding_item *item = input.calibration.item;
  strncpy(item->key_name, name, sizeof item->key_name - 1);
  item->key_name[sizeof item->key_name - 1] = 0;
  item->key_code = code;
  item->axis_name[0] = 0;
  axis_close(item->axis);
  item->axis = nullptr;
  calibration_end();
}
