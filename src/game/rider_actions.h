// The riding actions and applying them to a bike: the nine action values the
// bindings sum each tick (config/controls.h), turned into the bike's
// controls. The game's loop applies them to the player's bike, the headless
// race runner to its scripted rider. Main thread only.
#pragma once
#include <cstdint>

struct bike;

enum { ACTION_COUNT = 9 };
enum action_index {
  ACTION_STEER, ACTION_THROTTLE, ACTION_FRONT_BRAKE, ACTION_REAR_BRAKE, ACTION_SHIFT,
  ACTION_CLUTCH, ACTION_DAB, ACTION_BACK_UP, ACTION_LEAN,
};

// Sets the bike's controls from the action values: steering (reversed with
// "Reversed Steering"), brakes, throttle, sit/dab (sticky when asked), back
// up, lean, the clutch lever (engages at 4 * tick_length a tick, disengages at
// once), shift. Nothing for nullptr.
void apply_actions(bike *b, const float *values);
// The rider's command keys, for the rider in `slot`: a press of either Return
// to Course binding asks for the return (race/return_to_course.h). True
// when the event was one of them.
bool rider_command_key(int slot, int32_t code, int32_t pressed);
