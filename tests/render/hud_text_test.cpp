// The HUD's texts as pure functions of the tick report and the values passed in.
#include <gtest/gtest.h>

#include <string>

#include "base/game_clock.h"
#include "game/tick_report.h"
#include "render/hud_text.h"

namespace {

// Each test gets a zeroed tick_report and one 1024-byte buffer that every text call writes into
// and returns.
struct hud_texts : ::testing::Test {
  char out[1024];
  tick_report t = {};
  // The slots in standings order with their gaps to the rider ahead.
  void places(std::initializer_list<std::pair<int, double>> list) {
    // Slots left out of the list keep a position one past the last place, e.g. 3 after a
    // three-rider list, so they read as unplaced.
    for (int s = 0; s < SLOT_COUNT; s++) t.slots[s].position = (int32_t)list.size();
    int i = 0;
    for (const auto &e : list) {
      // order[i] is the slot at place i, and position is zero-based, so the first entry is place 0
      // and shows as P1.
      t.order[i] = e.first;
      t.slots[e.first].in_standings = true;
      t.slots[e.first].position = i;
      t.slots[e.first].gap_ahead = e.second;
      i++;
    }
    t.standings_count = i;
  }
};

}  // namespace

TEST_F(hud_texts, gap_is_the_leaders_lead_and_the_others_deficit) {
  // Slot 7 is 1.0 s behind the leader and slot 9 is 0.25 s behind slot 7.
  places({{3, 0}, {7, 1.0}, {9, 0.25}});
  // The leader's figure is the second rider's gap, shown as a lead with one decimal and a trailing
  // space.
  EXPECT_STREQ(hud_gap_text(out, sizeof out, hud_gap_seconds(t, 3)), "+1.0 ");
  EXPECT_STREQ(hud_gap_text(out, sizeof out, hud_gap_seconds(t, 7)), "-1.0 ");
  // Slot 9's gap is its own 0.25 to the rider just ahead, not its 1.25 to the leader.
  EXPECT_DOUBLE_EQ(hud_gap_seconds(t, 9), -0.25);
  // Level with the rider ahead reads +0.0, never -0.0; alone or unplaced 0.
  places({{3, 0}, {7, 0}});
  EXPECT_STREQ(hud_gap_text(out, sizeof out, hud_gap_seconds(t, 7)), "+0.0 ");
  // Slot 5 is not in these standings and -1 is no slot, so both give 0.
  EXPECT_EQ(hud_gap_seconds(t, 5), 0);
  EXPECT_EQ(hud_gap_seconds(t, -1), 0);
  // With no one behind, the leader has no lead to show.
  places({{3, 0}});
  EXPECT_EQ(hud_gap_seconds(t, 3), 0);
}

TEST_F(hud_texts, position_and_lap_lines) {
  places({{3, 0}});
  t.slots[3].laps = 2;
  // Two laps done shows as lap 3, and position 0 shows as P1.
  EXPECT_STREQ(hud_position_text(out, sizeof out, t, 3), "L3 P1");
  t.time_trial = true;
  // In a time trial the lap part is dropped and only the place is shown, here fifth.
  places({{0, 0}, {1, 0}, {2, 0}, {4, 0}, {3, 0}});
  EXPECT_STREQ(hud_position_text(out, sizeof out, t, 3), "P5");
  // 65.43 s is 1 minute 5.43 s; 9.99 shows as 0:09.9, so tenths are cut rather than rounded; the
  // suffix is appended as given.
  EXPECT_STREQ(hud_lap_text(out, sizeof out, "Last - ", 65.43, " "), "Last - 1:05.4 ");
  EXPECT_STREQ(hud_lap_text(out, sizeof out, "Best - ", 9.99, ""), "Best - 0:09.9");
}

TEST_F(hud_texts, lap_times_are_the_riders_or_the_attempts) {
  t.slots[3].last_lap = 10.0;
  t.slots[3].best_lap = 9.5;
  t.attempt_last_lap = 2.0;
  EXPECT_DOUBLE_EQ(hud_last_lap_seconds(t, 3), 10.0);
  EXPECT_DOUBLE_EQ(hud_best_lap_seconds(t, 3), 9.5);
  // A slot number past the slots gives 0, not a read out of range.
  EXPECT_EQ(hud_last_lap_seconds(t, 40), 0);
  t.time_trial = true;
  // In a time trial the last lap is the attempt's, and no best lap is shown.
  EXPECT_DOUBLE_EQ(hud_last_lap_seconds(t, 3), 2.0);
  EXPECT_EQ(hud_best_lap_seconds(t, 3), 0);
}

// The board's best lap: the best flying lap, else the first lap of a one-lap
// race (never 0:00 with "(0)"), else none.
TEST_F(hud_texts, board_best_lap_falls_back_to_the_only_lap) {
  struct {
    int32_t laps, best_number;
    double best, first, want;
    int32_t want_number;
  } cases[] = {{5, 3, 41.5, 47.0, 41.5, 3}, {1, 0, 0, 47.0, 47.0, 1}, {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}};
  for (const auto &c : cases) {
    slot_report r = {};
    r.laps = c.laps, r.best_lap_number = c.best_number, r.best_lap = c.best, r.first_lap = c.first;
    // Starting at -1 shows that the lap number is written even when the result is 0.
    int32_t number = -1;
    EXPECT_DOUBLE_EQ(hud_board_best_lap(r, &number), c.want) << c.laps;
    EXPECT_EQ(number, c.want_number) << c.laps;
  }
}

TEST_F(hud_texts, banner_names_the_lappers_in_standings_order) {
  // The standings run 2, 1, 5; each bit in lapped_by is the slot number of a rider who lapped this
  // one.
  places({{2, 0}, {1, 0}, {5, 0}});
  // Bikes are absent here, so each lapper shows as " " + "" + " ".
  t.slots[5].lapped_by = (1u << 1) | (1u << 2);
  // Two lappers give two three-character groups, the second space of one joining the first of the
  // next.
  EXPECT_STREQ(hud_banner_text(out, sizeof out, t, 5), "    ");
  t.slots[5].lapped_by = 1u << 1;
  EXPECT_STREQ(hud_banner_text(out, sizeof out, t, 5), "  ");
  t.slots[5].lapped_by = 0;
  EXPECT_STREQ(hud_banner_text(out, sizeof out, t, 5), "");
  EXPECT_STREQ(hud_banner_text(out, sizeof out, t, -1), "");
}

TEST_F(hud_texts, race_length_title_fade_and_status_lines) {
  // Durations are in ticks of 128 per second, so 600 * 128 is 10 minutes.
  EXPECT_STREQ(hud_race_length_text(out, sizeof out, 600 * 128, 2), "10 minutes + 2 laps");
  // 89 s is cut to whole minutes and gives the singular form.
  EXPECT_STREQ(hud_race_length_text(out, sizeof out, 89 * 128, 0), "1 minute");
  EXPECT_STREQ(hud_race_length_text(out, sizeof out, 0, 1), "1 lap");
  EXPECT_STREQ(hud_race_length_text(out, sizeof out, 60 * 128, 1), "1 minute + 1 lap");
  EXPECT_STREQ(hud_race_length_text(out, sizeof out, 0, 3), "3 laps");
  // The title is opaque at 0 s, half faded at 2.5 s and gone by 3 s.
  EXPECT_FLOAT_EQ(hud_title_alpha(2.5), 0.5f);
  EXPECT_FLOAT_EQ(hud_title_alpha(0), 1.0f);
  EXPECT_FLOAT_EQ(hud_title_alpha(3), 0.0f);
  // A frame time of 0 gives 0 FPS rather than a division by zero.
  EXPECT_STREQ(hud_fps_text(out, sizeof out, hud_frame_rate(0)), "FPS - 0");
  EXPECT_EQ(hud_frame_rate(1.0 / 60), 60);
  // Time counts from the start tick 1000: 75 * 128 + 64 ticks is 75.5 s, or 1:15.5.
  EXPECT_STREQ(hud_time_text(out, sizeof out, 1000 + 128 * 75 + 64, 1000), "Time - 1:15.5 ");
  // A tick before the start reads as zero, not as a negative time.
  EXPECT_STREQ(hud_time_text(out, sizeof out, 10, 1000), "Time - 0:00.0 ");
  EXPECT_STREQ(hud_ping_text(out, sizeof out, 16, -3), "Ping - 125ms (-23ms offset)");
  EXPECT_FLOAT_EQ(hud_status_x(true), 17.5f);
  EXPECT_FLOAT_EQ(hud_status_x(false), 0.0f);
  // 61234 ms is 1 minute 1.234 s.
  EXPECT_STREQ(hud_millis_text(out, sizeof out, 61234), "1:01.234");
}
