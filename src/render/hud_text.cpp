#include "render/hud_text.h"

#include <cstdio>
#include <cstring>

#include "base/game_clock.h"
#include "race/race_setup.h"
#include "race/timing.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "track/timing_gates.h"

int hud_position(int slot) { return standings_index(slot); }

double hud_gap_seconds(int position) {
  int count = race_timing.standings_count;
  if (count < 2 || position < 0 || position >= count) return 0;
  const standings_entry &me = race_timing.standings[position];
  const standings_entry &other = race_timing.standings[position == 0 ? 1 : position - 1];
  int32_t mine, theirs;
  if (me.gates_passed == other.gates_passed) {
    mine = me.latest_tick;
    theirs = other.latest_tick;
  } else {
    int32_t k = (me.gates_passed < other.gates_passed ? me.gates_passed : other.gates_passed) - 1;
    if (k < 0) return 0;  // no gate passed by one of them: nothing to compare
    mine = crossing_tick(me.slot, k);
    theirs = crossing_tick(other.slot, k);
  }
  if (mine <= 0 || theirs <= 0) return 0;
  return (double)(theirs - mine) * TICK_LENGTH;
}

const char *hud_position_text(char *out, size_t size, int slot, int position) {
  if (race_session.time_trial)
    snprintf(out, size, "P%d", position + 1);
  else
    snprintf(out, size, "L%d P%d", laps_completed(slot) + 1, position + 1);
  return out;
}

const char *hud_gap_text(char *out, size_t size, double seconds) {
  snprintf(out, size, "%+.1f ", seconds);
  return out;
}

double hud_last_lap_seconds(int slot) {
  if (race_session.time_trial) return race_session.last_lap_time * TICK_LENGTH;
  int32_t laps = laps_completed(slot);
  return laps < 2 ? 0 : lap_time(slot, laps);
}

double hud_best_lap_seconds(int slot) {
  if (race_session.time_trial) return race_session.best_lap_time * TICK_LENGTH;
  return lap_time(slot, best_lap(slot));
}

const char *hud_lap_text(char *out, size_t size, const char *prefix, double seconds, const char *suffix) {
  int32_t m = (int32_t)(seconds * 1000);
  snprintf(out, size, "%s%d:%02d.%d%s", prefix, m / 60000, m / 1000 - 60 * (m / 60000), (m % 1000) / 100, suffix);
  return out;
}

const char *hud_banner_text(char *out, size_t size, int slot, int position) {
  if (size == 0) return out;
  out[0] = 0;
  int32_t f = race_course.first_count, n = race_course.normal_count;
  int count = race_timing.standings_count;
  // No timing, no laps to be ahead by.
  if (!race_course.active || n < 1 || count < 2 || position <= 0) return out;
  if (position > count) position = count;
  int me = standings_index(slot);
  if (me >= count) return out;
  int32_t l = race_timing.standings[me].gates_passed;
  if (l < f) return out;
  const int32_t second = (int32_t)(1.0 / TICK_LENGTH);
  size_t limit = size < 1024 ? size : 1024;
  for (int i = 0; i < position; i++) {
    const standings_entry &o = race_timing.standings[i];
    int32_t h = o.gates_passed;
    if (h <= l) continue;
    int32_t laps_ahead = (h - l - 1) / n + 1;
    int32_t k = h - laps_ahead * n - 1;
    if (k < 0) continue;  // a gate before the first counts as not crossed
    int32_t t = crossing_tick(slot, k);
    if (t < 0) continue;
    if (o.latest_tick < t) continue;
    if (race_timing.standings[me].latest_tick > t + 15 * second) continue;
    if (o.latest_tick >= t + 3 * second) continue;
    bike *b = bike_slot_bike(o.slot);
    const char *number = b ? b->rider_number : "";
    size_t used = strlen(out);
    if (used + 1 < limit) snprintf(out + used, limit - used, " %s ", number);
  }
  return out;
}

const char *hud_race_length_text(char *out, size_t size, int32_t time_limit_ticks, int32_t laps) {
  if (time_limit_ticks <= 0) {
    snprintf(out, size, "%d laps", laps);
    return out;
  }
  int minutes = (int)(time_limit_ticks * TICK_LENGTH / 60 + 0.5);
  if (laps > 0)
    snprintf(out, size, "%d minutes + %d laps", minutes, laps);
  else
    snprintf(out, size, "%d minutes", minutes);
  return out;
}

float hud_title_alpha(double seconds) {
  double a = 3 - seconds;
  return (float)(a < 0 ? 0 : a > 1 ? 1 : a);
}

int hud_frame_rate(double max_frame_time) { return max_frame_time > 0 ? (int)(1 / max_frame_time) : 0; }

const char *hud_fps_text(char *out, size_t size, int fps) {
  snprintf(out, size, "FPS - %d", fps);
  return out;
}

const char *hud_time_text(char *out, size_t size, int32_t tick, int32_t start_tick) {
  int32_t ticks = tick - start_tick;
  if (ticks < 0) ticks = 0;
  int32_t tenths = (int32_t)(ticks * TICK_LENGTH * 10);
  snprintf(out, size, "Time - %d:%02d.%d ", tenths / 600, (tenths / 10) % 60, tenths % 10);
  return out;
}

const char *hud_ping_text(char *out, size_t size, int32_t ping_ticks, int32_t offset_ticks) {
  snprintf(out, size, "Ping - %dms (%dms offset)", (int)(ping_ticks * TICK_LENGTH * 1000),
           (int)(offset_ticks * TICK_LENGTH * 1000));
  return out;
}

float hud_status_x(bool results_board_shown) { return results_board_shown ? 17.5f : 0.0f; }

const char *hud_millis_text(char *out, size_t size, int32_t millis) {
  snprintf(out, size, "%d:%02d.%03d", millis / 60000, (millis / 1000) % 60, millis % 1000);
  return out;
}
