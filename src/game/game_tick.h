// The game tick: one fixed step of the whole world, in the order every client
// and every replay relies on. The tick counter is the simulation's
// (`sim_tick`, base/game_clock.h): reset by race set-up, advanced here only.
// Online steps go through the session's table (game/online_ops.h), the roost
// through the particle sink (track/particle_sink.h); each tick ends by
// publishing the tick report (game/tick_report.h). Main thread only.
#pragma once
#include <cstdint>

#include "base/game_clock.h"
#include "sim/collide_pass.h"

struct bike;

void game_tick();

// Where the tick's CPU time goes, kept only while `enabled` (korvath-race
// --debug, the benchmarks): thread CPU seconds per phase, summed over `ticks`.
enum tick_phase {
  PHASE_GROUND,    // terrain and placed-object contacts
  PHASE_BIKES,     // bike against bike
  PHASE_STEP,      // the world step
  PHASE_ROBOTS,    // the autopilots
  PHASE_BIKE_STEP, // each bike's own step
  PHASE_TIMING,    // timing gates and line learning
  PHASE_PACKING,   // the demo's packed states
  PHASE_OTHER,     // roost, start gate, the rest
  PHASE_COUNT
};
struct tick_profile {
  bool enabled;
  int64_t ticks;
  double seconds[PHASE_COUNT];
};
extern tick_profile game_tick_profile;
const char *tick_phase_name(int phase);  // "ODE step" and so on; "" out of range
// The order of this tick's roost emission: order[l] = occupied[(l + tick) mod k].
void roost_emission_order(const int *occupied, int k, int32_t tick, int *order);
