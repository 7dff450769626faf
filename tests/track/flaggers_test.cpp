// Flagger pictures over the race: the start flagger's walk, the lap board and alerts.
#include <cmath>

#include "race/timing.h"
#include "track/timing_gates.h"
#include "track/timing_gates_write.h"
#include "sim/world.h"
#include "track/billboards.h"
#include "race/flaggers_update.h"
#include "track/flaggers.h"
#include "track/track_load.h"
#include "track_fixture.h"

namespace {

// Adds timing gates and a flaggers file to the track fixture and restores the race state that
// update_flaggers reads.
struct flagger_race : track_files {
  // The track is unloaded and the standings emptied, then the race is set back to cue 5 with
  // 1000000 laps and 1000000 for halfway, the values that the lap board cases treat as a race run
  // by time (picture 0).
  void TearDown() override {
    track_unload();
    race_timing.standings_count = 0;
    flaggers_race_set(5, 1000000, 1000000);
    track_files::TearDown();
  }
  // Four checkpoints: first lap 2 gates, normal lap `normal` gates.
  void load(const std::string &flaggers, int normal = 4) {
    write_track();
    timing_file g = {};
    g.checkpoint_count = 4;
    // The gates stand in a row along x at 4, 10, 16 and 22, all at z 16 and all facing +x.
    for (int k = 0; k < 4; k++) g.checkpoints[k] = {3, {4.0f + 6 * k, 0, 16}, {1, 0, 0}};
    g.first_count = 2;
    g.first_lap[0] = 2, g.first_lap[1] = 3;
    g.normal_count = normal;
    // The normal lap visits gates 0 to normal - 1 in order, and `normal` = 0 leaves the normal lap
    // empty.
    for (int k = 0; k < normal; k++) g.normal_lap[k] = k;
    ASSERT_TRUE(timing_gates_write_file(path("timing_gates").c_str(), &g));
    ASSERT_TRUE(write_file(path("flaggers"), flaggers));
    ASSERT_TRUE(track_load("tracks/test"));
  }
  // Rounds to the nearest tick: at(7.5) is lround(7.5 / TICK_LENGTH).
  static int32_t at(double seconds) { return (int32_t)std::lround(seconds / TICK_LENGTH); }
  void leader_at(int32_t gates_passed) {
    race_timing.standings_count = 1;
    // One standing is enough, because the board follows the leader, and its second field is the
    // count of gates passed.
    race_timing.standings[0] = {0, gates_passed, 0};
  }
};

// A start flagger line and its five pictures only, with no lap board line, so the board's
// billboard stays -1.
const char *STARTER_ONLY =
    "[4 0 4] [8 2 4] 3 0.5 2\n"
    "@a0.png @a1.png @a2.png @a3.png @a4.png\n";
// Adds a lap board with four pictures and two flaggers, each with a gate list padded with -1 and a
// flag and an alert picture.
const char *FULL =
    "[4 0 4] [8 2 4] 3 0.5 2\n"
    "@a0.png @a1.png @a2.png @a3.png @a4.png\n"
    "[20 0 4] 4 1 @l0.png @l1.png @l2.png @l3.png\n"
    "[9 0 9] 2 1 1 -1 -1 -1 @flag.png @alert.png\n"
    "[9 0 12] 2 1 3 0 -1 -1 @flag.png @alert.png\n";

}  // namespace

TEST_F(flagger_race, start_flagger_walks_and_changes_pictures) {
  load(STARTER_ONLY);
  EXPECT_GE(track_flaggers.starter.billboard, 0);
  EXPECT_EQ(track_flaggers.board.billboard, -1);  // no lap board line
  // Laps 3 and halfway 2 do not matter to the starter.
  flaggers_race_set(5.7f, 3, 2);  // whole seconds of the cue: 5
  struct {
    double t;
    int picture;
    float x;
  } cases[] = {{0, 0, 4}, {5.05, 0, 4}, {5.2, 1, 4}, {5.5, 2, 4}, {6.0, 3, 4}, {7.0, 3, 6}, {7.5, 3, 7},
               {8.0, 4, 8}, {30, 4, 8}};
  const billboard &b = billboards.items[track_flaggers.starter.billboard];
  for (const auto &c : cases) {
    update_flaggers(at(c.t));
    EXPECT_EQ(track_flaggers.starter.picture, c.picture) << c.t;
    EXPECT_NEAR(b.x, c.x, 1e-3) << c.t;
  }
  EXPECT_FLOAT_EQ(b.y_offset, 2);
  // The billboard rests on the terrain at the walk's end point (8, 4), raised by the end's y of 2.
  EXPECT_FLOAT_EQ(b.y, height_at(8, 4) + 2);
}

// lap_board_picture is checked on its own first, before any track is loaded.
TEST_F(flagger_race, lap_board_pictures_by_leader_lap) {
  // (laps, halfway) and the picture for leader laps 0..6.
  struct {
    int laps, halfway;
    int pictures[7];
  } cases[] = {
      {3, 2, {0, 0, 2, 3, 3, 3, 3}},  // half-way equals n - 1: L1 never shows
      {5, 3, {0, 0, 0, 1, 2, 3, 3}},
      {1000000, 1000000, {0, 0, 0, 0, 0, 0, 0}},  // run by time
  };
  for (const auto &c : cases)
    for (int lap = 0; lap < 7; lap++)
      EXPECT_EQ(lap_board_picture(lap, c.laps, c.halfway), c.pictures[lap]) << c.laps << " laps, lap " << lap;

  load(FULL);
  // First lap 2 gates, normal lap 4: g = gates passed + 1.
  const int32_t laps_for_gates[][2] = {{0, 0}, {1, 1}, {4, 1}, {5, 2}, {9, 3}};
  for (const auto &c : laps_for_gates) EXPECT_EQ(lap_board_leader_lap(c[0]), c[1]) << c[0];

  flaggers_race_set(5, 3, 2);
  leader_at(5);  // lap value 2
  // Laps 3 and halfway 2 map leader lap 2 to picture 2, the first row of the table above, and lap
  // 3 to picture 3.
  update_flaggers(at(100));
  EXPECT_EQ(track_flaggers.board.picture, 2);
  leader_at(9);
  update_flaggers(at(101));
  EXPECT_EQ(track_flaggers.board.picture, 3);
}

// With an empty normal lap, the course is inactive and both the board picture and the leader lap
// stay at 0.
TEST_F(flagger_race, no_normal_lap_leaves_board_and_alerts_alone) {
  load(FULL, 0);  // timing inactive: N = 0
  EXPECT_FALSE(race_course.active);
  leader_at(7);
  flaggers_race_set(5, 3, 2);
  update_flaggers(at(100));  // must not divide by N
  EXPECT_EQ(track_flaggers.board.picture, 0);
  EXPECT_EQ(lap_board_leader_lap(7), 0);
}

// The writer's file reads back into the same start flagger, lap board and
// flaggers; content the sequence can't hold is refused with nothing written.
TEST_F(flagger_race, written_file_reads_back) {
  // The records mirror the lines of FULL, except that the second flagger's y is 0.5, so the
  // y_offset read back below proves the value came through the writer.
  start_flagger_record a = {{4, 0, 4}, {8, 2, 4}, 3, 0.5f, 2, {"@a0.png", "@a1.png", "@a2.png", "@a3.png", "@a4.png"}};
  lap_board_record b = {{20, 0, 4}, 4, 1, {"@l0.png", "@l1.png", "@l2.png", "@l3.png"}};
  flagger_record f[2] = {{{9, 0, 9}, 2, 1, {1, -1, -1, -1}, "@flag.png", "@alert.png"},
                         {{9, 0.5f, 12}, 2, 1, {3, 0, -1, -1}, "@flag.png", "@alert.png"}};
  flaggers_file file = {&a, &b, f, 2};
  ASSERT_TRUE(flaggers_write(path("flaggers-out").c_str(), &file));
  // The written text becomes the track's flaggers file, so the game's own loader reads it back.
  load(read_file(path("flaggers-out")));
  const flagger_state &s = track_flaggers;
  EXPECT_GE(s.starter.billboard, 0);
  EXPECT_FLOAT_EQ(s.starter.end[1], 2);
  EXPECT_FLOAT_EQ(s.starter.travel_time, 2);
  EXPECT_GE(s.board.billboard, 0);
  ASSERT_EQ(s.count, 2);
  EXPECT_EQ(s.items[1].gates[0], 3);
  EXPECT_EQ(s.items[1].gates[1], 0);
  EXPECT_EQ(s.items[1].gates[2], -1);
  EXPECT_FLOAT_EQ(billboards.items[s.items[1].billboard].y_offset, 0.5f);

  struct refusal {
    const char *what;
    flaggers_file file;
  };
  // Each refused file differs from a valid one in a single rule: a board needs a starter, flaggers
  // need a board, picture names may hold no space, and travel time may not be zero.
  flagger_record spaced = f[0];
  spaced.alert = "@two words.png";
  start_flagger_record still = a;
  still.travel_time = 0;
  const refusal bad[] = {
      {"board without starter", {nullptr, &b, nullptr, 0}},
      {"flaggers without board", {&a, nullptr, f, 1}},
      {"name with a space", {&a, &b, &spaced, 1}},
      {"zero travel time", {&still, nullptr, nullptr, 0}},
  };
  for (const refusal &r : bad) {
    std::string out = path("refused");
    EXPECT_FALSE(flaggers_write(out.c_str(), &r.file)) << r.what;
    // A refusal must leave no output file at all.
    EXPECT_FALSE(file_exists(out)) << r.what;
  }
}
