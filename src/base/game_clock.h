// The game clock: the fixed step length, the number of bike slots every table
// is sized by, and the tick at which the race's start gate drops. The running
// tick counter is the simulation's (`sim.sim_tick`), advanced by the game tick.
// Read everywhere; written by race set-up only (race_start_tick).
#pragma once
#include <cstdint>

// The fixed step in seconds (1/128, never changed at run time).
inline constexpr double TICK_LENGTH = 1.0 / 128;

// Bike slots in a session: one constant for every per-slot table.
inline constexpr int SLOT_COUNT = 40;

extern int32_t race_start_tick;  // the tick at which the start gate drops
