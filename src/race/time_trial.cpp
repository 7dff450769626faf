/*
 * Runs time trials for the rider in slot 0. An attempt removes the other bikes and rewinds the
 * rider to just before the first lap's end for a flying start. Each game tick, the lap counts
 * noted at its start are compared at its end. When the rider completes a lap, the first normal lap
 * is timed and offered as the best, and ghosts may be created from the best-lap demo. The rider
 * and the ghosts are then rewound to the same gate count.
 */
#include "race/time_trial.h"

#include <cmath>

#include "base/game_clock.h"
#include "race/race_events.h"
#include "race/race_setup.h"
#include "race/timing.h"
#include "race/timing_bike.h"
#include "replay/demo.h"
#include "robot/autopilot.h"
#include "sim/assembly.h"
#include "sim/world.h"
#include "track/track_load.h"

// The slot's crossing array is kept, so its recorded times still count; only its presence is
// cleared.
void race_take_off_course(int slot) {
  if (race_events->voice_release) race_events->voice_release(slot);
  bike_destroy(bike_slot_bike(slot));
  bike_slot_set(slot, nullptr, BIKE_REMOTE);
  timing_set_present(slot, false);
  autopilot_reset(slot, 0);
  demo_set_slot_rider(slot, nullptr);
}

void race_remove_bike(int slot) {
  race_take_off_course(slot);
  // Clearing also frees the crossings and zeroes gates_passed and finished.
  timing_bike_clear(slot);
}

static void remove_others() {
  for (int s = 1; s < BIKE_SLOT_COUNT; s++)
    if (bike_slot_bike(s)) race_remove_bike(s);
}

void time_trial_attempt() {
  demo_stop_playback();
  demo_stop_recording();
  remove_others();
  bike *b = bike_slot_bike(0);
  const int32_t f = race_course.first_count;
  if (race_course.active && b && race_course.gate_count > 0 && f + race_course.normal_count > 0) {
    // Example: with a first lap of 4 gates, e = 2; with 1 or 2 gates, the rider starts at gate 0.
    // Rewinding to e makes gate e, where the bike is placed, the next gate to record.
    int32_t e = f - 2 > 0 ? f - 2 : 0;
    const timing_gate &g = race_course.gates[sequence_gate(e)];
    race_place_bike(b, g.position[0], g.position[2], std::atan2(-g.direction[0], -g.direction[2]));
    timing_rewind(0, e);
  }
  // These snapshots keep the rewind above from looking like a completed lap at the tick's end.
  race_session.time_trial_laps[0] = laps_completed(0);
  race_session.time_trial_laps[1] = laps_completed(1);
  standings_update();
}

void time_trial_note_laps() {
  if (!race_session.time_trial) return;
  race_session.time_trial_laps[0] = laps_completed(0);
  race_session.time_trial_laps[1] = laps_completed(1);
}

// The first normal lap: crossing of gate F + N - 1 minus that of gate F - 1;
// 0 when either is missing.
static int32_t first_normal_lap(int slot) {
  const int32_t f = race_course.first_count, n = race_course.normal_count;
  if (f < 1 || n < 1) return 0;
  // Example: F = 4, N = 10 gives crossing 13 minus crossing 3, the lap that starts where the first
  // lap ends.
  int32_t a = crossing_tick(slot, f - 1), b = crossing_tick(slot, f + n - 1);
  if (a == TIMING_NO_RECORD || b == TIMING_NO_RECORD) return 0;
  return b - a;
}

static void offer_best(int32_t lap) {
  // 0 means no best yet and is never offered, so a lap with a missing crossing can't become the
  // best.
  if (lap > 0 && (race_session.best_lap_time == 0 || lap < race_session.best_lap_time))
    race_session.best_lap_time = lap;
}

void time_trial_lap_bookkeeping() {
  if (!race_session.time_trial) return;
  const bool ghost_lap = bike_slot_bike(1) && laps_completed(1) != race_session.time_trial_laps[1];
  const bool rider_lap = laps_completed(0) != race_session.time_trial_laps[0];
  if (ghost_lap) offer_best(first_normal_lap(1));
  if (!rider_lap) return;
  if (!bike_slot_bike(0)) {
    standings_update();
    return;
  }
  // These are read before remove_others, which clears the ghosts' timing.
  int32_t rider_gates = race_timing.bikes[0].gates_passed;
  int32_t ghost_gates = bike_slot_bike(1) ? race_timing.bikes[1].gates_passed : -1;
  demo_stop_playback();
  remove_others();
  // This is checked before demo_time_trial_next_lap runs, which is told whether a best-lap demo
  // already existed.
  bool fastlap_existed = race_course.active && demo_time_trial_fastlap_exists(track_state.folder);
  int32_t lap = first_normal_lap(0);
  race_session.last_lap_time = lap;
  offer_best(lap);

  demo_stop_recording();
  // Rewinding to F - 1 leaves gate F - 1, where first_normal_lap starts timing, as the next gate
  // to record.
  const int32_t restart = race_course.first_count - 1 > 0 ? race_course.first_count - 1 : 0;
  demo_race race = {0, race_session.laps, race_start_tick, true};
  if (demo_time_trial_next_lap(track_state.folder, fastlap_existed, rider_gates, ghost_gates, lap, &race)) {
    int made = demo_create_ghosts(1);
    for (int s = 1; s <= made && s < BIKE_SLOT_COUNT; s++) {
      // Ghosts are heard like any other bike.
      if (race_events->voice_setup && bike_slot_bike(s)) race_events->voice_setup(s);
      timing_bike_clear(s);
      timing_set_present(s, bike_slot_bike(s) != nullptr);
      timing_rewind(s, restart);
    }
  }
  timing_rewind(0, restart);
  timing_update_bike(0);
  standings_update();
  // Only the rider's snapshot is renewed here.
  race_session.time_trial_laps[0] = laps_completed(0);
}
