// What the robots read of the race: a slot's progress through the gate
// sequence and whether it has finished. Filled in by the race's lap timing;
// with no table (or an empty entry) a slot has passed no gate and not finished.
#pragma once
#include <cstdint>

struct robot_race_ops {
  int32_t (*gates_passed)(int slot);
  bool (*finished)(int slot);
  // When the slot leads the standings and has crossed the leader's latest
  // gate: the ticks by which it leads the second (up to `now` when the second
  // has not crossed it yet). False otherwise.
  bool (*lead_gap)(int slot, int32_t now, int32_t *gap);
  // Asks for the slot's rider to be put back on the course (Return to
  // Course); false when the race did not take the request.
  bool (*return_to_course)(int slot);
  // Ticks until a return under way sets the bike down; 0 when none is.
  int32_t (*return_pending)(int slot);
};
// The table must outlive its use; nullptr removes it.
void robot_race_install(const robot_race_ops *ops);
const robot_race_ops *robot_race_installed();
int32_t robot_gates_passed(int slot);
bool robot_slot_finished(int slot);
bool robot_lead_gap(int slot, int32_t now, int32_t *gap);
bool robot_return_to_course(int slot);
int32_t robot_return_pending(int slot);
// The opening of a race for the slot: a race is installed, its gate has
// dropped less than `seconds` ago and the slot has passed fewer than `gates`.
bool robot_in_opening(int slot, int32_t gates, double seconds);
