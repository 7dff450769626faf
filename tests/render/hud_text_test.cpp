// The HUD's texts as pure functions of the timing and session records.
#include <gtest/gtest.h>

#include <string>

#include "base/game_clock.h"
#include "race/race_setup.h"
#include "race/timing.h"
#include "render/hud_text.h"
#include "track/timing_gates.h"

namespace {

struct hud_texts : ::testing::Test {
  char out[1024];
  void SetUp() override {
    timing_bikes_reset();
    timing_gates_reset();
    race_session = race_session_state{};
    race_timing.standings_count = 0;
    race_start_tick = 0;
    race_course.active = true;
    race_course.first_count = 2;
    race_course.normal_count = 2;
  }
  void TearDown() override {
    timing_bikes_reset();
    timing_gates_reset();
    race_timing.standings_count = 0;
  }
  // Gates 0..ticks.size()-1 crossed at the given ticks; returns the entry.
  standings_entry rider(int slot, std::initializer_list<int32_t> ticks) {
    int32_t k = 0;
    for (int32_t t : ticks) timing_set_crossing(slot, k++, t);
    return {slot, k, k ? *(ticks.end() - 1) : 0};
  }
  void standings(std::initializer_list<standings_entry> list) {
    int i = 0;
    for (const standings_entry &e : list) race_timing.standings[i++] = e;
    race_timing.standings_count = i;
  }
};

}  // namespace

TEST_F(hud_texts, gap_is_the_leaders_lead_and_the_others_deficit) {
  standings({rider(3, {128, 256, 384}), rider(7, {140, 300, 512})});
  EXPECT_STREQ(hud_gap_text(out, sizeof out, hud_gap_seconds(0)), "+1.0 ");
  EXPECT_STREQ(hud_gap_text(out, sizeof out, hud_gap_seconds(1)), "-1.0 ");
  // Different counts compare the smaller count's last gate.
  standings({rider(3, {128, 256, 384, 500}), rider(7, {140, 300})});
  EXPECT_DOUBLE_EQ(hud_gap_seconds(1), (256 - 300) / 128.0);
}

TEST_F(hud_texts, gap_without_a_shared_gate_or_rival_is_zero) {
  standings({rider(3, {128})});
  EXPECT_EQ(hud_gap_seconds(0), 0);
  timing_bikes_reset();
  standings({rider(3, {128}), rider(7, {})});  // no gate passed: gate -1 is not crossed
  EXPECT_EQ(hud_gap_seconds(0), 0);
  EXPECT_EQ(hud_gap_seconds(1), 0);
}

TEST_F(hud_texts, position_and_lap_lines) {
  standings({rider(3, {128, 1280, 1920, 2560})});
  EXPECT_STREQ(hud_position_text(out, sizeof out, 3, 0), "L3 P1");
  race_session.time_trial = true;
  EXPECT_STREQ(hud_position_text(out, sizeof out, 3, 4), "P5");
  race_session.time_trial = false;
  EXPECT_STREQ(hud_lap_text(out, sizeof out, "Last - ", 65.43, " "), "Last - 1:05.4 ");
  EXPECT_STREQ(hud_lap_text(out, sizeof out, "Best - ", 9.99, ""), "Best - 0:09.9");
}

TEST_F(hud_texts, last_lap_shows_from_the_second_completed_lap) {
  timing_set_crossing(3, 0, 128);
  timing_set_crossing(3, 1, 1280);  // lap 1 done
  EXPECT_EQ(hud_last_lap_seconds(3), 0);
  timing_set_crossing(3, 2, 1920);
  timing_set_crossing(3, 3, 2560);  // lap 2 done, 1280 ticks
  EXPECT_DOUBLE_EQ(hud_last_lap_seconds(3), 10.0);
  EXPECT_DOUBLE_EQ(hud_best_lap_seconds(3), 10.0);
  race_session.time_trial = true;
  race_session.last_lap_time = 256;
  EXPECT_DOUBLE_EQ(hud_last_lap_seconds(3), 2.0);
}

TEST_F(hud_texts, banner_names_close_lappers_in_standings_order_and_needs_timing) {
  standings({rider(1, {0, 0, 0, 0, 0, 0, 500}), rider(2, {0, 0, 0, 0, 0, 400}), rider(5, {100, 200, 300, 400})});
  // Bikes are absent here, so each lapper shows as " " + "" + " ".
  EXPECT_STREQ(hud_banner_text(out, sizeof out, 5, 2), "    ");
  race_timing.standings[0].latest_tick = 300 + 3 * 128;  // 3 s behind: no longer close
  EXPECT_STREQ(hud_banner_text(out, sizeof out, 5, 2), "  ");
  race_course.normal_count = 0;
  EXPECT_STREQ(hud_banner_text(out, sizeof out, 5, 2), "");
  race_course.normal_count = 2;
  race_course.active = false;
  EXPECT_STREQ(hud_banner_text(out, sizeof out, 5, 2), "");
}

TEST_F(hud_texts, race_length_title_fade_and_status_lines) {
  EXPECT_STREQ(hud_race_length_text(out, sizeof out, 600 * 128, 2), "10 minutes + 2 laps");
  EXPECT_STREQ(hud_race_length_text(out, sizeof out, 89 * 128, 0), "1 minutes");
  EXPECT_STREQ(hud_race_length_text(out, sizeof out, 0, 3), "3 laps");
  EXPECT_FLOAT_EQ(hud_title_alpha(2.5), 0.5f);
  EXPECT_FLOAT_EQ(hud_title_alpha(0), 1.0f);
  EXPECT_FLOAT_EQ(hud_title_alpha(3), 0.0f);
  EXPECT_STREQ(hud_fps_text(out, sizeof out, hud_frame_rate(0)), "FPS - 0");
  EXPECT_EQ(hud_frame_rate(1.0 / 60), 60);
  EXPECT_STREQ(hud_time_text(out, sizeof out, 1000 + 128 * 75 + 64, 1000), "Time - 1:15.5 ");
  EXPECT_STREQ(hud_time_text(out, sizeof out, 10, 1000), "Time - 0:00.0 ");
  EXPECT_STREQ(hud_ping_text(out, sizeof out, 16, -3), "Ping - 125ms (-23ms offset)");
  EXPECT_FLOAT_EQ(hud_status_x(true), 17.5f);
  EXPECT_FLOAT_EQ(hud_status_x(false), 0.0f);
  EXPECT_STREQ(hud_millis_text(out, sizeof out, 61234), "1:01.234");
}
