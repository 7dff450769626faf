// Applying the action values to the player's bike, once per tick from the
// main loop. Main thread only. Applying them to any bike is game/rider_actions.h.
#pragma once

// Sets the player's bike controls (the BIKE_LOCAL bike in the viewed slot)
// from the action values; nothing when the viewed slot holds no such bike.
void apply_controls(const float *values);
