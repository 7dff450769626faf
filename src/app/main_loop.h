// The main loop: one frame drawn per pass, then as many fixed ticks of
// tick_length as the real time granted allows (at most 0.125 s a frame), with
// every input event handed to the tick during which it happened. Offline, a
// pass runs at most two ticks more than passes have lately been owed; a
// frame that waited hands the rest on to the next passes.
#pragma once
#include <cstdint>

#include "app/camera.h"
#include "app/key_routing.h"
#include "game/rider_actions.h"
#include "platform/clock.h"

enum { MENU_CHAT = 15, MAX_FRAME_TICKS = 16 };

struct loop_state {
  double sim_time;
  double target_time;
  double ticks_owed_mean;  // ticks granted a pass, a running mean
  double previous_clock;
  double clock;
  double min_frame_time;
  double max_frame_time;
  int view_mode;
  int viewed_slot;
  bool paused;
  int menu_state;
  int selected_item;
  // Set once menu_state changes during a frame's events: that frame's further
  // presses are ignored (cleared before each frame's ticks).
  bool menu_changed;
  bool left_button;
  int32_t cursor[2], hover[2];
  float action_values[ACTION_COUNT];
  int viewport[2];
  bool window_closed;
  int64_t frames;
  // Called after each tick has gathered its input (recording tools, tests).
  void (*on_tick)(const float *action_values);
};

extern loop_state loop;

// Sets the loop's defaults (start-up step 1).
void main_loop_defaults();
// What the race tells the screen, the sound and the editor (camera, captions,
// voices, texture generations); the game's wiring installs it.
struct race_events_ops;
extern const race_events_ops loop_race_events;
// The state right before the first pass (start-up step 25): the menu opens
// unless the game is connecting or went straight into a race (a track or demo
// named on the command line); the view is the configured start view.
void main_loop_begin(bool connecting, bool racing = false);
// Runs passes until quit is requested or the window is closed.
void main_loop_run();
// One pass of the loop.
void main_loop_pass();

