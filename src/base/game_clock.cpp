/*
 * Storage for the two counters; both start at zero.
 */
#include "base/game_clock.h"

int32_t sim_tick;
int32_t race_start_tick;
