// The tick report: what the screen and the sound show of the race, taken at
// the end of every game tick from the race timing and the bikes, so that the
// HUD, the pitboard, the results board and the engine sounds read values and
// compute no race logic of their own.
//
// Promises: every field is a plain value; a slot without a bike reads as
// absent with zeros (but for a departed rider's final results); times are
// seconds; gaps compare the crossing ticks of the last gate both riders have
// passed (0 when one of them has none).
// Main thread only.
#pragma once
#include <cstdint>

#include "base/game_clock.h"

struct slot_report {
  bool present;          // a bike stands in the slot
  // The bike's number; once the results are final, a rider without a bike
  // (gone before the race closed) has the number of his results row.
  char number[8];
  bool in_standings;
  int32_t position;      // 0-based place in the standings; the standings count when absent
  int32_t laps;          // laps completed
  int32_t standing_laps; // laps by the standings' gate count (less after a cut penalty)
  // Seconds behind the rider one place up, and behind the leader; 0 for the
  // leader and without a gate both have passed.
  double gap_ahead, gap_leader;
  // Lap times: the last from the second completed lap on (0 before), the
  // best of the laps from the second on and its number (0 when none).
  double last_lap, best_lap;
  int32_t best_lap_number;
  // The first lap's time, from the start (0 before it is done): a rider with
  // no lap after it (a one-lap race) has it as the best the board can show.
  double first_lap;
  bool finished;
  // The bike's dials and state.
  double rpm;
  int gear;         // 0 is first gear
  double speed;     // ft/s
  bool crashed;
  // Riders at least a lap ahead who have caught up to within 3 s on the track
  // (and less than 15 s ago passed where this rider is): bit s for slot s.
  uint64_t lapped_by;
  // Final results: a track-cutting penalty, with the laps it took away.
  bool penalized;
  int32_t penalty_laps;
  double penalty_seconds;
};

struct tick_report {
  int32_t tick;             // sim_tick when taken
  int32_t race_start_tick;  // the gate drop
  double race_seconds;      // from the gate drop, 0 before it
  bool time_trial;
  double attempt_last_lap, attempt_best_lap;  // the time trial's, 0 when none
  bool results_final;
  // Final results: the winner's time with its penalty, in milliseconds.
  bool race_time_shown;
  int32_t race_time_millis;
  int32_t standings_count;
  int32_t order[SLOT_COUNT];  // slots by place
  slot_report slots[SLOT_COUNT];
};

extern tick_report game_report;

// Takes the report from the race timing and the bikes; the game tick calls it
// last. It changes nothing else, so a frame may take it again after changes
// made between ticks (a race set up from the menu, a demo seek while paused).
void tick_report_publish();
