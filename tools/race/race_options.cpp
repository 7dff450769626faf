/*
 * Parses korvath-race's command line into a race_tool_options through a table of option rows, each
 * naming a handler that checks its value and writes one field or flag. race_options_parse looks
 * each argument up in the table and hands the handler the following argument when the row takes a
 * value. It skips that argument only when the handler reports it applied it. Handlers share the
 * checks of to_long and to_double, which accept a whole string within a closed range. After the
 * loop it rejects series runs mixed with field options, and race_options_lineup turns the parsed
 * options into the per-gate lineup.
 */
#include "race_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/version.h"

// Accepts only a whole base-10 number from lo to hi inclusive. Null or empty text, trailing
// characters ("25x"), out-of-range values and overflow reported through errno all fail, and *out
// is written only on success.
static bool to_long(const char *s, long long lo, long long hi, long long *out) {
  if (!s || !*s) return false;
  char *end;
  errno = 0;
  long long v = strtoll(s, &end, 10);
  if (*end || errno || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// The same for a decimal, without the errno check. The negated range test also rejects NaN, so
// "nan" fails, and strtod's overflow to infinity lies outside every finite range passed here.
static bool to_double(const char *s, double lo, double hi, double *out) {
  if (!s || !*s) return false;
  char *end;
  double v = strtod(s, &end);
  if (*end || !(v >= lo && v <= hi)) return false;
  *out = v;
  return true;
}

// Tries the fixed names first, then a roster number 20..99 added to LINEUP_ROBOT_NUMBER. So "42"
// gives LINEUP_ROBOT_NUMBER + 42, while "19" or "robots" fails.
static bool parse_gate(const char *item, int32_t *out) {
  static const struct {
    const char *name;
    int32_t value;
  } names[] = {{"empty", LINEUP_EMPTY}, {"human", LINEUP_HUMAN}, {"robot", LINEUP_ROBOT},
               {"2t", LINEUP_ROBOT_2T}, {"4t", LINEUP_ROBOT_4T}};
  for (const auto &n : names)
    if (strcmp(item, n.name) == 0) {
      *out = n.value;
      return true;
    }
  long long number;
  if (!to_long(item, 20, 99, &number)) return false;
  *out = LINEUP_ROBOT_NUMBER + (int32_t)number;
  return true;
}

// strtok_r writes into its text, so the list is first copied into a local buffer, and text of 1024
// characters or more fails. Consecutive commas yield no empty item, so "robot,,human" fills two
// gates. The list fails on an unknown item, on more than LINEUP_GATES items, or on no item at all.
// Gates after the last item keep what they held.
static bool parse_lineup(const char *text, int32_t *lineup) {
  char buf[1024];
  if (strlen(text) >= sizeof buf) return false;
  strcpy(buf, text);
  int gate = 0;
  for (char *save = nullptr, *item = strtok_r(buf, ",", &save); item; item = strtok_r(nullptr, ",", &save)) {
    if (gate >= LINEUP_GATES || !parse_gate(item, &lineup[gate])) return false;
    gate++;
  }
  return gate > 0;
}

// Handlers receive the options as an untyped target through option_row; this casts it back.
static race_tool_options *ro(void *t) { return (race_tool_options *)t; }

static int whole(const char *v, long long lo, long long hi, long long *n) {
  return to_long(v, lo, hi, n) ? OPTION_APPLIED : OPTION_BAD_VALUE;
}

// Declared ahead because ROWS names it, while its body needs RACE_OPTIONS, which is built from
// ROWS.
static int opt_help(void *, const char *);
static int opt_version(void *, const char *) {
  printf("korvath-race %s\n", KV_VERSION);
  // Any status of zero or more ends race_options_parse with that status. Here 1 means stop with
  // nothing run, which main turns into exit status 0.
  return 1;
}
static int opt_track(void *t, const char *v) {
  if (!v || !*v) return OPTION_BAD_VALUE;
  ro(t)->track = v;
  return OPTION_APPLIED;
}
static int opt_robots(void *t, const char *v) {
  long long n;
  // Set before the value is checked, since a bad value ends parsing with status 2 anyway. Only
  // --robots, --lineup, --laps, --minutes and --skill set field_given: the options a series event
  // sets itself.
  ro(t)->field_given = true;
  if (whole(v, 0, LINEUP_GATES, &n) == OPTION_BAD_VALUE) return OPTION_BAD_VALUE;
  ro(t)->robots = (int)n;
  return OPTION_APPLIED;
}
static int opt_lineup(void *t, const char *v) {
  ro(t)->field_given = true;
  if (!v || !parse_lineup(v, ro(t)->lineup)) return OPTION_BAD_VALUE;
  ro(t)->lineup_given = true;
  return OPTION_APPLIED;
}
static int opt_script(void *t, const char *v) {
  if (!v || !*v) return OPTION_BAD_VALUE;
  ro(t)->human = HUMAN_SCRIPT, ro(t)->script = v;
  return OPTION_APPLIED;
}
static int opt_test_rider(void *t, const char *v) {
  double d;
  // The value is optional, and the human is the test rider either way. A missing value, a
  // non-number or one outside 0..200 is left unread (OPTION_VALUE_UNUSED) for the loop to parse as
  // the next option. So "--test-rider --laps 2" keeps the default speed and sets the laps, while
  // "--test-rider 300" then fails on the unknown option '300'.
  ro(t)->human = HUMAN_TEST_RIDER;
  if (!v || !to_double(v, 0, 200, &d)) return OPTION_VALUE_UNUSED;
  ro(t)->rider_speed = d;
  return OPTION_APPLIED;
}
static int opt_laps(void *t, const char *v) {
  long long n;
  ro(t)->field_given = true;
  if (whole(v, 1, 1000000, &n) == OPTION_BAD_VALUE) return OPTION_BAD_VALUE;
  ro(t)->laps = (int32_t)n;
  return OPTION_APPLIED;
}
static int opt_minutes(void *t, const char *v) {
  double d;
  ro(t)->field_given = true;
  // to_double rejects a null value, so --minutes as the last argument is a bad value.
  if (!to_double(v, 0, 1000, &d)) return OPTION_BAD_VALUE;
  ro(t)->minutes = d;
  return OPTION_APPLIED;
}
static int opt_skill(void *t, const char *v) {
  long long n;
  ro(t)->field_given = true;
  if (whole(v, 0, 2, &n) == OPTION_BAD_VALUE) return OPTION_BAD_VALUE;
  ro(t)->skill = (int32_t)n;
  return OPTION_APPLIED;
}
static int opt_seed(void *t, const char *v) {
  long long n;
  // The full unsigned 32-bit range, stored as uint32_t.
  if (whole(v, 0, 0xffffffffLL, &n) == OPTION_BAD_VALUE) return OPTION_BAD_VALUE;
  ro(t)->has_seed = true, ro(t)->seed = (uint32_t)n;
  return OPTION_APPLIED;
}
// Flags get a null value; the comma operator sets the field and yields OPTION_APPLIED.
static int opt_record(void *t, const char *) { return ro(t)->record = true, OPTION_APPLIED; }
static int opt_ticks(void *t, const char *v) {
  long long n;
  if (whole(v, 1, 1LL << 40, &n) == OPTION_BAD_VALUE) return OPTION_BAD_VALUE;
  ro(t)->tick_limit = n;
  return OPTION_APPLIED;
}
static int opt_debug(void *t, const char *) { return ro(t)->debug = 1, OPTION_APPLIED; }
static int opt_soak(void *t, const char *) { return ro(t)->soak = true, OPTION_APPLIED; }
static int opt_trace(void *t, const char *v) {
  long long n;
  // A slot index below LINEUP_GATES, so 0 is the first slot.
  if (whole(v, 0, LINEUP_GATES - 1, &n) == OPTION_BAD_VALUE) return OPTION_BAD_VALUE;
  ro(t)->trace_slot = (int)n;
  return OPTION_APPLIED;
}
static int opt_trace_ticks(void *t, const char *v) {
  long long n;
  if (whole(v, 1, 1LL << 20, &n) == OPTION_BAD_VALUE) return OPTION_BAD_VALUE;
  ro(t)->trace_ticks = (int)n;
  return OPTION_APPLIED;
}
static int opt_crashes(void *t, const char *) { return ro(t)->print_crashes = true, OPTION_APPLIED; }
static int opt_learn(void *t, const char *) { return ro(t)->learn = true, OPTION_APPLIED; }
static int opt_no_learning(void *t, const char *) { return ro(t)->no_learning = true, OPTION_APPLIED; }
static int opt_races(void *t, const char *v) {
  long long n;
  if (whole(v, 1, 100000, &n) == OPTION_BAD_VALUE) return OPTION_BAD_VALUE;
  ro(t)->races = (int)n;
  return OPTION_APPLIED;
}
static int opt_list_series(void *t, const char *) { return ro(t)->list_series = true, OPTION_APPLIED; }
static int opt_series(void *t, const char *v) {
  if (!v || !*v) return OPTION_BAD_VALUE;
  ro(t)->series = v;
  return OPTION_APPLIED;
}
static int opt_events(void *t, const char *v) {
  long long n;
  if (whole(v, 1, 100000, &n) == OPTION_BAD_VALUE) return OPTION_BAD_VALUE;
  ro(t)->events = (int)n;
  return OPTION_APPLIED;
}
static int opt_practice_event(void *t, const char *) { return ro(t)->practice_event = true, OPTION_APPLIED; }
static int opt_reset_series(void *t, const char *) { return ro(t)->reset_series = true, OPTION_APPLIED; }

// The limit counts a terminator, as for a fixed-size field: a value must be shorter than it. So
// --number takes at most 3 characters and --name at most 63. Empty text passes here; of its
// callers, only --connect rejects it first.
static int text_value(const char *v, size_t limit, std::string *out) {
  if (!v || strlen(v) >= limit) return OPTION_BAD_VALUE;
  *out = v;
  return OPTION_APPLIED;
}
static int opt_connect(void *t, const char *v) {
  if (!v || !*v) return OPTION_BAD_VALUE;
  return text_value(v, 256, &ro(t)->connect);
}
static int opt_bot_rider(void *t, const char *v) {
  long long n;
  if (whole(v, 20, 99, &n) == OPTION_BAD_VALUE) return OPTION_BAD_VALUE;
  ro(t)->bot_rider = (int32_t)n;
  return OPTION_APPLIED;
}
static int opt_name(void *t, const char *v) { return text_value(v, 64, &ro(t)->name); }
static int opt_number(void *t, const char *v) { return text_value(v, 4, &ro(t)->number); }
static int opt_bike(void *t, const char *v) { return text_value(v, 64, &ro(t)->bike); }
static int opt_password(void *t, const char *v) { return text_value(v, 256, &ro(t)->password); }
// to_double writes fake_lag_ms only when the value is valid, so a bad value leaves the field as it
// was.
static int opt_fake_lag(void *t, const char *v) {
  return to_double(v, 0, 10000, &ro(t)->fake_lag_ms) ? OPTION_APPLIED : OPTION_BAD_VALUE;
}
static int opt_fake_loss(void *t, const char *v) {
  long long n;
  if (whole(v, 0, 100, &n) == OPTION_BAD_VALUE) return OPTION_BAD_VALUE;
  ro(t)->fake_loss = (int32_t)n;
  return OPTION_APPLIED;
}
static int opt_timeout(void *t, const char *v) {
  return to_double(v, 0.1, 1e6, &ro(t)->timeout) ? OPTION_APPLIED : OPTION_BAD_VALUE;
}
static int opt_time_scale(void *t, const char *v) {
  return to_double(v, 0.01, 1000, &ro(t)->time_scale) ? OPTION_APPLIED : OPTION_BAD_VALUE;
}

// Each row holds the long name, a short name or null, whether and how it takes a value, the
// value's label, help text with \n line breaks, and the handler.
static const option_row ROWS[] = {
    {"--help", "-h", OPTION_FLAG, nullptr, nullptr, opt_help},
    {"--version", nullptr, OPTION_FLAG, nullptr, nullptr, opt_version},
    {"--track", nullptr, OPTION_VALUE, "FOLDER", "track folder (default dozavurozu)", opt_track},
    {"--robots", nullptr, OPTION_VALUE, "N", "N robot riders (0..40)", opt_robots},
    {"--lineup", nullptr, OPTION_VALUE, "LIST",
     "gates in order, comma separated: empty, human, robot,\n2t, 4t, or a robot rider number 20..99", opt_lineup},
    {"--script", nullptr, OPTION_VALUE, "FILE", 
     "the human rider (gate 1) follows this input script:\nits keys through the bindings, its pad's axis 0 steers,\n1 throttles, 2 and 3 brake", opt_script},
    {"--test-rider", nullptr, OPTION_OPTIONAL_VALUE, "FT/S",
     "the human rider is the built-in test rider (default 25 ft/s)", opt_test_rider},
    {"--laps", nullptr, OPTION_VALUE, "N", "laps (default 3)", opt_laps},
    {"--minutes", nullptr, OPTION_VALUE, "M", "time limit in minutes, then the laps (default 0: none)", opt_minutes},
    {"--skill", nullptr, OPTION_VALUE, "N", "robot skill 0 novice, 1 amateur, 2 expert (default 1)", opt_skill},
    {"--seed", nullptr, OPTION_VALUE, "N", "seed of the race generator (gate drop, robot order)", opt_seed},
    {"--record", nullptr, OPTION_FLAG, nullptr, "record the race into demos/default.kvdemo", opt_record},
    {"--ticks", nullptr, OPTION_VALUE, "N", "stop after N ticks of 1/128 s (default 230400)", opt_ticks},
    {"--debug", nullptr, OPTION_FLAG, nullptr, "verbose log lines", opt_debug},
    {"--soak", nullptr, OPTION_FLAG, nullptr, "at every lap: resident memory, non-finite bikes, riders racing",
     opt_soak},
    {"--trace", nullptr, OPTION_VALUE, "SLOT", "print the slot's state once a simulated second", opt_trace},
    {"--trace-ticks", nullptr, OPTION_VALUE, "N", "ticks between trace lines (default 128)", opt_trace_ticks},
    {"--crashes", nullptr, OPTION_FLAG, nullptr, "print each crash: time, rider, place, speed and the nearest bike",
     opt_crashes},
    {"--learn", nullptr, OPTION_FLAG, nullptr, "save the riding lines learned, as the game does", opt_learn},
    {"--no-learning", nullptr, OPTION_FLAG, nullptr, "learn nothing (line statistics stay as loaded)",
     opt_no_learning},
    {"--races", nullptr, OPTION_VALUE, "N", "N races back to back, each seeded by the last one's ticks", opt_races},
    {"--list-series", nullptr, OPTION_FLAG, nullptr, "list the points series and exit", opt_list_series},
    {"--series", nullptr, OPTION_VALUE, "NAME", "run the series' next event (the player is gate-picked)",
     opt_series},
    {"--events", nullptr, OPTION_VALUE, "K", "run K series events back to back (default 1)", opt_events},
    {"--practice-event", nullptr, OPTION_FLAG, nullptr, "ride the next event without recording it",
     opt_practice_event},
    {"--reset-series", nullptr, OPTION_FLAG, nullptr, "set the series back to no completed event and exit",
     opt_reset_series},
    {"--connect", nullptr, OPTION_VALUE, "HOST[:PORT]",
     "join a race server as a bot client (the auto-pilot rides) instead", opt_connect},
    {"--bot-rider", nullptr, OPTION_VALUE, "N", "the bot rides as roster rider N (20..99): bike, number, style",
     opt_bot_rider},
    {"--name", nullptr, OPTION_VALUE, "TEXT", "the bot's rider name", opt_name},
    {"--number", nullptr, OPTION_VALUE, "TEXT", "the bot's number plate (3 characters)", opt_number},
    {"--bike", nullptr, OPTION_VALUE, "MODEL", "the bot's bike model", opt_bike},
    {"--password", nullptr, OPTION_VALUE, "TEXT", "the server's password", opt_password},
    {"--fake-lag", nullptr, OPTION_VALUE, "MS", "delay every datagram from the server", opt_fake_lag},
    {"--fake-loss", nullptr, OPTION_VALUE, "PCT", "lose datagrams from the server", opt_fake_loss},
    {"--timeout", nullptr, OPTION_VALUE, "S", "seconds to wait for a race before giving up (default 60)",
     opt_timeout},
    {"--time-scale", nullptr, OPTION_VALUE, "X", "the bot's clock runs X times real time (match the server's)",
     opt_time_scale},
};

// The row count comes from the array's size, so a new option needs only a row in ROWS.
const option_table RACE_OPTIONS = {"korvath-race", "[options]", ROWS, (int32_t)(sizeof ROWS / sizeof ROWS[0])};

void race_options_usage(FILE *out) { option_print_usage(out, &RACE_OPTIONS); }

static int opt_help(void *, const char *) {
  race_options_usage(stdout);
  return 1;
}

// Returns 0 to run, 2 for a usage error, or the first non-negative status a handler returns (1 for
// --help and --version).
int race_options_parse(int argc, char **argv, race_tool_options *o) {
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    const option_row *r = option_find(&RACE_OPTIONS, a);
    if (!r) {
      fprintf(stderr, "korvath-race: unknown option '%s'\n", a);
      return 2;
    }
    // The next argument becomes the value whatever it looks like, so "--track --laps" sets the
    // track to "--laps". A value option given as the last argument gets null.
    const char *v = r->takes != OPTION_FLAG && i + 1 < argc ? argv[i + 1] : nullptr;
    int status = r->apply(o, v);
    if (status == OPTION_BAD_VALUE) {
      fprintf(stderr, "korvath-race: bad value for %s\n", a);
      return 2;
    }
    if (status >= 0) return status;
    // The value is skipped only when the handler applied it. OPTION_VALUE_UNUSED leaves it to be
    // read as an option on the next pass.
    if (status == OPTION_APPLIED && v) i++;
  }
  // A series event brings its own lineup, laps, time limit and skill, so any field option together
  // with --series is refused.
  if (!o->series.empty() && o->field_given) {
    fprintf(stderr, "korvath-race: a series event sets its own field and length\n");
    return 2;
  }
  // --events counts as given only with a count other than 1.
  if ((o->practice_event || o->reset_series || o->events != 1) && o->series.empty()) {
    fprintf(stderr, "korvath-race: --events, --practice-event and --reset-series need --series\n");
    return 2;
  }
  return 0;
}

// Fills all LINEUP_GATES entries. A given --lineup is copied whole. Otherwise gate 0 is the human
// when o.human names one, and robots follow until --robots or the gates run out; with a human and
// --robots equal to LINEUP_GATES, the last robot gets no gate. Returns false when every gate is
// empty, as with --robots 0 and no human.
bool race_options_lineup(const race_tool_options &o, int32_t *lineup) {
  for (int g = 0; g < LINEUP_GATES; g++) lineup[g] = o.lineup_given ? o.lineup[g] : LINEUP_EMPTY;
  if (!o.lineup_given) {
    int g = 0;
    if (o.human != HUMAN_NONE) lineup[g++] = LINEUP_HUMAN;
    for (int r = 0; r < o.robots && g < LINEUP_GATES; r++) lineup[g++] = LINEUP_ROBOT;
  }
  for (int g = 0; g < LINEUP_GATES; g++)
    if (lineup[g] != LINEUP_EMPTY) return true;
  return false;
}
