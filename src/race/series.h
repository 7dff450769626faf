// Points series: ".series" files (opponents and events, some events closing
// a round), their standings files ("@" + data name + "_standings", one line
// of 1-based positions per completed event), the points and round ranks,
// starting, recording and resetting events, and the standings screen's
// content as plain text for the menus.
//
// `series_table` owns every loaded series until series_free_all. Values read
// from files are checked: n in 0..39, 0..1000 events, minutes 0..60, laps
// 0..50, positions in 0..n; totals are 64-bit. Main thread only.
#pragma once
#include <cstdint>

struct data_stream;

enum {
  SERIES_RIDERS_MAX = 40,
  SERIES_EVENTS_MAX = 1000,
  SERIES_TEXT_MAX = 1023,
  SERIES_PAGE_SIZE = 20,      // series per chooser page
  SERIES_ROUNDS_PER_PAGE = 8,  // rounds per standings page
  SERIES_MINUTES_MAX = 60,
  SERIES_LAPS_MAX = 50,
};

struct series_event {
  char name[SERIES_TEXT_MAX + 1];
  int32_t track;  // index in the track list
  int32_t minutes, laps;
  int32_t moto_points[SERIES_RIDERS_MAX];
  int32_t round_points[SERIES_RIDERS_MAX];  // first value non-zero: the event closes a round
  int32_t positions[SERIES_RIDERS_MAX];     // 0-based, recorded results
  int32_t round_ranks[SERIES_RIDERS_MAX];   // 0-based, for a round-closing event
};

struct series {
  char data_name[256];
  char title[SERIES_TEXT_MAX + 1];
  char standings_file[300];
  int32_t event_count;
  series_event *events;  // owned, event_count entries
  int32_t completed;
  int32_t skill;  // 0 novice, 1 amateur, 2 expert
  int32_t opponents;  // n; riders 0..n-1 are the opponents, n the player
  int32_t numbers[SERIES_RIDERS_MAX];
};

struct series_table_state {
  series *items;  // owned
  int32_t count, capacity;
  int32_t active_series, active_event;  // -1 when no event is active
  int32_t chooser_page;  // SERIES_PAGE_SIZE series per page
};
extern series_table_state series_table;

// The track names a series resolves its events against (display names) and
// the folders race set-up is given; set before loading.
struct series_tracks {
  const char *const *display;
  const char *const *folders;
  int32_t count;
};

// Reads one ".series" stream. False when the header fails or no event is
// usable (logged); events after a faulty one are dropped. Standings are not
// read. The caller frees with series_free.
bool series_read(data_stream *s, const char *data_name, const series_tracks &tracks, series *out);
// Reads the standings stream into positions; sets completed; recomputes points.
void series_read_standings(data_stream *s, series *x);
// Positions of completed events in order, then round ranks.
void series_compute_points(series *x);
void series_free(series *x);

// Every ".series" data name in data_list order with its standings. Demo
// count is unused here. (Race set-up, shutdown and final results each call
// series_record, which does nothing while no event is active.)
void series_load_all(int demo_count, const series_tracks &tracks);
void series_free_all();
int32_t series_find(const char *data_name);  // -1 when unknown

// The gate (0-based) of each pick, and the rider (0..n, n the player) that
// takes each pick for the next event. Returns the number of picks (n + 1).
int32_t series_gate_picks(int32_t opponents, int32_t *gates);
int32_t series_pick_order(const series &x, int32_t *riders);
// The lineup of the series' next event (LINEUP_GATES values).
void series_lineup(const series &x, int32_t *lineup);
// Starts the next event of series i; false when it is complete, unknown, or
// the set-up fails (nothing becomes active then). A practice run is the
// same race, not made active.
bool series_start_event(int32_t i, bool practice);
// Records the active event's result (final order when the results are
// final, otherwise the live standings) and rewrites the standings file.
void series_record();
// Completed back to 0 and the standings file rewritten empty.
void series_reset(int32_t i);
// The chooser's page: up to SERIES_PAGE_SIZE titles from series page * 20
// on; returns how many. Pages beyond the last are empty.
int32_t series_chooser_titles(int32_t page, const char *titles[SERIES_PAGE_SIZE]);
// Name of the active event, or nullptr.
const char *series_active_event_name();

// The standings screen of a series, one page of rounds.
struct series_screen_row {
  char number[16];
  char total[24];
  char cells[SERIES_ROUNDS_PER_PAGE][64];
  bool player;
};
struct series_screen {
  char title[1024];
  int32_t round_count;  // rounds in the whole series
  int32_t page_rounds;  // columns on this page
  char headers[SERIES_ROUNDS_PER_PAGE][16];  // "Rd %d"
  int32_t rows;
  series_screen_row row[SERIES_RIDERS_MAX];
};
void series_standings_screen(const series &x, int32_t page, series_screen *out);
