// The end of a race: detecting it after each standings rebuild, the final
// order with the track-cutting penalty applied, the "@results.txt" file
// (lines end in "\r\n") and the hand-over to the points series.
//
// The final order is kept in `race_results` until the next set-up. The
// results-final flag itself is race_timing.results_final. Main thread only.
#pragma once
#include <cstdint>

struct data_stream;

enum { RESULTS_ROWS_MAX = 40 };

struct results_row {
  int32_t slot;
  int32_t gates_passed;  // after the penalty took whole laps away
  int32_t total_time;    // latest crossing tick plus the remaining penalty
  bool finished;
  char number[8];
  char model[64];
};

struct results_header {
  double time_limit_seconds;  // 0 for a lap race
  int32_t laps;
  const char *track;  // folder name
  long date;          // seconds since 1970
};

struct race_results_state {
  results_row rows[RESULTS_ROWS_MAX];
  int32_t count;  // valid once the results are final
};
extern race_results_state race_results;

// Online: true when the slot is a remote rider whose last state is 1 s old
// or more (it then no longer holds the race open). The session fills it
// (net_rider_silent); nullptr: every rider holds the race open.
extern bool (*results_rider_silent_hook)(int slot);

// After the time-limit update of every standings rebuild: once every rider
// in the standings is finished, builds the final order, writes the file when
// its head is finished, marks the results final and lets the active series
// event, if any, record it.
void results_check();
// True when no rider in the standings still holds the race open.
bool results_race_over();
// The final order of every present slot (penalised, sorted with heap_sort by
// gates, then total time, then slot). Returns the row count.
int32_t results_final_order(results_row *rows);
// The file body for rows in final order: only finished riders are listed.
bool results_write(data_stream *s, const results_header &h, const results_row *rows, int32_t count);
// Milliseconds of `ticks` as the file writes them (single precision).
int32_t results_milliseconds(int32_t ticks);
// After every standings rebuild: the time limit, then results_check.
void race_standings_rebuilt();
