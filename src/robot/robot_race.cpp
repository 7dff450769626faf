/*
 * Forwards each robot query to the installed race table, answering 0 or false when no table or no
 * entry for that query is installed.
 */
#include "robot/robot_race.h"

#include "base/game_clock.h"

static const robot_race_ops *race;

void robot_race_install(const robot_race_ops *ops) { race = ops; }
const robot_race_ops *robot_race_installed() { return race; }

int32_t robot_gates_passed(int slot) { return race && race->gates_passed ? race->gates_passed(slot) : 0; }

bool robot_slot_finished(int slot) { return race && race->finished && race->finished(slot); }

bool robot_lead_gap(int slot, int32_t now, int32_t *gap) {
  return race && race->lead_gap && race->lead_gap(slot, now, gap);
}

bool robot_return_to_course(int slot) { return race && race->return_to_course && race->return_to_course(slot); }

int32_t robot_return_pending(int slot) { return race && race->return_pending ? race->return_pending(slot) : 0; }

bool robot_in_opening(int slot, int32_t gates, double seconds) {
  // Before the gate drops (sim_tick below race_start_tick), no slot is in its opening.
  if (!race || !race->gates_passed || sim_tick < race_start_tick) return false;
  // Both limits must hold: with 4 gates and 40 s, a slot past its fourth gate at 10 s has left its
  // opening.
  return (sim_tick - race_start_tick) * TICK_LENGTH < seconds && race->gates_passed(slot) < gates;
}
