/*
 * Loads, runs and saves the track's flaggers, all kept in the single track_flaggers record.
 * read_starter reads one sequence in order: the start flagger, then the lap board, then any number
 * of flaggers. It places each of these as a billboard through billboard_add, loads the other
 * pictures, and stops at the first piece that does not parse. On each tick update_start_flagger
 * turns the race cue and the time into the starter's position and picture, switching pictures
 * through flagger_show. flaggers_write checks the whole content with flaggers_file_valid before
 * opening the file, then writes the same sequence; flaggers_clear frees the flaggers but keeps the
 * values set by flaggers_race_set.
 */
#include "track/flaggers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/game_clock.h"
#include "data/data.h"
#include "data/safe_write.h"
#include "platform/log.h"
#include "track/timing_gates.h"
#include "track/billboards.h"
#include "track/heightfield.h"
#include "base/alloc.h"

// travel_time 1 keeps the division in update_starter defined when no starter was read. 1000000
// laps stands for races run by time.
static flagger_state empty_state() {
  flagger_state f = {};
  f.starter.billboard = -1;
  f.starter.travel_time = 1;
  f.board.billboard = -1;
  f.cue_seconds = 5;
  f.race_laps = 1000000;
  f.halfway_lap = 1000000;
  return f;
}

flagger_state track_flaggers = empty_state();

static bool all_finite(const float *v, int n) {
  for (int k = 0; k < n; k++)
    if (!std::isfinite(v[k])) return false;
  return true;
}

// A picture name; one that could lead outside the data loses its picture.
static bool read_name(data_stream *s, char name[BILLBOARD_SPEC_SIZE]) {
  char raw[1024];
  if (data_scanf(s, " %1023s ", raw) != 1) return false;
  // The raw name goes through billboard_spec_from_file, so a refused picture becomes an empty name
  // that loads no texture.
  billboard_spec_from_file(raw, name);
  return true;
}

// Keeps gate indices within -1 .. gate_count - 1. With 3 gates, 7 becomes 2 and -5 becomes -1.
static int32_t clamp_gate(int g) {
  if (g < -1) return -1;
  if (g >= race_course.gate_count) return race_course.gate_count - 1;  // -1 without gates
  return g;
}

static void read_starter(data_stream *s, flagger_state &f) {
  float v[9];
  if (data_scanf(s, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                 &v[7], &v[8]) != 9)
    return;
  // Only the first eight values must be finite. A non-finite or non-positive travel time falls
  // back to 1 below instead of ending the read.
  if (!all_finite(v, 8)) {
    log_printf("Bad number in the start flagger's line\n");
    return;
  }
  start_flagger &a = f.starter;
  for (int k = 0; k < 3; k++) a.start[k] = v[k], a.end[k] = v[3 + k];
  a.size = v[6];
  a.aspect = v[7];
  a.travel_time = std::isfinite(v[8]) && v[8] > 0 ? v[8] : 1;
  char name[BILLBOARD_SPEC_SIZE];
  for (int k = 0; k < START_FLAGGER_PICTURES; k++) {
    if (!read_name(s, name)) return;
    if (k == 0) {
      a.billboard = billboard_add(a.start[0], a.start[1], a.start[2], a.size, a.aspect, name);
      // Picture 0 is the texture the billboard was created with, matching the starter's initial
      // picture index 0, so no switch is needed at first.
      a.pictures[0] = a.billboard >= 0 ? billboards.items[a.billboard].texture : 0;
    } else {
      a.pictures[k] = track_texture_load(name);
    }
  }

  float b[5];
  if (data_scanf(s, " [ %f %f %f ] %f %f ", &b[0], &b[1], &b[2], &b[3], &b[4]) != 5) return;
  if (!all_finite(b, 5)) {
    log_printf("Bad number in the lap board's line\n");
    return;
  }
  for (int k = 0; k < LAP_BOARD_PICTURES; k++) {
    if (!read_name(s, name)) return;
    if (k == 0) {
      f.board.billboard = billboard_add(b[0], b[1], b[2], b[3], b[4], name);
      f.board.pictures[0] = f.board.billboard >= 0 ? billboards.items[f.board.billboard].texture : 0;
    } else {
      f.board.pictures[k] = track_texture_load(name);
    }
  }

  for (;;) {
    float p[5];
    int g[4];
    char normal[BILLBOARD_SPEC_SIZE], alert[BILLBOARD_SPEC_SIZE];
    // A match short of nine fields ends the reading, keeping the flaggers already read.
    if (data_scanf(s, " [ %f %f %f ] %f %f %d %d %d %d", &p[0], &p[1], &p[2], &p[3], &p[4], &g[0], &g[1], &g[2],
                   &g[3]) != 9)
      return;
    if (!read_name(s, normal) || !read_name(s, alert)) return;
    // Both names are consumed before the number check, so a skipped line does not shift the
    // parsing of the next one.
    if (!all_finite(p, 5)) {
      log_printf("Skipping a flagger with a bad number\n");
      continue;
    }
    flagger fl = {};
    // The numbers were checked as finite, so billboard_add cannot return -1 and the lookup below
    // stays in range.
    fl.billboard = billboard_add(p[0], p[1], p[2], p[3], p[4], normal);
    fl.normal = billboards.items[fl.billboard].texture;
    fl.alert = track_texture_load(alert);
    for (int k = 0; k < FLAGGER_GATES; k++) fl.gates[k] = clamp_gate(g[k]);
    grow_array((void **)&f.items, &f.capacity, f.count, sizeof(flagger));
    f.items[f.count++] = fl;
  }
}

void flaggers_read(data_stream *s) { read_starter(s, track_flaggers); }

void flaggers_race_set(float cue_seconds, int32_t race_laps, int32_t halfway_lap) {
  // A non-finite cue falls back to the default of 5 seconds; the lap figures are stored unchecked.
  track_flaggers.cue_seconds = std::isfinite(cue_seconds) ? cue_seconds : 5;
  track_flaggers.race_laps = race_laps;
  track_flaggers.halfway_lap = halfway_lap;
}

void flagger_show(int32_t index, texture_handle picture, int32_t tick) {
  if (index < 0 || index >= billboards.count) return;
  billboard &b = billboards.items[index];
  // Returning early avoids a texture switch when the picture is already on the billboard.
  if (b.texture == picture) return;
  track_texture_switch(b.texture, picture, tick);
  b.texture = picture;
}

// The starter walks from time s + 1 to s + 1 + travel_time, where s is the cue rounded down. With
// cue 5.3 and travel time 2, it shows picture 0 before 5.1 s, 1 before 5.4, 2 before 6, 3 while
// walking until 8, then 4. At t = 7, f is 0.5, halfway between start and end.
static void update_starter(start_flagger &a, float cue, double t, int32_t tick) {
  if (a.billboard < 0 || a.billboard >= billboards.count) return;
  double s = std::floor(cue);
  double f = (t - (s + 1)) / a.travel_time;
  f = f < 0 ? 0 : f > 1 ? 1 : f;
  billboard &b = billboards.items[a.billboard];
  b.x = (float)(a.start[0] + (a.end[0] - a.start[0]) * f);
  b.z = (float)(a.start[2] + (a.end[2] - a.start[2]) * f);
  b.y_offset = (float)(a.start[1] + (a.end[1] - a.start[1]) * f);
  // The ground is sampled again at each new x, z so the picture stays y_offset above the terrain.
  b.y = height_at(b.x, b.z) + b.y_offset;
  int32_t p = t < s + 0.1 ? 0 : t < s + 0.4 ? 1 : t < s + 1 ? 2 : t < s + 1 + a.travel_time ? 3 : 4;
  if (p != a.picture) {
    a.picture = p;
    flagger_show(a.billboard, a.pictures[p], tick);
  }
}

void update_start_flagger(int32_t tick) {
  if (race_course.gate_count <= 0) return;
  // tick times TICK_LENGTH gives the race time in seconds.
  update_starter(track_flaggers.starter, track_flaggers.cue_seconds, tick * TICK_LENGTH, tick);
}

static bool names_writable(const char *const *names, int n) {
  for (int k = 0; k < n; k++)
    if (!object_name_writable(names[k])) return false;
  return true;
}

static bool flaggers_file_valid(const flaggers_file *f) {
  // The file is one sequence, so a board needs a starter and flaggers need a board; otherwise the
  // reader would take one part for another.
  if (!f || f->count < 0 || (f->count > 0 && !f->flaggers)) return false;
  if ((f->board && !f->starter) || (f->count > 0 && !f->board)) return false;
  if (const start_flagger_record *a = f->starter) {
    float v[9] = {a->start[0], a->start[1], a->start[2], a->end[0], a->end[1], a->end[2], a->size, a->aspect,
                  a->travel_time};
    // Unlike the reader, the writer refuses a travel time that is not positive rather than
    // replacing it.
    if (!all_finite(v, 9) || !(a->travel_time > 0) || !names_writable(a->pictures, START_FLAGGER_PICTURES))
      return false;
  }
  if (const lap_board_record *b = f->board) {
    float v[5] = {b->position[0], b->position[1], b->position[2], b->size, b->aspect};
    if (!all_finite(v, 5) || !names_writable(b->pictures, LAP_BOARD_PICTURES)) return false;
  }
  for (int32_t i = 0; i < f->count; i++) {
    const flagger_record &r = f->flaggers[i];
    float v[5] = {r.position[0], r.position[1], r.position[2], r.size, r.aspect};
    const char *names[2] = {r.normal, r.alert};
    if (!all_finite(v, 5) || !names_writable(names, 2)) return false;
  }
  return true;
}

bool flaggers_write(const char *name, const flaggers_file *f) {
  // Validation runs before data_save_begin, so invalid content never creates the file.
  if (!flaggers_file_valid(f)) return false;
  data_stream *s = data_save_begin(name);
  if (!s) return false;
  bool ok = true;
  if (const start_flagger_record *a = f->starter) {
    ok = ok && data_printf(s, "[%f %f %f] [%f %f %f] %f %f %f\n", a->start[0], a->start[1], a->start[2],
                           a->end[0], a->end[1], a->end[2], a->size, a->aspect, a->travel_time) >= 0;
    for (int k = 0; k < START_FLAGGER_PICTURES; k++)
      ok = ok && data_printf(s, k + 1 < START_FLAGGER_PICTURES ? "%s " : "%s\n", a->pictures[k]) >= 0;
  }
  if (const lap_board_record *b = f->board) {
    ok = ok && data_printf(s, "[%f %f %f] %f %f", b->position[0], b->position[1], b->position[2], b->size,
                           b->aspect) >= 0;
    for (int k = 0; k < LAP_BOARD_PICTURES; k++) ok = ok && data_printf(s, " %s", b->pictures[k]) >= 0;
    ok = ok && data_printf(s, "\n") >= 0;
  }
  for (int32_t i = 0; i < f->count; i++) {
    const flagger_record &r = f->flaggers[i];
    ok = ok && data_printf(s, "[%f %f %f] %f %f %d %d %d %d %s %s\n", r.position[0], r.position[1], r.position[2],
                           r.size, r.aspect, r.gates[0], r.gates[1], r.gates[2], r.gates[3], r.normal, r.alert) >= 0;
  }
  // The flush result joins ok, so a late write failure also makes the save fail.
  ok = ok && data_flush(s) == 0;
  return data_save_finish(s, ok) == 0;
}

void flaggers_clear() {
  free(track_flaggers.items);
  flagger_state f = empty_state();
  // The race values survive a clear, so a race set-up made earlier still holds for the next track.
  f.cue_seconds = track_flaggers.cue_seconds;
  f.race_laps = track_flaggers.race_laps;
  f.halfway_lap = track_flaggers.halfway_lap;
  track_flaggers = f;
}
