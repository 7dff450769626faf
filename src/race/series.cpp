// Reading series and standings, points and round ranks, starting and
// recording events, and the standings screen.
#include "race/series.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "data/data.h"
#include "data/safe_write.h"
#include "platform/log.h"
#include "race/lineup.h"
#include "race/race_setup.h"
#include "race/results.h"
#include "race/timing.h"
#include "sim/bike.h"
#include "sim/world.h"

// An empty table with no active series or event (-1); series_free_all restores these same values.
series_table_state series_table = {nullptr, 0, 0, -1, -1, 0};

namespace {

// Set by series_load_all; series_start_event uses it to turn an event's track index into a folder
// name.
series_tracks known_tracks = {nullptr, nullptr, 0};

// Below any total a file can reach (1000 events of 32-bit points), so a
// ranked rider is never taken again and the next round starts level.
constexpr int64_t RANKED = INT64_MIN / 4;

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A quoted string (the closing quote ends it) or one word; at most 1023
// characters are kept. False at the end of the data or for an unclosed quote.
bool read_text(data_stream *s, char *out) {
  int c;
  do c = data_getc(s);
  while (is_space(c));
  if (c < 0) return false;
  int n = 0;
  if (c == '"') {
    for (;;) {
      c = data_getc(s);
      if (c < 0) return false;
      if (c == '"') break;
      // Inside quotes, characters past SERIES_TEXT_MAX are read and dropped.
      if (n < SERIES_TEXT_MAX) out[n++] = (char)c;
    }
  } else {
    while (c >= 0 && !is_space(c)) {
      out[n++] = (char)c;
      // An unquoted word stops at SERIES_TEXT_MAX characters. The rest of it stays in the stream
      // and is read as the next text.
      if (n == SERIES_TEXT_MAX) break;
      c = data_getc(s);
    }
  }
  out[n] = 0;
  return true;
}

// Any name other than these two, including unknown words, gives skill 2.
int skill_index(const char *name) {
  if (strcmp(name, "Novice") == 0) return 0;
  if (strcmp(name, "Amateur") == 0) return 1;
  return 2;
}

// Returns the index of the track whose display name matches, or -1 when none matches or the table
// has no names.
int32_t find_track(const series_tracks &t, const char *display) {
  for (int32_t i = 0; i < t.count; i++)
    if (t.display && t.display[i] && strcmp(t.display[i], display) == 0) return i;
  return -1;
}

bool read_ints(data_stream *s, int32_t *v, int count) {
  for (int i = 0; i < count; i++)
    if (data_scanf(s, "%d", &v[i]) != 1) return false;
  return true;
}

// One event; false when it is faulty (the caller drops it and the rest).
bool read_event(data_stream *s, const series_tracks &tracks, series_event *e, const char *data_name, int index) {
  char track[SERIES_TEXT_MAX + 1];
  memset(e, 0, sizeof *e);
  if (!read_text(s, e->name) || !read_text(s, track)) {
    log_printf("series %s: event %d is incomplete\n", data_name, index + 1);
    return false;
  }
  e->track = find_track(tracks, track);
  if (e->track < 0) {
    log_printf("series %s: event %d names unknown track '%s'\n", data_name, index + 1, track);
    return false;
  }
  // After the name and the track come minutes and laps. Then come SERIES_RIDERS_MAX moto points,
  // indexed by finishing position, and SERIES_RIDERS_MAX round points, indexed by round rank.
  if (data_scanf(s, "%d %d", &e->minutes, &e->laps) != 2 || !read_ints(s, e->moto_points, SERIES_RIDERS_MAX) ||
      !read_ints(s, e->round_points, SERIES_RIDERS_MAX)) {
    log_printf("series %s: event %d has bad numbers\n", data_name, index + 1);
    return false;
  }
  // Kept to the menus' ranges so that minutes in ticks can't overflow.
  e->minutes = std::clamp<int32_t>(e->minutes, 0, SERIES_MINUTES_MAX);
  e->laps = std::clamp<int32_t>(e->laps, 0, SERIES_LAPS_MAX);
  // Round ranks stay -1 until series_compute_points fills them in for completed round-closing
  // events.
  for (int r = 0; r < SERIES_RIDERS_MAX; r++) e->round_ranks[r] = -1;
  if (debug_level >= 1) log_printf("  event %s (%s)\n", track, e->name);
  return true;
}

// An event closes a round when its first round-points entry is non-zero.
bool closes_round(const series_event &e) { return e.round_points[0] != 0; }

// Writes one line per completed event, giving each rider's 1-based position: opponents in file
// order, then the player. With nothing completed, the file is empty.
bool write_standings(data_stream *s, void *context) {
  const series *x = (const series *)context;
  for (int32_t e = 0; e < x->completed; e++) {
    for (int32_t r = 0; r <= x->opponents; r++)
      if (data_printf(s, "%d ", (int)x->events[e].positions[r] + 1) < 0) return false;
    if (data_puts(s, "\n") < 0) return false;
  }
  return true;
}

bool save_standings(const series *x) {
  return data_save_safely(x->standings_file, "standings", write_standings, (void *)x);
}

// Doubles the array, starting at 16. The memcpy and the copy of x move each series' event array
// pointer into the table, and series_free_all later releases it.
void table_add(const series &x) {
  series_table_state &t = series_table;
  if (t.count == t.capacity) {
    int32_t cap = t.capacity ? t.capacity * 2 : 16;
    series *grown = new series[cap];
    if (t.count) memcpy(grown, t.items, sizeof(series) * t.count);
    delete[] t.items;
    t.items = grown;
    t.capacity = cap;
  }
  t.items[t.count++] = x;
}

// True when the human's result carries a track-cutting penalty.
bool penalised(int slot) {
  // True when a time penalty remains or the penalty took gates away.
  cut_penalty p = track_cut_penalty(slot);
  return p.penalty > 0 || p.gates_passed != race_timing.bikes[slot].gates_passed;
}

}  // namespace

// The file holds the title, the opponent count, a skill word, the opponents' rider numbers and the
// event count, then the events. Standings are read separately, from "@<name>_standings".
bool series_read(data_stream *s, const char *data_name, const series_tracks &tracks, series *out) {
  memset(out, 0, sizeof *out);
  snprintf(out->data_name, sizeof out->data_name, "%s", data_name);
  snprintf(out->standings_file, sizeof out->standings_file, "@%s_standings", data_name);
  char skill[SERIES_TEXT_MAX + 1];
  int32_t n, count;
  if (!read_text(s, out->title) || data_scanf(s, "%d %1023s", &n, skill) != 2) {
    log_printf("series %s: bad header, skipped\n", data_name);
    return false;
  }
  // The opponents plus the player must fit in the SERIES_RIDERS_MAX positions of an event.
  if (n < 0 || n + 1 > SERIES_RIDERS_MAX) {
    log_printf("series %s: %d opponents, skipped\n", data_name, (int)n);
    return false;
  }
  out->opponents = n;
  out->skill = skill_index(skill);
  if (!read_ints(s, out->numbers, n) || data_scanf(s, "%d", &count) != 1) {
    log_printf("series %s: bad header, skipped\n", data_name);
    return false;
  }
  // Rider numbers select robots as 1000 + n, n in 0..999.
  for (int32_t i = 0; i < n; i++)
    if (out->numbers[i] < 0 || out->numbers[i] > 999) {
      log_printf("series %s: rider number %d, skipped\n", data_name, (int)out->numbers[i]);
      return false;
    }
  if (count < 0 || count > SERIES_EVENTS_MAX) {
    log_printf("series %s: %d events, skipped\n", data_name, (int)count);
    return false;
  }
  if (debug_level >= 1) log_printf("series %s (%s)\n", data_name, out->title);
  // Grown one event at a time: the count in the file reserves nothing.
  int32_t capacity = 0;
  series_event e;
  // Reading stops at the first faulty event; the events before it are kept.
  for (int32_t i = 0; i < count && read_event(s, tracks, &e, data_name, i); i++) {
    if (out->event_count == capacity) {
      capacity = capacity ? capacity * 2 : 16;
      series_event *grown = new series_event[capacity];
      if (out->event_count) memcpy(grown, out->events, sizeof(series_event) * out->event_count);
      delete[] out->events;
      out->events = grown;
    }
    out->events[out->event_count++] = e;
  }
  // A series with no usable event is freed and left out.
  if (out->event_count == 0) {
    log_printf("series %s: no usable event, skipped\n", data_name);
    series_free(out);
    return false;
  }
  return true;
}

void series_free(series *x) {
  delete[] x->events;
  x->events = nullptr;
  x->event_count = x->completed = 0;
}

void series_read_standings(data_stream *s, series *x) {
  // A null stream leaves nothing completed. Each line is one completed event. Reading stops at the
  // first short or out-of-range line, or once event_count lines are read, and any later lines are
  // ignored.
  x->completed = 0;
  char line[8192];
  while (s && x->completed < x->event_count && data_gets(s, line, sizeof line)) {
    series_event &e = x->events[x->completed];
    const char *p = line;
    bool good = true;
    for (int32_t r = 0; r <= x->opponents && good; r++) {
      char *end;
      long v = strtol(p, &end, 10);
      if (end == p) {
        good = false;  // a short line
      } else if (v < 1 || v > x->opponents + 1) {
        log_printf("series %s: standings line %d has position %ld, read up to there\n", x->data_name,
                   (int)x->completed + 1, v);
        good = false;
      } else {
        // Positions are stored 0-based; the file holds them 1-based.
        e.positions[r] = (int32_t)v - 1;
      }
      p = end;
    }
    if (!good) break;
    x->completed++;
  }
  series_compute_points(x);
}

// Adds up moto points event by event, by finishing position. At each round-closing event, riders
// are picked in order of highest sum, and each picked rider's sum becomes RANKED. Ties go to the
// better position in the closing event: with 45 points each, a rider placed 1st there ranks above
// one placed 2nd.
void series_compute_points(series *x) {
  const int32_t riders = x->opponents + 1;
  int64_t running[SERIES_RIDERS_MAX] = {};
  for (int32_t i = 0; i < x->completed && i < x->event_count; i++) {
    series_event &e = x->events[i];
    for (int32_t r = 0; r < riders; r++) running[r] += e.moto_points[e.positions[r]];
    if (!closes_round(e)) continue;
    bool ranked[SERIES_RIDERS_MAX] = {};
    for (int32_t rank = 0; rank < riders; rank++) {
      int32_t best = -1;
      for (int32_t r = 0; r < riders; r++) {
        if (ranked[r]) continue;
        if (best < 0 || running[r] > running[best] ||
            (running[r] == running[best] && e.positions[r] < e.positions[best]))
          best = r;
      }
      ranked[best] = true;
      e.round_ranks[best] = rank;
      running[best] = RANKED;
    }
  }
}

void series_free_all() {
  for (int32_t i = 0; i < series_table.count; i++) series_free(&series_table.items[i]);
  delete[] series_table.items;
  series_table = {nullptr, 0, 0, -1, -1, 0};
}

// The int argument is unused. Every data entry ending ".series", up to 200 characters long, is
// read from "@" plus its name, along with its standings file if there is one, and added to the
// table. Faulty files are skipped, and the chooser returns to page 0.
void series_load_all(int, const series_tracks &tracks) {
  series_free_all();
  known_tracks = tracks;
  const char *const *names = data_list();
  for (int i = 0; names && names[i]; i++) {
    const char *name = names[i];
    size_t len = strlen(name);
    if (len < 7 || strcmp(name + len - 7, ".series") != 0 || len > 200) continue;
    std::string data_name = std::string("@") + name;
    data_stream *s = data_open(data_name.c_str(), "rb");
    if (!s) continue;
    series x;
    bool ok = series_read(s, name, tracks, &x);
    data_close(s);
    if (!ok) continue;
    data_stream *st = data_open(x.standings_file, "rb");
    series_read_standings(st, &x);
    if (st) data_close(st);
    table_add(x);
  }
  series_table.chooser_page = 0;
}

int32_t series_find(const char *data_name) {
  for (int32_t i = 0; data_name && i < series_table.count; i++)
    if (strcmp(series_table.items[i].data_name, data_name) == 0) return i;
  return -1;
}

// Fewer than 15 opponents take every second gate from 6; with 3 opponents that is 6, 8, 10, 12.
// Larger fields fill from the centre out using the table minus one (10, 9, 11, 8, ...), and from
// the 21st pick on, gates 20 and up in order.
int32_t series_gate_picks(int32_t opponents, int32_t *gates) {
  static const int32_t centre_out[SERIES_RIDERS_MAX] = {11, 10, 12, 9,  13, 8,  14, 7,  15, 6,  16, 5,  17, 4,
                                                        18, 3,  19, 2,  20, 1,  21, 22, 23, 24, 25, 26, 27, 28,
                                                        29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
  const int32_t picks = std::clamp<int32_t>(opponents + 1, 0, SERIES_RIDERS_MAX);
  for (int32_t j = 0; j < picks; j++) gates[j] = opponents < 15 ? 6 + 2 * j : centre_out[j] - 1;
  return picks;
}

int32_t series_pick_order(const series &x, int32_t *riders) {
  const int32_t count = x.opponents + 1;
  for (int32_t r = 0; r < count; r++) riders[r] = r;  // opponents in file order, then the player
  if (x.completed > 0 && x.completed <= x.event_count) {
    // These are the positions of the last completed event; before the first event, file order
    // stands.
    const int32_t *pos = x.events[x.completed - 1].positions;
    // Last place picks first; equal positions keep opponents before the player.
    std::stable_sort(riders, riders + count, [pos](int32_t a, int32_t b) { return pos[a] > pos[b]; });
  }
  return count;
}

// The rider of pick j stands at gate j: the player as LINEUP_HUMAN, an opponent as
// LINEUP_ROBOT_NUMBER plus its rider number. All other gates stay empty.
void series_lineup(const series &x, int32_t *lineup) {
  int32_t gates[SERIES_RIDERS_MAX], riders[SERIES_RIDERS_MAX];
  for (int g = 0; g < LINEUP_GATES; g++) lineup[g] = LINEUP_EMPTY;
  int32_t picks = series_gate_picks(x.opponents, gates);
  series_pick_order(x, riders);
  for (int32_t j = 0; j < picks; j++)
    lineup[gates[j]] = riders[j] == x.opponents ? LINEUP_HUMAN : LINEUP_ROBOT_NUMBER + x.numbers[riders[j]];
}

bool series_start_event(int32_t i, bool practice) {
  if (i < 0 || i >= series_table.count) return false;
  // An event still active (this series' own included) is recorded first, as
  // the set-up would, so that the next event is chosen after it.
  series_record();
  const series &x = series_table.items[i];
  // A series whose events are all completed starts nothing.
  if (x.completed >= x.event_count) return false;
  const series_event &e = x.events[x.completed];
  if (e.track < 0 || e.track >= known_tracks.count || !known_tracks.folders) return false;
  int32_t lineup[LINEUP_GATES];
  series_lineup(x, lineup);
  // Minutes become ticks for the time limit. Demo recording follows the record setting, and no
  // server riders or gate drop are passed.
  race_setup_args a = {lineup, false, settings.record.selected == 1, (int32_t)(e.minutes * 60 / TICK_LENGTH),
                       e.laps, x.skill, known_tracks.folders[e.track], nullptr, false, 0};
  // The set-up records the event active until now; this one becomes active
  // only once its race stands ready.
  if (!race_setup(a)) return false;
  // A practice run is never made active, so series_record never counts it.
  if (!practice) {
    series_table.active_series = i;
    series_table.active_event = x.completed;
  }
  return true;
}

void series_record() {
  const int32_t i = series_table.active_series, ev = series_table.active_event;
  // Cleared first, so each active event is recorded at most once.
  series_table.active_series = series_table.active_event = -1;
  if (i < 0 || i >= series_table.count) return;
  series &x = series_table.items[i];
  // Nothing is recorded if the series was reset, or the event already recorded, since the event
  // started.
  if (x.completed != ev || ev >= x.event_count) return;
  series_event &e = x.events[ev];
  const int32_t n = x.opponents;
  // Every rider starts in last place, n. Anyone not matched below keeps it, so several riders can
  // share it.
  for (int32_t r = 0; r <= n; r++) e.positions[r] = n;

  const bool final = race_timing.results_final;
  int32_t slots[2 * SERIES_RIDERS_MAX], count = 0;
  // Final results use the penalised order in race_results; otherwise the live standings of the
  // unfinished race are used.
  if (final)
    for (int32_t k = 0; k < race_results.count; k++) slots[count++] = race_results.rows[k].slot;
  else
    for (int32_t k = 0; k < race_timing.standings_count; k++) slots[count++] = race_timing.standings[k].slot;

  bool used[SERIES_RIDERS_MAX] = {}, player_placed = false;
  int32_t next = 0;
  for (int32_t k = 0; k < count; k++) {
    const int slot = slots[k];
    const bike *b = bike_slot_bike(slot);
    if (!b) continue;
    const int kind = bike_slot_kind(slot);
    if (kind == BIKE_LOCAL) {
      // When taken from the live standings, a finished player with a track-cutting penalty is not
      // placed and keeps last place.
      if (player_placed || (!final && rider_finished(slot) && penalised(slot))) continue;
      e.positions[n] = next++;
      player_placed = true;
    } else if (kind == BIKE_ROBOT) {
      // A robot is matched to the first unused opponent whose number, printed as text, equals the
      // bike's rider number.
      for (int32_t r = 0; r < n; r++) {
        char text[16];
        snprintf(text, sizeof text, "%d", (int)x.numbers[r]);
        if (used[r] || strcmp(text, b->rider_number) != 0) continue;
        e.positions[r] = next++;
        used[r] = true;
        break;
      }
    }
  }
  // The event now counts as completed; ranks are recomputed and the standings file is rewritten.
  x.completed++;
  series_compute_points(&x);
  save_standings(&x);
}

void series_reset(int32_t i) {
  if (i < 0 || i >= series_table.count) return;
  series &x = series_table.items[i];
  x.completed = 0;
  // A reset series can no longer record its active event.
  if (series_table.active_series == i) series_table.active_series = series_table.active_event = -1;
  series_compute_points(&x);
  // Empty, so that the next start doesn't read the old results back.
  save_standings(&x);
}

int32_t series_chooser_titles(int32_t page, const char *titles[SERIES_PAGE_SIZE]) {
  int32_t n = 0;
  // The 64-bit index keeps page * SERIES_PAGE_SIZE from overflowing; a negative page lists
  // nothing.
  for (int64_t i = (int64_t)page * SERIES_PAGE_SIZE; page >= 0 && i < series_table.count && n < SERIES_PAGE_SIZE; i++)
    titles[n++] = series_table.items[i].title;
  return n;
}

const char *series_active_event_name() {
  const int32_t i = series_table.active_series, ev = series_table.active_event;
  // nullptr when no series or event is active.
  if (i < 0 || i >= series_table.count || ev < 0 || ev >= series_table.items[i].event_count) return nullptr;
  return series_table.items[i].events[ev].name;
}

void series_standings_screen(const series &x, int32_t page, series_screen *out) {
  memset(out, 0, sizeof *out);
  if (x.completed < x.event_count)
    snprintf(out->title, sizeof out->title, "Next Event: %.900s", x.events[x.completed].name);
  else
    snprintf(out->title, sizeof out->title, "%.900s Final Standings", x.title);

  // Rounds: the motos since the last round-closing event, up to the next one.
  int32_t first_moto[SERIES_EVENTS_MAX], closing[SERIES_EVENTS_MAX], rounds = 0;
  // A round runs from the event after the previous closing event up to its own closing event.
  // Events after the last closing event belong to no round.
  for (int32_t e = 0, start = 0; e < x.event_count; e++)
    if (closes_round(x.events[e])) {
      first_moto[rounds] = start;
      closing[rounds++] = e;
      start = e + 1;
    }
  out->round_count = rounds;
  const int32_t riders = x.opponents + 1;
  int64_t total[SERIES_RIDERS_MAX] = {};
  int32_t latest_rank[SERIES_RIDERS_MAX];
  for (int32_t r = 0; r < riders; r++) latest_rank[r] = r;  // before any round, file order
  // Only rounds whose closing event is completed add points: each rider gets round_points at their
  // rank, with -1 clamped to 0. latest_rank ends as the rider's rank in the last such round.
  for (int32_t k = 0; k < rounds && closing[k] < x.completed; k++) {
    const series_event &c = x.events[closing[k]];
    for (int32_t r = 0; r < riders; r++) {
      int32_t rank = std::clamp<int32_t>(c.round_ranks[r], 0, SERIES_RIDERS_MAX - 1);
      total[r] += c.round_points[rank];
      latest_rank[r] = rank;
    }
  }

  int32_t order[SERIES_RIDERS_MAX];
  for (int32_t r = 0; r < riders; r++) order[r] = r;
  // Higher total first; ties go to the better latest rank, and before any round to file order.
  std::stable_sort(order, order + riders, [&](int32_t a, int32_t b) {
    if (total[a] != total[b]) return total[a] > total[b];
    return latest_rank[a] < latest_rank[b];
  });

  // A negative page acts as page 0.
  const int32_t first = std::max<int32_t>(page, 0) * SERIES_ROUNDS_PER_PAGE;
  out->page_rounds = std::clamp<int32_t>(rounds - first, 0, SERIES_ROUNDS_PER_PAGE);
  for (int32_t c = 0; c < out->page_rounds; c++) snprintf(out->headers[c], sizeof out->headers[c], "Rd %d", (int)(first + c + 1));
  out->rows = riders;
  for (int32_t i = 0; i < riders; i++) {
    const int32_t r = order[i];
    series_screen_row &row = out->row[i];
    row.player = r == x.opponents;
    if (row.player)
      snprintf(row.number, sizeof row.number, "%.15s", settings.number.text);
    else
      snprintf(row.number, sizeof row.number, "%d", (int)x.numbers[r]);
    snprintf(row.total, sizeof row.total, "%lld", (long long)total[r]);
    for (int32_t c = 0; c < out->page_rounds; c++) {
      const int32_t k = first + c;
      std::string motos;
      // Motos are listed only up to the last completed event.
      const int32_t done_to = std::min(closing[k] + 1, x.completed);
      for (int32_t e = first_moto[k]; e < done_to; e++) {
        if (!motos.empty()) motos += "-";
        motos += std::to_string(x.events[e].positions[r] + 1);
      }
      char *cell = row.cells[c];
      // A completed round shows its points and the moto places, such as "25 (2-1-3)". A round
      // under way shows "- (2-1-)", with a trailing dash. A round not yet begun stays empty from
      // the memset.
      if (closing[k] < x.completed) {
        int32_t rank = std::clamp<int32_t>(x.events[closing[k]].round_ranks[r], 0, SERIES_RIDERS_MAX - 1);
        snprintf(cell, sizeof row.cells[c], "%d (%.40s)", (int)x.events[closing[k]].round_points[rank], motos.c_str());
      } else if (!motos.empty()) {
        snprintf(cell, sizeof row.cells[c], "- (%.40s-)", motos.c_str());
      }
    }
  }
}
