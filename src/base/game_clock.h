// The game clock: the fixed step length, the number of bike slots every table
// is sized by, the running tick counter and the tick at which the race's
// start gate drops. Read everywhere; sim_tick is advanced by the game tick
// (and reset when the world is created or destroyed), race_start_tick is
// written by race set-up only. Main thread only.
#pragma once
#include <cstdint>

// The fixed step in seconds (1/128, never changed at run time).
inline constexpr double TICK_LENGTH = 1.0 / 128;

// Bike slots in a session: one constant for every per-slot table.
inline constexpr int SLOT_COUNT = 40;

// Steps since the race was set up.
extern int32_t sim_tick;
extern int32_t race_start_tick;  // the tick at which the start gate drops
