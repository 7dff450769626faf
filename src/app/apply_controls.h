// Applying the action values to the player's bike, once per tick from the
// main loop (and to a given bike by the headless race runner). Main thread only.
#pragma once

struct bike;

// Sets the player's bike controls (the BIKE_LOCAL bike in the viewed slot)
// from the action values; nothing when the viewed slot holds no such bike.
void apply_controls(const float *values);
// The same for a given bike: steering (reversed with "Reversed Steering"),
// brakes, throttle, sit/dab (sticky when asked), back up, lean, the clutch
// lever (engages at 4 * tick_length a tick, disengages at once), shift.
void apply_actions(bike *b, const float *values);
