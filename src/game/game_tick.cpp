/*
 * Runs one fixed step of the world and every occupied bike slot, in a set order. The online path
 * is chosen once per tick from the installed ops table; without it, contacts are resolved here for
 * local and robot bikes. phase_mark is shared state: each phase_end charges the thread CPU time
 * since the previous mark to one phase, so the mark is reset when the tick starts and each
 * phase_end call follows the work it measures. sim_tick is advanced after the bikes and the start
 * gate step, so the demo and the tick report see the new value.
 */
#include "game/game_tick.h"

#include "base/object_grid.h"
#include "game/online_ops.h"
#include "game/tick_report.h"
#include "platform/clock.h"
#include "race/race_session.h"
#include "race/return_to_course.h"
#include "replay/demo.h"
#include "robot/autopilot.h"
#include "sim/assembly.h"
#include "sim/bike.h"
#include "sim/collisions.h"
#include "sim/contact.h"
#include "sim/roost_emit.h"
#include "sim/world.h"
#include "track/particle_sink.h"
#include "track/placed_objects.h"

tick_profile game_tick_profile;

// Null until a session installs a table; the pointer is only stored, never owned or freed.
static const game_online_ops *online_ops;

const game_online_ops *game_online_installed() { return online_ops; }

// Returns the previous table so the caller can put it back when its session ends.
const game_online_ops *game_online_install(const game_online_ops *ops) {
  const game_online_ops *old = online_ops;
  online_ops = ops;
  return old;
}

const char *tick_phase_name(int phase) {
  static const char *const names[PHASE_COUNT] = {"ground contacts", "bike contacts", "ODE step", "robots",
                                                 "bike steps",      "timing",        "packing",  "other"};
  // Out-of-range phases, including PHASE_COUNT itself, get the empty string instead of reading
  // past the table.
  return phase >= 0 && phase < PHASE_COUNT ? names[phase] : "";
}

static double phase_mark;

// Charges the CPU time since the last mark to `phase`.
static void phase_end(int phase) {
  if (!game_tick_profile.enabled) return;
  double now = thread_cpu_seconds();
  game_tick_profile.seconds[phase] += now - phase_mark;
  phase_mark = now;
}

void roost_emission_order(const int *occupied, int k, int32_t tick, int *order) {
  // The start of the rotation moves by one each tick. Example: occupied {0,2,5}, k 3, tick 4 gives
  // order {2,5,0}; tick 5 gives {5,0,2}. With k 0 nothing is written.
  for (int l = 0; l < k; l++) order[l] = occupied[positive_mod(l + tick, k)];
}

static void collide_offline() {
  bike *bikes[BIKE_SLOT_COUNT];
  int n = 0;
  // Remote slots are skipped, so only local and robot bikes are gathered for the object pass and
  // then the pair pass.
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    bike *b = bike_slot_bike(s);
    if (!b || bike_slot_kind(s) == BIKE_REMOTE) continue;
    bikes[n++] = b;
    collide_with_objects(b);
  }
  phase_end(PHASE_GROUND);
  collide_bike_pairs(bikes, n);
  phase_end(PHASE_BIKES);
}

static void emit_roost() {
  int occupied[BIKE_SLOT_COUNT], order[BIKE_SLOT_COUNT], k = 0;
  for (int s = 0; s < BIKE_SLOT_COUNT; s++)
    if (bike_slot_bike(s)) occupied[k++] = s;
  roost_emission_order(occupied, k, sim_tick, order);
  for (int l = 0; l < k; l++) roost_emit(bike_slot_bike(order[l]), bike_slot_kind(order[l]) != BIKE_REMOTE);
}

static void call(void (*step)()) {
  if (step) step();
}

void game_tick() {
  const game_online_ops *ops = online_ops;
  // Asked every tick, so a session can drop to the offline path between ticks; a table without
  // `active` counts as offline.
  const bool online = ops && ops->active && ops->active();
  // Resets the mark so the first phase_end does not also charge time from before this tick.
  if (game_tick_profile.enabled) phase_mark = thread_cpu_seconds();
  time_trial_before_tick();
  if (online) {
    call(ops->update_remote_bikes);
    call(ops->collide);
  } else {
    collide_offline();
  }
  emit_roost();
  // Saved before and restored after the world step, so the step does not change the remote bikes'
  // velocities.
  if (online) call(ops->save_remote_velocities);
  phase_end(PHASE_OTHER);
  sim_world_step();
  phase_end(PHASE_STEP);
  if (online) call(ops->restore_remote_velocities);
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    bike *b = bike_slot_bike(s);
    if (!b) continue;
    int kind = bike_slot_kind(s);
    // Charges the time since the previous bike's timing phase to PHASE_OTHER before the autopilot
    // is measured.
    phase_end(PHASE_OTHER);
    if (kind == BIKE_ROBOT) autopilot_step(s);
    phase_end(PHASE_ROBOTS);
    // Online remote bikes are disabled before their slot step; their motion comes from
    // update_remote_bikes.
    if (online && kind == BIKE_REMOTE) bike_disable(b);
    if (online && kind == BIKE_LOCAL) false_start_check(s);
    if (kind != BIKE_REMOTE) return_to_course_step(s);
    sim_step_slot(s);
    phase_end(PHASE_BIKE_STEP);
    // Online, timing and line learning run only for the local bike.
    if (!online || kind == BIKE_LOCAL) timing_and_learning_update(s);
    phase_end(PHASE_TIMING);
  }
  particle_sink_step();
  // The comparison is in seconds, so the start gate keeps stepping until 10 s of ticks past
  // race_start_tick.
  if (sim_tick * TICK_LENGTH <= race_start_tick * TICK_LENGTH + 10) start_gate_step();
  sim_tick++;
  phase_end(PHASE_OTHER);
  demo_tick();
  phase_end(PHASE_PACKING);
  time_trial_after_tick();
  tick_report_publish();
  phase_end(PHASE_OTHER);
  if (game_tick_profile.enabled) game_tick_profile.ticks++;
}
