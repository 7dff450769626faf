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
};
// The table must outlive its use; nullptr removes it.
void robot_race_install(const robot_race_ops *ops);
const robot_race_ops *robot_race_installed();
int32_t robot_gates_passed(int slot);
bool robot_slot_finished(int slot);
bool robot_lead_gap(int slot, int32_t now, int32_t *gap);
