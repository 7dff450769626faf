/*
 * Formats the riding HUD's strings and figures from a tick report. Each function looks up the
 * slot's report through slot_of, which gives null for a slot outside 0..SLOT_COUNT-1, and then
 * picks a figure, or the attempt's figure in a time trial. The numeric helpers (gap, lap times,
 * board best lap, title alpha, frame rate) return plain values that the caller passes on to the
 * text writers, such as hud_gap_seconds into hud_gap_text. The writers print into the caller's
 * buffer with snprintf and return that buffer, and nothing is kept between calls.
 */
#include "render/hud_text.h"

#include <cstdio>
#include <cstring>

#include "base/game_clock.h"
#include "game/tick_report.h"
#include "sim/bike.h"
#include "sim/world.h"

namespace {

// Callers treat null as "no rider" and fall back to 0, an empty string or the standings count.
const slot_report *slot_of(const tick_report &t, int slot) {
  return slot >= 0 && slot < SLOT_COUNT ? &t.slots[slot] : nullptr;
}

}  // namespace

double hud_gap_seconds(const tick_report &t, int slot) {
  const slot_report *r = slot_of(t, slot);
  if (!r || !r->in_standings || t.standings_count < 2) return 0;
  // A rider behind the leader shows a negative deficit. The test keeps a zero gap from being
  // negated into -0.0, which "%+.1f" would print as "-0.0".
  if (r->position > 0) return r->gap_ahead != 0 ? -r->gap_ahead : 0;  // never "-0.0"
  // The leader (position 0) shows the second rider's gap_ahead as a positive lead, found through
  // order[1]. For example, a second place 1.5 s back prints as "+1.5".
  const slot_report *second = slot_of(t, t.order[1]);
  return second ? second->gap_ahead : 0;
}

const char *hud_position_text(char *out, size_t size, const tick_report &t, int slot) {
  const slot_report *r = slot_of(t, slot);
  // With no report, the place falls back to standings_count, so with 8 riders in the standings it
  // prints "P9".
  int position = r ? r->position : t.standings_count;
  if (t.time_trial)
    snprintf(out, size, "P%d", position + 1);
  else
    snprintf(out, size, "L%d P%d", (r ? r->laps : 0) + 1, position + 1);
  return out;
}

const char *hud_gap_text(char *out, size_t size, double seconds) {
  snprintf(out, size, "%+.1f ", seconds);
  return out;
}

double hud_last_lap_seconds(const tick_report &t, int slot) {
  if (t.time_trial) return t.attempt_last_lap;
  const slot_report *r = slot_of(t, slot);
  return r ? r->last_lap : 0;
}

double hud_best_lap_seconds(const tick_report &t, int slot) {
  if (t.time_trial) return t.attempt_best_lap;
  const slot_report *r = slot_of(t, slot);
  return r ? r->best_lap : 0;
}

const char *hud_lap_text(char *out, size_t size, const char *prefix, double seconds, const char *suffix) {
  // The time is truncated, not rounded. For 83.47 s, m = 83470, which gives minutes 1, seconds 83
  // - 60 = 23 and tenths 4, so the text is "1:23.4".
  int32_t m = (int32_t)(seconds * 1000);
  snprintf(out, size, "%s%d:%02d.%d%s", prefix, m / 60000, m / 1000 - 60 * (m / 60000), (m % 1000) / 100, suffix);
  return out;
}

const char *hud_banner_text(char *out, size_t size, const tick_report &t, int slot) {
  if (size == 0) return out;
  out[0] = 0;
  const slot_report *r = slot_of(t, slot);
  if (!r || !r->lapped_by || !r->in_standings) return out;
  // The text never grows past 1024 bytes, even when the buffer is larger.
  size_t limit = size < 1024 ? size : 1024;
  // Only riders placed ahead of this rider are checked, and only those whose bit is set in the
  // lapped_by mask are printed.
  for (int i = 0; i < r->position && i < t.standings_count; i++) {
    const int s = t.order[i];
    if (s < 0 || s >= SLOT_COUNT || !(r->lapped_by >> s & 1)) continue;
    bike *b = bike_slot_bike(s);
    const char *number = b ? b->rider_number : "";
    size_t used = strlen(out);
    // A piece is appended only while room remains; snprintf truncates the last piece that does not
    // fit.
    if (used + 1 < limit) snprintf(out + used, limit - used, " %s ", number);
  }
  return out;
}

const char *hud_race_length_text(char *out, size_t size, int32_t time_limit_ticks, int32_t laps) {
  const char *lap_word = laps == 1 ? "lap" : "laps";
  if (time_limit_ticks <= 0) {
    snprintf(out, size, "%d %s", laps, lap_word);
    return out;
  }
  // Ticks are turned into minutes rounded to the nearest whole one; a limit of 150 s gives 2.5 +
  // 0.5, so "3 minutes".
  int minutes = (int)(time_limit_ticks * TICK_LENGTH / 60 + 0.5);
  const char *minute_word = minutes == 1 ? "minute" : "minutes";
  if (laps > 0)
    snprintf(out, size, "%d %s + %d %s", minutes, minute_word, laps, lap_word);
  else
    snprintf(out, size, "%d %s", minutes, minute_word);
  return out;
}

double hud_board_best_lap(const slot_report &r, int32_t *lap_number) {
  // The recorded best lap is preferred. Otherwise the first lap is used once at least one lap is
  // done.
  if (r.best_lap_number > 0 && r.best_lap > 0) {
    *lap_number = r.best_lap_number;
    return r.best_lap;
  }
  if (r.laps >= 1 && r.first_lap > 0) {
    *lap_number = 1;
    return r.first_lap;
  }
  *lap_number = 0;
  return 0;
}

float hud_title_alpha(double seconds) {
  // The caption is fully opaque up to 2 s and fades linearly to 0 at 3 s; at 2.25 s the alpha is
  // 0.75.
  double a = 3 - seconds;
  return (float)(a < 0 ? 0 : a > 1 ? 1 : a);
}

// The rate comes from the longest frame and is truncated; a longest frame of 0.018 s gives 55.
int hud_frame_rate(double max_frame_time) { return max_frame_time > 0 ? (int)(1 / max_frame_time) : 0; }

const char *hud_fps_text(char *out, size_t size, int fps) {
  snprintf(out, size, "FPS - %d", fps);
  return out;
}

const char *hud_time_text(char *out, size_t size, int32_t tick, int32_t start_tick) {
  int32_t ticks = tick - start_tick;
  // The time is clamped to zero before the gate drop, so the clock shows "0:00.0" until the start.
  if (ticks < 0) ticks = 0;
  // Tenths are truncated; 754 tenths print as "1:15.4".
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
  // For example, 83456 ms prints as "1:23.456".
  snprintf(out, size, "%d:%02d.%03d", millis / 60000, (millis / 1000) % 60, millis % 1000);
  return out;
}
