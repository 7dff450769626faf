// Points series: reading, standings, points and round ranks, gate picks and
// the standings screen.
#include "race/series.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data.h"
#include "race/lineup.h"
#include "support/test_env.h"

namespace {

const char *const DISPLAY[] = {"Track A", "Track B"};
const char *const FOLDERS[] = {"a", "b"};
// These are the two known tracks with their display names and folders; an event naming any other
// track is unknown to the reader.
const series_tracks TRACKS = {DISPLAY, FOLDERS, 2};

// Gives forty point values, one per finishing place. The first count values go down from first by
// step and the rest are 0, so points(25, 3, 8) gives 25 22 19 16 13 10 7 4 and then zeros.
std::string points(int first, int step, int count) {
  std::string s;
  for (int i = 0; i < 40; i++) s += std::to_string(i < count ? first - step * i : 0) + " ";
  return s + "\n";
}

// An event gives its name and track, a "0 2" line, the moto points and then the round points. The
// round points run from 50 down by 5 for ten places when the event closes a round, and are all
// zeros otherwise.
std::string event(const char *name, const char *track, bool closes) {
  return std::string("\"") + name + "\" \"" + track + "\"\n0 2\n" + points(25, 3, 8) +
         (closes ? points(50, 5, 10) : points(0, 0, 0));
}

// Writes the title, then the opponent count with the Amateur skill, n rider numbers from 20
// (wrapping at 80), and the event count.
std::string header(int n, int events) {
  std::string s = "\"Test Cup\"\n" + std::to_string(n) + " Amateur\n";
  for (int i = 0; i < n; i++) s += std::to_string(20 + i % 80) + " ";
  return s + "\n" + std::to_string(events) + "\n";
}

struct series_test : ::testing::Test {
  temp_dir dir;
  std::vector<series> loaded;
  void TearDown() override {
    for (series &x : loaded) series_free(&x);
  }
  // Reads text as a series; nullptr when it is rejected.
  series *read(const std::string &text, const std::string &standings = "") {
    write_file(dir.file("x.series"), text);
    data_stream *s = data_open(dir.file("x.series").c_str(), "rb");
    series x;
    bool ok = series_read(s, "x.series", TRACKS, &x);
    data_close(s);
    if (!ok) return nullptr;
    write_file(dir.file("st"), standings);
    data_stream *st = data_open(dir.file("st").c_str(), "rb");
    series_read_standings(st, &x);
    if (st) data_close(st);
    // Kept in loaded so that TearDown frees it.
    loaded.push_back(x);
    return &loaded.back();
  }
};

}  // namespace

TEST_F(series_test, reader_rejects_or_cuts_bad_files) {
  const std::string two = event("One", "Track A", false) + event("Two", "Track B", true);
  struct {
    const char *what;
    std::string text;
    int events;  // -1 rejected
  } cases[] = {
      {"good", header(3, 2) + two, 2},
      {"n = -1", "\"Test Cup\"\n-1 Amateur\n2\n" + two, -1},
      {"39 opponents", header(39, 2) + two, 2},
      {"40 opponents", header(40, 2) + two, -1},
      {"event count -1", header(3, -1) + two, -1},
      {"event count 10^9", header(3, 1000000000) + two, -1},
      {"unknown track in event 2", header(3, 2) + event("One", "Track A", false) + event("Two", "Nowhere", true), 1},
      {"unknown track in event 1", header(3, 2) + event("One", "Nowhere", false), -1},
      {"unclosed quote", "\"Test Cup\n3 Amateur\n20 21 22\n0\n", -1},
      {"fewer events than counted", header(3, 5) + two, 2},
  };
  // The reader accepts 39 opponents and rejects 40. An unknown track cuts the series just before
  // that event, and rejects the whole file when the first event has it. Fewer events than counted
  // keeps the ones that were read.
  for (auto &c : cases) {
    series *x = read(c.text);
    if (c.events < 0) {
      EXPECT_EQ(x, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(x, nullptr) << c.what;
    EXPECT_EQ(x->event_count, c.events) << c.what;
    EXPECT_STREQ(x->title, "Test Cup");
    // Amateur is read as skill 1.
    EXPECT_EQ(x->skill, 1);
    // The standings file takes the series file's name with _standings appended, behind @.
    EXPECT_STREQ(x->standings_file, "@x.series_standings");
  }
}

TEST_F(series_test, standings_stop_at_the_first_bad_or_short_line) {
  const std::string text = header(3, 3) + event("1", "Track A", false) + event("2", "Track A", true) +
                           event("3", "Track B", true);
  struct {
    const char *standings;
    int completed;
  } cases[] = {{"", 0},
               {"1 2 3 4 \n", 1},
               {"1 2 3 4 \n4 3 2 1 \n1 2 3 4 \n1 2 3 4 \n", 3},  // no more lines than events
               {"1 2 3 4 \n0 3 2 1 \n", 1},
               {"1 2 3 4 \n5 3 2 1 \n", 1},
               {"1 2 3 4 \n4 3 2\n", 1}};
  // Each standings line holds one 1-based place per rider: three opponents plus the player.
  // Reading stops at a line with a 0, a place above 4 or too few values, and at most one line per
  // event counts.
  for (auto &c : cases) {
    series *x = read(text, c.standings);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->completed, c.completed) << c.standings;
  }
}

TEST_F(series_test, two_moto_rounds_rank_by_summed_points_ties_to_the_second_moto) {
  // Moto points 25, 22, 19, 16; riders 0 and 1 tie on 47 after two motos.
  series *x = read(header(3, 4) + event("1", "Track A", false) + event("2", "Track A", true) +
                       event("3", "Track B", false) + event("4", "Track B", true),
                   "1 2 3 4 \n2 1 4 3 \n4 3 2 1 \n");
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->completed, 3);
  // Ranks count from 0 and are indexed by rider: opponents 20, 21 and 22, then the player at 3.
  // Rider 1 went 2nd then 1st and rider 0 went 1st then 2nd, both scoring 47, and the better
  // second moto puts rider 1 first.
  const int32_t *ranks = x->events[1].round_ranks;
  EXPECT_EQ(ranks[1], 0);  // won the second moto
  EXPECT_EQ(ranks[0], 1);
  EXPECT_EQ(ranks[3], 2);  // 16 + 19 = 35 against 19 + 16, better second moto
  EXPECT_EQ(ranks[2], 3);

  series_screen s;
  series_standings_screen(*x, 0, &s);
  // Event 3 is done but event 4 is not, so the title names the next event. Two of the four events
  // close a round, which gives two round columns.
  EXPECT_STREQ(s.title, "Next Event: 4");
  ASSERT_EQ(s.page_rounds, 2);
  EXPECT_STREQ(s.headers[1], "Rd 2");
  ASSERT_EQ(s.rows, 4);
  EXPECT_STREQ(s.row[0].number, "21");
  EXPECT_STREQ(s.row[0].total, "50");
  // A cell shows the round points and then the moto places. Rider 21 took 50 for round rank 0 with
  // places 2 and 1. Round 2 is still open, so only its first moto place shows, behind "-".
  EXPECT_STREQ(s.row[0].cells[0], "50 (2-1)");
  EXPECT_STREQ(s.row[0].cells[1], "- (3-)");
  EXPECT_STREQ(s.row[1].cells[0], "45 (1-2)");
  EXPECT_TRUE(s.row[2].player);
  EXPECT_STREQ(s.row[2].cells[0], "40 (4-3)");
  EXPECT_STREQ(s.row[2].cells[1], "- (1-)");

  // Stored positions count from 0. In event 4's moto the player takes 0 (first), and riders 0, 1
  // and 2 take 4th, 3rd and 2nd.
  x->completed = 4;
  x->events[3].positions[0] = 3, x->events[3].positions[1] = 2, x->events[3].positions[2] = 1;
  x->events[3].positions[3] = 0;
  // Recomputes points and ranks from the edited positions before the screen is rebuilt.
  series_compute_points(x);
  series_standings_screen(*x, 0, &s);
  EXPECT_STREQ(s.title, "Test Cup Final Standings");
  // The player (40 + 50) ties rider 21 (50 + 40) and wins on the latest round.
  EXPECT_TRUE(s.row[0].player);
  // The player won both round 2 motos, 25 + 25, giving round rank 0 and 50 points on top of round
  // 1's 40.
  EXPECT_STREQ(s.row[0].total, "90");
  EXPECT_STREQ(s.row[0].cells[1], "50 (1-1)");
  EXPECT_STREQ(s.row[1].number, "21");
  EXPECT_STREQ(s.row[2].number, "22");  // 80 each; the better latest round rank first
  EXPECT_STREQ(s.row[3].number, "20");
}

TEST(series_picks, gate_pick_tables) {
  int32_t gates[40];
  // Ten riders (nine opponents and the player) take every other gate from 6: 6, 8 and so on up to
  // 24.
  ASSERT_EQ(series_gate_picks(9, gates), 10);
  for (int j = 0; j < 10; j++) EXPECT_EQ(gates[j], 6 + 2 * j);
  ASSERT_EQ(series_gate_picks(20, gates), 21);
  // With 21 riders the picks start at the middle gate and alternate outward, one below and then
  // one above. The table lists them 1-based.
  const int32_t centre[] = {11, 10, 12, 9, 13, 8, 14, 7, 15, 6, 16, 5, 17, 4, 18, 3, 19, 2, 20, 1, 21};
  for (int j = 0; j < 21; j++) EXPECT_EQ(gates[j], centre[j] - 1) << j;
}

TEST_F(series_test, later_events_pick_from_last_place_opponents_before_the_player) {
  // After event 1, rider 0 has won and the other three are tied 4th.
  series *x = read(header(3, 2) + event("1", "Track A", false) + event("2", "Track B", true), "1 4 4 4 \n");
  ASSERT_NE(x, nullptr);
  int32_t riders[40];
  // The order runs from last place to first, so rider 0, the winner, picks last.
  ASSERT_EQ(series_pick_order(*x, riders), 4);
  EXPECT_EQ(riders[0], 1);
  EXPECT_EQ(riders[1], 2);
  EXPECT_EQ(riders[2], 3);  // the player, tied last, picks after the opponents
  EXPECT_EQ(riders[3], 0);
  int32_t lineup[LINEUP_GATES];
  // The pick order takes gates 6, 8, 10 and 12. Opponent 21 takes gate 6, opponent 22 gate 8, the
  // player gate 10 and opponent 20 gate 12.
  series_lineup(*x, lineup);
  EXPECT_EQ(lineup[6], LINEUP_ROBOT_NUMBER + 21);
  EXPECT_EQ(lineup[10], LINEUP_HUMAN);
  EXPECT_EQ(lineup[12], LINEUP_ROBOT_NUMBER + 20);
  // With no completed event there are no standings to order by.
  x->completed = 0;
  series_pick_order(*x, riders);
  EXPECT_EQ(riders[3], 3);  // the first event: opponents in file order, then the player
}
