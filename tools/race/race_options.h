// The options of korvath-race and their parsing. Plain data, no globals.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/option_table.h"
#include "race/lineup.h"

enum race_human_driver { HUMAN_NONE, HUMAN_SCRIPT, HUMAN_TEST_RIDER };

struct race_tool_options {
  std::string track = "dozavurozu";
  int32_t lineup[LINEUP_GATES] = {};
  bool lineup_given = false;
  int robots = 0;
  race_human_driver human = HUMAN_NONE;
  std::string script;         // with HUMAN_SCRIPT
  double rider_speed = 25;    // ft/s, with HUMAN_TEST_RIDER
  int32_t laps = 3;
  double minutes = 0;
  int32_t skill = 1;
  bool has_seed = false;
  uint32_t seed = 0;
  bool record = false;
  int64_t tick_limit = 128LL * 60 * 30;  // 30 simulated minutes
  int debug = 0;
  bool soak = false;     // report memory, finiteness and progress at every lap
  int trace_slot = -1;  // one line per simulated second for this slot
  int trace_ticks = 128;       // ticks between trace lines
  bool print_crashes = false;  // one line per crash
  bool field_given = false;  // --laps, --minutes, --skill, --robots or --lineup
  // Points series.
  bool list_series = false;
  bool list_tracks = false;  // print each track folder with its title and exit
  std::string series;      // data name, "" for none
  int events = 1;          // events run back to back
  bool practice_event = false;
  bool reset_series = false;
  // Riding lines.
  bool learn = false;  // save learned lines as the game does
  bool no_learning = false;  // learn nothing at all, not even for this run
  int races = 1;       // races back to back in one process
  // Bot client: joins a race server instead of setting a race up.
  std::string connect;       // "" offline
  int32_t bot_rider = 0;     // roster number 20..99 for bike, number and personality; 0 none
  std::string name, number, bike;  // "" keeps the roster's or the defaults
  std::string password;
  double fake_lag_ms = 0;
  int32_t fake_loss = 0;
  double timeout = 60;       // real seconds to wait for a race
  double time_scale = 1;     // the bot's clock runs this many times real time
};

// The tool's options, in one table with the game's row format.
extern const option_table RACE_OPTIONS;

// Parses argv (program name skipped). Returns 0 to run, 1 after printing
// the usage (--help) or the version, 2 after an error message on standard error.
int race_options_parse(int argc, char **argv, race_tool_options *o);
// Builds the race lineup: the explicit --lineup, else the human (gate 1)
// followed by the robots. False when no gate holds a rider.
bool race_options_lineup(const race_tool_options &o, int32_t *lineup);
void race_options_usage(FILE *out);
