// The tick report against the race timing: hand-made crossings for the gaps,
// laps and riders about to lap, then a short robot race on the default course
// checked tick after tick against what the timing says.
#include <gtest/gtest.h>

#include <initializer_list>

#include "base/game_clock.h"
#include "base/message_log.h"
#include "base/run_options.h"
#include "config/run_options_derive.h"
#include "config/settings.h"
#include "data/data.h"
#include "game/game_tick.h"
#include "game/tick_report.h"
#include "platform/log.h"
#include "race/lineup.h"
#include "race/race_events.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "race/timing.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "support/test_env.h"
#include "track/timing_gates.h"

namespace {

// F = 2 gates on the first lap, N = 2 on the others.
struct report_from_timing : ::testing::Test {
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
    tick_report_publish();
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
    tick_report_publish();
  }
  static const slot_report &of(int slot) { return game_report.slots[slot]; }
};

}  // namespace

TEST_F(report_from_timing, gaps_compare_the_last_gate_both_have_passed) {
  standings({rider(3, {128, 256, 384, 500}), rider(7, {140, 300}), rider(9, {150, 320})});
  EXPECT_EQ(game_report.standings_count, 3);
  EXPECT_EQ(game_report.order[1], 7);
  EXPECT_EQ(of(9).position, 2);
  EXPECT_EQ(of(3).gap_ahead, 0);
  EXPECT_EQ(of(3).gap_leader, 0);
  EXPECT_DOUBLE_EQ(of(7).gap_ahead, (300 - 256) / 128.0);  // fewer gates: gate 1 of both
  EXPECT_DOUBLE_EQ(of(9).gap_ahead, (320 - 300) / 128.0);  // same gates: the latest crossings
  EXPECT_DOUBLE_EQ(of(9).gap_leader, (320 - 256) / 128.0);
  // Absent from the standings: placed after everyone, no gaps.
  EXPECT_FALSE(of(5).in_standings);
  EXPECT_EQ(of(5).position, 3);
}

TEST_F(report_from_timing, gap_without_a_shared_gate_or_rival_is_zero) {
  standings({rider(3, {128})});
  EXPECT_EQ(of(3).gap_ahead, 0);
  timing_bikes_reset();
  standings({rider(3, {128}), rider(7, {})});  // no gate passed: gate -1 is not crossed
  EXPECT_EQ(of(7).gap_ahead, 0);
  EXPECT_EQ(of(7).gap_leader, 0);
}

TEST_F(report_from_timing, laps_and_lap_times_from_the_second_completed_lap) {
  timing_set_crossing(3, 0, 128);
  timing_set_crossing(3, 1, 1280);  // lap 1 done
  tick_report_publish();
  EXPECT_EQ(of(3).laps, 1);
  EXPECT_EQ(of(3).last_lap, 0);
  EXPECT_EQ(of(3).best_lap_number, 0);
  EXPECT_DOUBLE_EQ(of(3).first_lap, (1280 - 0) / 128.0);  // from the start
  timing_set_crossing(3, 2, 1920);
  timing_set_crossing(3, 3, 2560);  // lap 2 done, 1280 ticks
  timing_set_crossing(3, 4, 2900);
  timing_set_crossing(3, 5, 3712);  // lap 3 done, 1152 ticks
  tick_report_publish();
  EXPECT_EQ(of(3).laps, 3);
  EXPECT_DOUBLE_EQ(of(3).last_lap, 9.0);
  EXPECT_DOUBLE_EQ(of(3).best_lap, 9.0);
  EXPECT_EQ(of(3).best_lap_number, 3);
  race_session.time_trial = true;
  race_session.last_lap_time = 256;
  tick_report_publish();
  EXPECT_TRUE(game_report.time_trial);
  EXPECT_DOUBLE_EQ(game_report.attempt_last_lap, 2.0);
}

TEST_F(report_from_timing, riders_about_to_lap_are_a_lap_up_and_close_behind) {
  standings({rider(1, {0, 0, 0, 0, 0, 0, 500}), rider(2, {0, 0, 0, 0, 0, 400}), rider(5, {100, 200, 300, 400})});
  EXPECT_EQ(of(5).lapped_by, (1u << 1) | (1u << 2));
  EXPECT_EQ(of(2).lapped_by, 0u);  // on the same lap as the leader
  race_timing.standings[0].latest_tick = 300 + 3 * 128;  // 3 s behind: no longer close
  tick_report_publish();
  EXPECT_EQ(of(5).lapped_by, 1u << 2);
  race_course.normal_count = 0;
  tick_report_publish();
  EXPECT_EQ(of(5).lapped_by, 0u);
  race_course.normal_count = 2;
  race_course.active = false;
  tick_report_publish();
  EXPECT_EQ(of(5).lapped_by, 0u);
}

namespace {

const race_events_ops no_events = {};

struct robot_race : ::testing::Test {
  temp_dir home;
  scoped_env xdg{"XDG_DATA_HOME", home.path.c_str()};
  scoped_env root{"KV_HOME", KV_BUILD_DIR "/game"};
  void SetUp() override {
    data_reset();
    message_log_clear();
    settings_defaults();
    run_options_defaults(&run_opts);
    run_options_derive(&run_opts);
    run_opts.learn_lines = false;
    debug_level = 0;
    race_events_install(&no_events);
    session_world_create();
    session_clear_slots();
  }
  void TearDown() override {
    session_shutdown();
    race_events_install(nullptr);
    data_reset();
  }
};

// The gap at the last gate both riders have crossed, straight from the crossings.
double crossing_gap(const standings_entry &me, const standings_entry &ahead) {
  int32_t g = me.gates_passed, h = ahead.gates_passed;
  int32_t k = (g < h ? g : h) - 1;
  int32_t mine = crossing_tick(me.slot, k), theirs = crossing_tick(ahead.slot, k);
  return k < 0 || mine <= 0 || theirs <= 0 ? 0 : (mine - theirs) * TICK_LENGTH;
}

}  // namespace

TEST_F(robot_race, every_tick_publishes_what_the_timing_says) {
  int32_t lineup[LINEUP_GATES] = {};
  for (int g = 0; g < 6; g++) lineup[g] = LINEUP_ROBOT;
  race_setup_args a = {};
  a.lineup = lineup, a.laps = 1, a.skill = 1, a.track = "dozavurozu";
  ASSERT_TRUE(race_setup(a));
  int compared = 0;
  // Through the gate drop until the field is spread over the first gates.
  for (int tick = 0; tick < race_start_tick + 30 * 128; tick++) {
    game_tick();
    const tick_report &t = game_report;
    ASSERT_EQ(t.tick, sim_tick);
    if (tick % 16) continue;
    ASSERT_EQ(t.standings_count, race_timing.standings_count);
    const standings_entry *list = race_timing.standings;
    for (int i = 0; i < t.standings_count; i++) {
      const int s = list[i].slot;
      const slot_report &r = t.slots[s];
      ASSERT_EQ(t.order[i], s);
      EXPECT_EQ(r.position, standings_index(s));
      EXPECT_EQ(r.laps, laps_completed(s));
      EXPECT_EQ(r.speed, bike_speed(bike_slot_bike(s)));
      if (i == 0) continue;
      EXPECT_DOUBLE_EQ(r.gap_ahead, crossing_gap(list[i], list[i - 1])) << "tick " << sim_tick << " place " << i;
      EXPECT_DOUBLE_EQ(r.gap_leader, crossing_gap(list[i], list[0])) << "tick " << sim_tick << " place " << i;
      compared += r.gap_ahead > 0;
    }
  }
  EXPECT_GT(compared, 0);  // the field did spread over the gates
  EXPECT_GT(race_timing.standings[0].gates_passed, 1);
}
