// Applying the player's configured riding values to a bike: the assist
// numbers with their unit conversions, the option flags, the suspension and
// sprocket adjustments, the rider attachment factors and the rider's mass
// distribution. Values pass through the bike's clamping setters. Main thread.
#pragma once

struct bike;

// The network session's answer (each program's wiring installs it): true
// while the server has disabled arcade physics, which then stays off whatever
// the setting says. nullptr: never disabled.
extern bool (*arcade_disabled_hook)();

void apply_rider_settings(bike *b);
