// The end-of-race check, the final order and the results file.
#include "race/results.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/game_clock.h"
#include "base/heap_sort.h"
#include "data/data.h"
#include "data/safe_write.h"
#include "race/race_setup.h"
#include "race/series.h"
#include "race/timing.h"
#include "track/timing_gates.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "track/track_load.h"

// Holds the final order that results_check writes; its count is set only there, once per race.
race_results_state race_results;
bool (*results_rider_silent_hook)(int slot);

namespace {

const char RESULTS_NAME[] = "@results.txt";

// Orders rows for heap_sort: more gates passed first, then the earlier total time, then the lower
// slot, so no two present slots compare equal. Example: 30 gates at tick 9000 ranks ahead of 30
// gates at tick 9100, and both rank ahead of 29 gates.
int compare_final(const void *pa, const void *pb) {
  const results_row *a = (const results_row *)pa, *b = (const results_row *)pb;
  if (a->gates_passed != b->gates_passed) return a->gates_passed < b->gates_passed ? 1 : -1;
  if (a->total_time != b->total_time) return a->total_time > b->total_time ? 1 : -1;
  return a->slot > b->slot ? 1 : a->slot < b->slot ? -1 : 0;
}

// "%3d:%02d.%03d" of m milliseconds.
int print_time(data_stream *s, int32_t m) {
  // Whole minutes, the seconds left over, then milliseconds: 75250 prints as "  1:15.250".
  return data_printf(s, "%3d:%02d.%03d", m / 60000, m / 1000 - 60 * (m / 60000), m % 1000);
}

// Each gate's crossing in seconds after the drop, F gates on the first line,
// then N per line.
bool write_crossings(data_stream *s, int slot) {
  const bike_timing &b = race_timing.bikes[slot];
  // Each rider's block opens with a blank line and then the gate count; a gate with no recorded
  // crossing prints -1.
  bool ok = data_printf(s, "\r\n%d\r\n", (int)b.gates_passed) > 0;
  const int32_t f = race_course.first_count, n = race_course.normal_count;
  bool line_open = false;
  for (int32_t k = 0; ok && k < b.gates_passed; k++) {
    if (line_open) ok = data_puts(s, " ") >= 0;
    int32_t t = crossing_tick(slot, k);
    if (t == TIMING_NO_RECORD)
      ok = ok && data_printf(s, "%8d", -1) > 0;
    else
      ok = ok && data_printf(s, "%8.3f", (double)(float)((double)(t - race_start_tick) * TICK_LENGTH)) > 0;
    line_open = true;
    // A line ends after the first F gates and then after every N more. With F = 3 and N = 5 the
    // breaks fall after gates 3, 8, 13 and so on; with N of 0 the only break is after the first F.
    bool lap_end = k + 1 == f || (n > 0 && k + 1 > f && (k + 1 - f) % n == 0);
    if (lap_end) {
      ok = ok && data_puts(s, "\r\n") >= 0;
      line_open = false;
    }
  }
  // Ends a last line that stopped partway through a lap.
  if (ok && line_open) ok = data_puts(s, "\r\n") >= 0;
  return ok;
}

struct results_file {
  const results_header *header;
  const results_row *rows;
  int32_t count;
};

bool write_file(data_stream *s, void *context) {
  const results_file *f = (const results_file *)context;
  return results_write(s, *f->header, f->rows, f->count);
}

}  // namespace

int32_t results_milliseconds(int32_t ticks) {
  // Scaled in float, then truncated toward zero.
  float seconds = (float)ticks * (float)TICK_LENGTH;
  return (int32_t)(seconds * 1000.0f);
}

// Fills the rows in slot order from the cut-penalty figures, at most RESULTS_ROWS_MAX of them,
// then sorts them. A slot without a bike keeps an empty number and model from the memset.
int32_t results_final_order(results_row *rows) {
  int32_t n = 0;
  for (int s = 0; s < TIMING_SLOTS && n < RESULTS_ROWS_MAX; s++) {
    if (!race_timing.bikes[s].present) continue;
    results_row &r = rows[n++];
    memset(&r, 0, sizeof r);
    cut_penalty p = track_cut_penalty(s);
    r.slot = s;
    r.gates_passed = p.gates_passed;
    r.total_time = p.total_time;
    r.finished = rider_finished(s);
    if (const bike *b = bike_slot_bike(s)) {
      snprintf(r.number, sizeof r.number, "%s", b->rider_number);
      snprintf(r.model, sizeof r.model, "%s", b->spec.name);
    }
  }
  heap_sort(rows, n, sizeof(results_row), compare_final);
  return n;
}

bool results_write(data_stream *s, const results_header &h, const results_row *rows, int32_t count) {
  // The header line comes first, with a missing track printed as empty, then the column titles.
  // The rows follow in the given order, then each finished rider's crossings block in the same
  // order.
  bool ok = data_printf(s, "Time=%.2f|Laps=%d|Track=%s|Date=%ld\r\n", h.time_limit_seconds, (int)h.laps,
                        h.track ? h.track : "", h.date) > 0;
  ok = ok && data_printf(s, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps", "Total Time", "BLap",
                         "Best Time") > 0;
  for (int32_t i = 0; ok && i < count; i++) {
    const results_row &r = rows[i];
    if (!r.finished) continue;
    ok = data_printf(s, "%4s | %12s | %4d | ", r.number, r.model, (int)laps_from_gates(r.gates_passed)) > 0;
    // Total times are counted from the gate drop, race_start_tick.
    ok = ok && print_time(s, results_milliseconds(r.total_time - race_start_tick)) > 0;
    int32_t best = best_lap(r.slot);
    ok = ok && data_printf(s, " | %4d | ", (int)best) > 0;
    // The lap_time value is multiplied by 1000 to give the milliseconds that print_time expects.
    ok = ok && print_time(s, (int32_t)(lap_time(r.slot, best) * 1000.0f)) > 0;
    ok = ok && data_puts(s, "\r\n") >= 0;
  }
  for (int32_t i = 0; ok && i < count; i++)
    if (rows[i].finished) ok = write_crossings(s, rows[i].slot);
  return ok;
}

bool results_race_over() {
  // Empty standings never count as over.
  if (race_timing.standings_count == 0) return false;
  for (int i = 0; i < race_timing.standings_count; i++) {
    int slot = race_timing.standings[i].slot;
    if (rider_finished(slot)) continue;
    if (results_rider_silent_hook && results_rider_silent_hook(slot)) continue;
    return false;
  }
  return true;
}

void results_check() {
  // results_final limits this to one run per race. It is set below even when no file is written
  // because the head row did not finish.
  if (race_timing.results_final || !race_course.active || !results_race_over()) return;
  race_results.count = results_final_order(race_results.rows);
  if (race_results.count > 0 && race_results.rows[0].finished) {
    // The limit in ticks becomes seconds; a lap race has time_limit 0.
    results_header h = {race_session.time_limit * TICK_LENGTH, race_session.laps, track_state.folder,
                        (long)time(nullptr)};
    results_file f = {&h, race_results.rows, race_results.count};
    data_save_safely(RESULTS_NAME, "results", write_file, &f);
  }
  race_timing.results_final = true;
  // This runs after results_final is set, so series_record takes race_results rather than the live
  // standings.
  series_record();  // the active series event, if any, takes the final order
}

void race_standings_rebuilt() {
  race_length_update();
  results_check();
}
