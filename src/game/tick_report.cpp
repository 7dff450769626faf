/*
 * Rebuilds game_report from scratch on each call. It zeroes the report, copies the clock and
 * time-trial values, fills every slot from its bike and the race timing, then walks the standings
 * to set places, gaps, lapping masks and, once the results are final, penalties. A standings entry
 * with an out-of-range slot cuts the count at that entry, so the later loops index slots only with
 * valid values. The helpers read race_timing and race_course and write neither.
 */
#include "game/tick_report.h"

#include <cstdio>
#include <cstring>

#include "race/race_setup.h"
#include "race/results.h"
#include "race/timing.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "track/timing_gates.h"

// lapped_by is a uint64_t with one bit per slot.
static_assert(SLOT_COUNT <= 64, "lapped_by holds one bit per slot");
static_assert(STANDINGS_MAX == SLOT_COUNT, "the order holds every standings entry");

tick_report game_report;

namespace {

// Seconds `me` is behind `other`: at the last gate both have passed; between
// riders on the same gate count, their latest crossings.
double gap_behind(const standings_entry &me, const standings_entry &other) {
  int32_t mine, theirs;
  if (me.gates_passed == other.gates_passed) {
    mine = me.latest_tick;
    theirs = other.latest_tick;
  } else {
    // Index of the last gate both have passed. Example: 5 and 3 gates passed give gate 2.
    int32_t k = (me.gates_passed < other.gates_passed ? me.gates_passed : other.gates_passed) - 1;
    if (k < 0) return 0;  // no gate passed by one of them: nothing to compare
    mine = crossing_tick(me.slot, k);
    theirs = crossing_tick(other.slot, k);
  }
  // A non-positive crossing tick counts as no crossing, and the gap reads 0.
  if (mine <= 0 || theirs <= 0) return 0;
  // Positive when `me` crossed later, so the rider behind gets a positive gap.
  return (double)(mine - theirs) * TICK_LENGTH;
}

// The riders ahead in the standings who are a lap or more up on the rider at
// place `me` and have just caught up to it on the track.
uint64_t lappers(int me) {
  const int32_t f = race_course.first_count, n = race_course.normal_count;
  const standings_entry &mine = race_timing.standings[me];
  const int32_t l = mine.gates_passed;
  // The leader (place 0) cannot be lapped, and a rider still within the first `f` gates is not
  // checked.
  if (!race_course.active || n < 1 || race_timing.standings_count < 2 || me <= 0 || l < f) return 0;
  const int32_t second = (int32_t)(1.0 / TICK_LENGTH);
  uint64_t mask = 0;
  for (int i = 0; i < me; i++) {
    const standings_entry &o = race_timing.standings[i];
    const int32_t h = o.gates_passed;
    if (h <= l) continue;
    // Example: n 4, l 6, h 11 gives 2 laps ahead and k 2, the gate the other rider last crossed
    // moved back two laps, which `me` has passed.
    const int32_t laps_ahead = (h - l - 1) / n + 1;
    const int32_t k = h - laps_ahead * n - 1;
    if (k < 0) continue;  // a gate before the first counts as not crossed
    const int32_t t = crossing_tick(mine.slot, k);
    if (t < 0 || o.latest_tick < t) continue;
    // Kept only when `me`'s latest crossing is at most 15 s after t and the other rider crossed
    // that gate within 3 s of t.
    if (mine.latest_tick > t + 15 * second || o.latest_tick >= t + 3 * second) continue;
    if (o.slot >= 0 && o.slot < SLOT_COUNT) mask |= (uint64_t)1 << o.slot;
  }
  return mask;
}

void fill_bike(int s, slot_report &r) {
  const bike *b = bike_slot_bike(s);
  r.present = b != nullptr;
  if (b) snprintf(r.number, sizeof r.number, "%s", b->rider_number);
  r.laps = laps_completed(s);
  r.finished = race_timing.bikes[s].finished;
  // A last-lap time is given only from the second completed lap on.
  r.last_lap = r.laps < 2 ? 0 : lap_time(s, r.laps);
  r.best_lap_number = best_lap(s);
  r.best_lap = lap_time(s, r.best_lap_number);
  r.first_lap = r.laps >= 1 ? lap_time(s, 1) : 0;
  // Without a bike, the dials keep the zeros left by the memset in tick_report_publish.
  if (!b) return;
  r.rpm = bike_engine_rpm(b);
  r.gear = bike_gear(b);
  r.speed = bike_speed(b);
  r.crashed = bike_is_crashed(b);
}

// The final results' track-cutting penalty of the rider at place i.
void fill_penalty(int i, slot_report &r) {
  const standings_entry &e = race_timing.standings[i];
  if (e.gates_passed < 1) return;
  cut_penalty p = track_cut_penalty(e.slot);
  int32_t last = crossing_tick(e.slot, e.gates_passed - 1);
  // A penalty exists only when its total time reaches past the rider's last crossing; the excess,
  // in seconds, is the penalty.
  if (last < 0 || last >= p.total_time) return;
  r.penalized = true;
  // Relies on standing_laps, which the standings loop sets before calling this.
  r.penalty_laps = r.laps - r.standing_laps;
  r.penalty_seconds = (p.total_time - last) * TICK_LENGTH;
}

}  // namespace

void tick_report_publish() {
  tick_report &t = game_report;
  // Zeroing first makes every slot without a bike, and every field not set below, read as 0 or
  // false.
  memset(&t, 0, sizeof t);
  t.tick = sim_tick;
  t.race_start_tick = race_start_tick;
  t.race_seconds = sim_tick > race_start_tick ? (sim_tick - race_start_tick) * TICK_LENGTH : 0;
  t.time_trial = race_session.time_trial;
  t.attempt_last_lap = race_session.last_lap_time * TICK_LENGTH;
  t.attempt_best_lap = race_session.best_lap_time * TICK_LENGTH;
  t.results_final = race_timing.results_final;
  // Departed riders get the number from their results row; slots with a bike already have theirs
  // from fill_bike.
  if (t.results_final)
    for (int32_t i = 0; i < race_results.count && i < RESULTS_ROWS_MAX; i++) {
      const results_row &row = race_results.rows[i];
      if (row.slot >= 0 && row.slot < SLOT_COUNT && !bike_slot_bike(row.slot))
        snprintf(t.slots[row.slot].number, sizeof t.slots[row.slot].number, "%s", row.number);
    }
  int count = race_timing.standings_count;
  if (count < 0) count = 0;
  if (count > SLOT_COUNT) count = SLOT_COUNT;
  // Truncates at the first entry whose slot cannot index slots[].
  for (int i = 0; i < count; i++)
    if (race_timing.standings[i].slot < 0 || race_timing.standings[i].slot >= SLOT_COUNT) count = i;
  t.standings_count = count;
  for (int s = 0; s < SLOT_COUNT; s++) {
    // Slots outside the standings keep the count as their position.
    t.slots[s].position = count;
    fill_bike(s, t.slots[s]);
  }
  const standings_entry *list = race_timing.standings;
  for (int i = 0; i < count; i++) {
    const int s = list[i].slot;
    t.order[i] = s;
    slot_report &r = t.slots[s];
    r.in_standings = true;
    r.position = i;
    r.standing_laps = laps_from_gates(list[i].gates_passed);
    if (i > 0) {
      r.gap_ahead = gap_behind(list[i], list[i - 1]);
      r.gap_leader = gap_behind(list[i], list[0]);
    }
    r.lapped_by = lappers(i);
    if (t.results_final) fill_penalty(i, r);
  }
  if (t.results_final && count > 0 && list[0].latest_tick > 0) {
    t.race_time_shown = true;
    // The winner's penalty total time minus the gate drop, converted to milliseconds.
    t.race_time_millis = (int32_t)((track_cut_penalty(list[0].slot).total_time - race_start_tick) * TICK_LENGTH * 1000);
  }
}
