/*
 * Builds and writes the default points series. series_text gathers up to three roster riders for
 * each personality from PERSONALITY_VASK to PERSONALITY_BROM, then appends one event per course
 * design, each with its lap count and two 40-place points tables. series_generate writes that text
 * under root as KIT_SERIES_FILE.
 */
#include "series_gen.h"

#include <algorithm>
#include <cstdio>

#include "data/data.h"
#include "datakit.h"
#include "robot/roster.h"

const char KIT_SERIES_FILE[] = "korvath_cup.series";

namespace {

constexpr int RIDERS_PER_PERSONALITY = 3;

// Points for places 1..40: moto points 25, 22, 20, 18, 16, ... 1, 0.
std::string moto_points() {
  std::string s;
  static const int top[] = {25, 22, 20, 18};
  for (int p = 0; p < 40; p++) {
    // Places past the fourth count down from 16, one per place, and never go below zero: p = 4
    // gives 16, and p = 20 onward gives 0. Ten values go on each line.
    int v = p < 4 ? top[p] : std::max(0, 16 - (p - 4));
    s += std::to_string(v) + (p % 10 == 9 ? "\n" : " ");
  }
  return s;
}

// Round points 50, 45, 40, ... down to 0; all zero for a moto that closes no round.
std::string round_points(bool closes) {
  std::string s;
  for (int p = 0; p < 40; p++) {
    // p = 3 gives 35, and p = 10 onward gives 0.
    int v = closes ? std::max(0, 50 - 5 * p) : 0;
    s += std::to_string(v) + (p % 10 == 9 ? "\n" : " ");
  }
  return s;
}

}  // namespace

std::string series_text() {
  std::string numbers;
  int found = 0;
  for (int personality = PERSONALITY_VASK; personality <= PERSONALITY_BROM; personality++) {
    int taken = 0;
    // The scan stops after three matches, or sooner if the roster holds fewer riders of this
    // personality, so found can be under nine.
    for (int i = 0; i < robot_roster_count() && taken < RIDERS_PER_PERSONALITY; i++) {
      const robot_rider *r = robot_roster_at(i);
      if (!r || r->personality != personality) continue;
      // found doubles as the "not first" flag, so numbers are joined by single spaces with none
      // leading.
      if (found) numbers += ' ';
      numbers += std::to_string(r->number);
      taken++;
      found++;
    }
  }
  // One event per track, each a one-moto round, the kit's tracks in order.
  const int events = course_design_count();
  std::string s = "\"Korvath Cup\"\n" + std::to_string(found) + " Amateur\n" + numbers + "\n" + std::to_string(events) + "\n";
  for (int i = 0; i < events; i++) {
    const course_design *d = course_design_at(i);
    // A course with fewer than 20 start positions gets 4 laps; any other gets 3.
    const int laps = d->start_positions < 20 ? 4 : 3;  // the short practice loop runs a lap more
    s += std::string("\"") + d->title + "\" \"" + d->title + "\"\n";
    s += "0 " + std::to_string(laps) + "\n";
    s += moto_points() + round_points(true);
  }
  return s;
}

bool series_generate(const std::string &root) {
  std::string path = root + KIT_SERIES_FILE, text = series_text();
  data_stream *s = data_open(path.c_str(), "wb");
  if (!s) return false;
  // Success needs every byte written and a zero flush result. The stream is closed either way.
  bool ok = data_write(s, text.data(), (int)text.size()) == (int)text.size() && data_flush(s) == 0;
  data_close(s);
  if (!ok) fprintf(stderr, "kv_datakit: can't write %s\n", path.c_str());
  return ok;
}
