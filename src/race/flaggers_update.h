// The flaggers' race signals, once per frame with the current tick: the start
// flagger's walk, the lap board from the leader's progress and each flagger's
// alert while a rider lies down before one of its gates. Nothing happens
// without timing gates; the lap board and the alerts need active timing.
// Main thread only.
#pragma once
#include <cstdint>

void update_flaggers(int32_t tick);
// The lap value the board shows for a leader who has passed `gates_passed`.
int32_t lap_board_leader_lap(int32_t gates_passed);
// The board's picture for a leader's lap value.
int32_t lap_board_picture(int32_t leader_lap, int32_t race_laps, int32_t halfway_lap);
