// The default series loads with the game's own reader: every track resolves
// and every opponent is a rider of the built-in roster.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/data.h"
#include "datakit.h"
#include "race/series.h"
#include "robot/roster.h"
#include "series_gen.h"
#include "support/test_env.h"

// Both name lists come from the same built-in course designs in the same order, so an event's
// track value can be used as an index into `folders`, as the check on the first event does.
TEST(series_gen, default_series_resolves_every_track_and_rider) {
  temp_dir dir;
  ASSERT_TRUE(series_generate(dir.path + "/"));
  std::vector<const char *> display, folders;
  for (int i = 0; i < course_design_count(); i++) {
    display.push_back(course_design_at(i)->title);
    folders.push_back(course_design_at(i)->name);
  }
  // The display titles, folder names and their count are handed to series_read, which resolves
  // each event's track against them.
  series_tracks tracks = {display.data(), folders.data(), (int32_t)display.size()};
  data_stream *s = data_open(dir.file(KIT_SERIES_FILE).c_str(), "rb");
  ASSERT_NE(s, nullptr);
  series x;
  ASSERT_TRUE(series_read(s, KIT_SERIES_FILE, tracks, &x));
  data_close(s);
  EXPECT_STREQ(x.title, "Korvath Cup");
  EXPECT_EQ(x.skill, 1);
  // One event per track, each closing its own round.
  ASSERT_EQ(x.event_count, course_design_count());
  // A set of distinct track values as large as the event count means no track is used twice.
  std::set<int32_t> tracks_used;
  for (int i = 0; i < x.event_count; i++) {
    tracks_used.insert(x.events[i].track);
    EXPECT_EQ(x.events[i].round_points[0], 50);
    EXPECT_EQ(x.events[i].round_points[1], 45);
  }
  EXPECT_EQ((int)tracks_used.size(), course_design_count());
  EXPECT_STREQ(folders[x.events[0].track], "dozavurozu");
  EXPECT_EQ(x.events[0].moto_points[4], 16);
  // Place 20 (index 19) scores 1 and place 21 (index 20) scores 0, which pins where the moto
  // points run out.
  EXPECT_EQ(x.events[0].moto_points[19], 1);
  EXPECT_EQ(x.events[0].moto_points[20], 0);
  ASSERT_EQ(x.opponents, 9);
  // The nine opponents must be found in the built-in roster and must cover exactly three distinct
  // personalities between them.
  std::set<int> personalities;
  for (int i = 0; i < x.opponents; i++) {
    const robot_rider *r = robot_roster_find(x.numbers[i]);
    ASSERT_NE(r, nullptr) << x.numbers[i];
    personalities.insert(r->personality);
  }
  EXPECT_EQ(personalities.size(), 3u);
  // Pairs with the successful series_read above.
  series_free(&x);
}
