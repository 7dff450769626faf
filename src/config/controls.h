// Riding actions from the bindings: the fixed action table (12 entries), the
// per-tick sums into the loop's action values, applying them to the player's
// bike, the command keys, the fixed menu keys, and the calibration watch
// ("watching pots") that binds a control to the axis or key the player moves.
//
// All of the game's input state is the one record `input` below, or is
// referred to from it: the platform's event queue, the bindings (settings
// items: their names are settings, their key codes and axis handles are
// resolved here), the action table with each binding's current value, the
// sticky sit/dab toggle, the fixed menu keys, the cursor axes and the
// calibration. The main loop keeps only what one pass needs (the tick's
// action sums, the left button, the cursor and hover position); where a key
// event goes is app/key_routing.h. The devices, their names and aliases, and
// a backend's own bookkeeping (key repeats, time stamps) are the platform's
// (platform/devices.h, platform/keys.h).
//
// Promises: every binding value is 0..1 (an axis range with high == low reads
// 0, a reversed range inverts the axis); axis handles opened here are closed by
// controls_resolve (before reopening), controls_release and the calibration.
// Main thread only.
#pragma once
#include <cstdint>

#include "config/settings.h"

struct axis_handle;
struct input_queue;

struct action_entry {
  int binding;  // index into settings.bindings
  int action;   // index into the action values
  float scale;
  float value;  // current value of the binding, 0..1
};

enum { ACTION_TABLE_SIZE = 12, CALIBRATION_WATCH_LIMIT = 256 };

// The resolved fixed menu keys (-1 when a name did not resolve).
struct menu_keys {
  int32_t up, down, left, right, enter, keypad_enter, esc, pause, cursor_left, cursor_right, page_up, page_down;
  int32_t screenshot;  // F12: a screenshot anywhere, the menus included
};

// Sticky sit/dab: the toggle and the previous tick's sit/dab action, cleared
// by action_table_reset and used when the actions are applied to a bike.
struct sticky_dab_state {
  bool toggle;
  float previous;
};

// An axis watched while a binding is being set.
struct watched_axis {
  char name[BINDING_NAME_CAPACITY];
  axis_handle *handle;
};
// The binding being set (nullptr when none) and the centred axes watched for it.
struct calibration_state {
  binding_item *item;
  watched_axis axes[CALIBRATION_WATCH_LIMIT];
  int32_t count;
};

struct input_state {
  input_queue *queue;       // the platform's time-ordered event queue (platform/input.h), set by controls_resolve
  binding_item *bindings;   // settings.bindings, BINDING_COUNT of them
  action_entry actions[ACTION_TABLE_SIZE];  // from action_table_reset until the next
  sticky_dab_state sticky_dab;              // cleared with the actions
  menu_keys keys;                           // resolved by controls_resolve
  axis_handle *cursor_axes[2];              // "cursor-x", "cursor-y"; open from resolve to release
  calibration_state calibration;
};
extern input_state input;
// The fixed menu keys under their short name (input.keys).
extern menu_keys &fixed_keys;

// Copies the compiled-in table into the working copy and clears the sticky
// sit/dab state (start-up step 1).
void action_table_reset();
// Resolves every binding: a key name to a code, an axis name to an open
// handle (reads 0 when the axis can't be opened); opens "cursor-x" and
// "cursor-y"; resolves the fixed menu keys.
void controls_resolve();
// Closes every handle opened here and ends a running calibration.
void controls_release();
// Event routing step 1: every entry bound to the code takes the press value.
void action_table_key(int32_t code, int32_t pressed);
// Reads the axis bindings, then sums every entry into values (9 floats,
// cleared by the caller): opposite keys cancel, an axis and a key add up.
void action_table_sum(float *values);
// An axis reading r (full range +-32768) through the range low..high: 0..1.
float binding_axis_value(int32_t r, float low, float high);
// A binding's key code (the command keys), -1 when none.
int32_t binding_key_code(int binding);
// Reads the cursor position in window pixels into x and y; a coordinate
// whose axis is not open is left as it was.
void controls_read_cursor(int32_t *x, int32_t *y);

// Starts watching every centred absolute axis for the item; false when the
// item is nullptr. A running calibration is cancelled first.
bool calibration_start(binding_item *item);
bool calibration_running();
// A key press while calibrating: "esc" cancels, a named key binds the item.
void calibration_key(int32_t code);
// Each tick: the first axis pushed beyond half deflection binds the item.
void calibration_watch();
