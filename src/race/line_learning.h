// Line learning: every bike not driven by the auto-pilot records a trail of
// line points per section, and a section ridden cleanly becomes a candidate
// riding line for its group (kept when new and fast enough to displace the
// weakest line). Robots report on the lines they follow: a clean arrival at
// the next line gate credits a run with its times, going down or arriving
// off the line charges a fail. A section is learned only when its time is
// within LEARN_WITHIN_PERCENT of the best known for it, and a group grows
// only to LEARN_GROUP_CAP lines.
//
// Per-slot records (two recording buffers, doubling from 16 points, and two
// taint flags) live in `learn_states`; the bike's down_flag holds the down
// state 0 riding, 1 just went down, 2 counted. No random numbers, no clock:
// two identical races learn identical lines. Main thread only.
#pragma once
#include <cstdint>

#include "robot/lines.h"

enum {
  LEARN_POINT_TICKS = 32,   // one point every 0.25 s
  LEARN_BUFFER_START = 16,
  // Learning fills empty slots only while a group holds fewer lines; then a
  // new line must replace the weakest, so the lines file stays bounded.
  LEARN_GROUP_CAP = 12,
  // A section is learned only within 10 % of the group's best known time.
  LEARN_WITHIN_PERCENT = 10,
};

struct learn_buffer {
  line_point *points;  // owned
  int32_t n, capacity;
  bool tainted;  // went down, or the section can't be learned (point cap)
};

struct learn_state {
  learn_buffer buffers[2];  // section s records into buffers[s mod 2]
};

extern learn_state learn_states[40];

// Counters since the last learning_counters_reset (korvath-race reports them).
struct learn_counters {
  int32_t learned, canceled, duplicates, too_slow, evicted, credits, fails;
};
extern learn_counters learning_counters;
void learning_counters_reset();

// Learning happens only while this is true (the game always; korvath-race
// with --learn), so that a run without it leaves every line statistic alone.
extern bool learning_enabled;

// Around one bike's crossing search each tick (the game tick's timing step):
// recording, the stop test and counting a fall before it; `crossed` after it
// with the gates passed before the search and whether the bike was down then.
void learning_before_crossing(int slot);
void learning_after_crossing(int slot, int32_t previous_gates_passed, bool was_down);

// Empties both buffers of the slot and clears their taint (a jump in place
// or time: seeks, time-trial restarts, timing rewinds).
void learning_forget_bike(int slot);
// Every slot (race set-up); frees nothing in the line store.
void learning_reset_all();
// Frees every buffer (shutdown).
void learning_free_all();

// Fails and credits, for the tests and the bookkeeping above: the robot's
// followed line of section s gets one fail (entry s mod 4 cleared).
void learning_charge_fail(int slot, int32_t section);
// A completed run on the robot's line of section s with times c1, c2.
void learning_credit(int slot, int32_t section, int32_t c1, int32_t c2);
// Learns the slot's buffer of section j from the crossing ticks of k0 < k1 < k2
// (k < 0 is the start, tick 0). Returns the new line id, 0 when nothing was learned.
int32_t learning_learn_section(int slot, int32_t j, int32_t k0, int32_t k1, int32_t k2);

