// ".series" files and their standings: the input is the series, then
// "\n====\n", then the standings; a series that reads is then shown as the
// standings screen and its next lineup.
#include "data/data.h"
#include "fuzz_support.h"
#include "race/lineup.h"
#include "race/series.h"

// The generated tracks' display names, so that the seeds' events resolve.
static const char *const DISPLAY[] = {"Dozavurozu Valley MX", "Practice Loop", "Track A"};
static const char *const FOLDERS[] = {"dozavurozu", "practice", "a"};
static const series_tracks TRACKS = {DISPLAY, FOLDERS, 3};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> parts = fuzz_split(data, size, 2);
  std::string path = fuzz_put("a.series", (const uint8_t *)parts[0].data(), parts[0].size());
  std::string standings = fuzz_put("a_standings", (const uint8_t *)parts[1].data(), parts[1].size());
  data_stream *s = data_open(path.c_str(), "rb");
  if (!s) return 0;
  series x;
  bool ok = series_read(s, "a.series", TRACKS, &x);
  data_close(s);
  if (!ok) return 0;
  data_stream *st = data_open(standings.c_str(), "rb");
  series_read_standings(st, &x);
  if (st) data_close(st);
  static series_screen screen;
  for (int32_t page = 0; page < 3; page++) series_standings_screen(x, page, &screen);
  int32_t lineup[LINEUP_GATES];
  if (x.completed < x.event_count) series_lineup(x, lineup);
  series_free(&x);
  return 0;
}
