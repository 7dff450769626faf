// The session with the real race set-up on a small flat track: the race the
// server announces, and the game tick's online steps for remote bikes.
#include <gtest/gtest.h>

#include "game/game_tick.h"
#include "config/settings.h"
#include "data/data.h"
#include "net/net_fixture.h"
#include "race/lineup.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "race/results.h"
#include "race/timing.h"
#include "sim/assembly.h"
#include "sim/bike.h"
#include "support/flat_track.h"
#include "support/test_env.h"
#include "track/terrain_files.h"
#include "track/track_load.h"
#include "robot/lines.h"
#include "robot/traffic.h"
#include "game/tick_report.h"

namespace {

struct online : ::testing::Test {
  temp_dir home;
  scoped_env xdg{"XDG_DATA_HOME", home.path.c_str()};
  scoped_env kv_home{"KV_HOME", home.path.c_str()};
  net_fixture *f = nullptr;

  void SetUp() override {
    data_reset();
    settings_defaults();
    ASSERT_TRUE(write_flat_track(home.path, "flat", 5, flat_track_gates(2)));
    session_world_create();
    session_clear_slots();
    f = new net_fixture;
    // The real set-up and digest; only the network and the clock are fake.
    net_game.setup_race = f->old_game.setup_race;
    net_game.track_digest = f->old_game.track_digest;
    // The track's real digest, as the server would announce it.
    int32_t lineup[LINEUP_GATES] = {LINEUP_HUMAN};
    race_setup_args a = {lineup, false, false, 0, 3, 0, "flat", nullptr, false, 0};
    ASSERT_TRUE(race_setup(a));
    memcpy(f->digest, track_state.digest, DIGEST_SIZE);
  }
  void TearDown() override {
    delete f;
    session_shutdown();
    timing_lines_prepare_hook = lines_prepare;  // as wired
    data_reset();
  }
  const dReal *chassis(int slot) { return dBodyGetPosition(bike_slot_bike(slot)->chassis); }
  void states(int32_t server_tick, int slot, int32_t tick, const uint8_t *state) {
    f->server_build([&](uint8_t *b) {
      wire_states(b, 7, server_tick, 0, 1);
      return wire_put_state_record(b, 0, (uint32_t)slot, 3, tick, state);
    });
  }
};

}  // namespace

TEST_F(online, the_announced_race_is_set_up) {
  f->race(3);
  ASSERT_EQ(net.state, NET_RACING) << (f->posted().empty() ? "" : f->posted().back());
  EXPECT_EQ(race_start_tick, 1792);
  EXPECT_EQ(bike_slot_kind(3), BIKE_LOCAL);
  EXPECT_EQ(bike_slot_kind(1), BIKE_REMOTE);
  ASSERT_NE(bike_slot_bike(1), nullptr);
  EXPECT_STREQ(bike_slot_bike(1)->rider_number, "7");
  EXPECT_EQ(bike_slot_bike(0), nullptr);
  EXPECT_EQ(bike_slot_bike(2), nullptr);
}

TEST_F(online, remote_bikes_are_carried_forward_at_most_64_ticks) {
  f->race(3);
  ASSERT_EQ(net.state, NET_RACING);
  bike *b = bike_slot_bike(1);
  uint8_t s0[PACKED_STATE_SIZE], s1[PACKED_STATE_SIZE];
  pack_bike_state(b, s0);
  bike_translate(b, -2, 0, 0);  // away from the local bike in slot 3
  pack_bike_state(b, s1);
  int32_t t = sim_tick;
  states(t, 1, t - 4, s0);
  states(t, 1, t, s1);
  f->step();
  double x0 = chassis(1)[0];
  double x[101];
  for (int k = 1; k <= 100; k++) {
    game_tick();
    x[k] = chassis(1)[0];
  }
  // 2 ft per 4 ticks towards -x, carried forward by k - 1 ticks on the k-th tick (the
  // tick counter rises after the step), at most 64.
  EXPECT_NEAR(x0 - x[11], 0.5 * 10, 0.5);
  EXPECT_NEAR(x0 - x[65], 0.5 * 64, 1.5);
  EXPECT_GT(x[64] - x[65], 0.4);
  EXPECT_NEAR(x[100], x[65], 1e-6);
}

TEST_F(online, collisions_stop_after_one_silent_second) {
  f->race(3);
  ASSERT_EQ(net.state, NET_RACING);
  uint8_t s[PACKED_STATE_SIZE];
  pack_bike_state(bike_slot_bike(1), s);
  int32_t t = sim_tick;
  states(t, 1, t, s);
  f->step();
  EXPECT_TRUE(net_slot_collides(1));
  sim_tick = t + 127;
  EXPECT_TRUE(net_slot_collides(1));
  sim_tick = t + 128;
  EXPECT_FALSE(net_slot_collides(1));
}

// The game's results check asks the session through the wired hook.
TEST_F(online, a_silent_remote_rider_no_longer_holds_the_race_open) {
  f->race(3);
  ASSERT_EQ(net.state, NET_RACING);
  uint8_t s[PACKED_STATE_SIZE];
  pack_bike_state(bike_slot_bike(1), s);
  int32_t t = sim_tick;
  states(t, 1, t, s);
  f->step();
  race_timing.bikes[3].finished = true;  // the local player is through
  standings_update();
  ASSERT_EQ(race_timing.standings_count, 2);
  sim_tick = t + 127;
  EXPECT_FALSE(net_rider_silent(1));
  EXPECT_FALSE(results_race_over());  // slot 1 was heard from within the second
  sim_tick = t + 128;
  EXPECT_TRUE(net_rider_silent(1));
  EXPECT_TRUE(results_race_over());
  race_timing.bikes[3].finished = false;
  EXPECT_FALSE(net_rider_silent(3));  // the local player never goes silent
  EXPECT_FALSE(results_race_over());
}

TEST_F(online, warm_up_shows_remote_bikes_127_ticks_late) {
  f->race(RACE_SLOT_NONE);
  ASSERT_EQ(net.state, NET_RACING);
  EXPECT_FALSE(net_player_placed());
  bike *b = bike_slot_bike(1);
  ASSERT_NE(b, nullptr);
  uint8_t s0[PACKED_STATE_SIZE], s1[PACKED_STATE_SIZE];
  pack_bike_state(b, s0);
  double start_x = chassis(1)[0];
  bike_translate(b, 8, 0, 0);
  pack_bike_state(b, s1);
  int32_t t = sim_tick;
  states(t, 1, t, s0);
  states(t + 4, 1, t + 64, s1);
  f->step();
  // Without a race slot states are only stored: the bike stays where it was put.
  EXPECT_NEAR(chassis(1)[0], start_x + 8, 1e-3);
  sim_tick = t + 127;
  net_update_remote_bikes();
  EXPECT_NEAR(chassis(1)[0], start_x, 0.1);
  sim_tick = t + 127 + 32;
  net_update_remote_bikes();
  EXPECT_NEAR(chassis(1)[0], start_x + 4, 0.1);  // halfway between the two states
}

// The server refused the player's newest crossing: his own count goes back to
// the server's, so both rank him alike; a refusal of an older crossing, or of
// another race, leaves it.
TEST_F(online, a_refused_crossing_takes_the_players_count_back_to_the_servers) {
  f->race(3);
  ASSERT_EQ(net.state, NET_RACING);
  ASSERT_TRUE(timing_is_active());
  sim_tick = 2000;
  for (int32_t k = 0; k < 3; k++) ASSERT_TRUE(timing_set_crossing(3, k, 1900 + k));
  f->step();  // the racing step reports gate 2
  ASSERT_EQ(net.last_sent_gates, 3);
  int32_t number = 0;
  auto refuse = [&](int32_t race, int32_t k, int32_t n) {
    uint8_t p[12];
    wire_put_int(p, race);
    wire_put_int(p + 4, k);
    wire_put_int(p + 8, n);
    f->server_build([&](uint8_t *b) { return wire_server_reliable(b, number++, RELIABLE_CROSSING_REFUSED, p, 12); });
    f->step();
  };
  refuse(6, 2, 1);  // another race
  refuse(7, 1, 1);  // not the newest
  refuse(7, 2, 3);  // a count that is no refusal
  EXPECT_EQ(race_timing.bikes[3].gates_passed, 3);
  refuse(7, 2, 2);
  EXPECT_EQ(race_timing.bikes[3].gates_passed, 2);
  EXPECT_EQ(net.last_sent_gates, 2);
  EXPECT_EQ(crossing_tick(3, 1), 1901);
  EXPECT_EQ(crossing_tick(3, 2), -1);
  EXPECT_EQ(net.expected_reliable, number);
}

// The server closed the race: every rider's gates and latest crossing become
// the server's, the results are final in its order, and the player reports
// nothing more of that race.
TEST_F(online, a_closed_race_takes_the_servers_order_gates_and_times) {
  f->race(3);
  ASSERT_EQ(net.state, NET_RACING);
  sim_tick = 2000;
  for (int32_t k = 0; k < 3; k++) ASSERT_TRUE(timing_set_crossing(3, k, 1900 + k));
  for (int32_t k = 0; k < 2; k++) ASSERT_TRUE(timing_set_crossing(1, k, 1800 + k));
  f->step();
  const int queued = net.queue_count;
  uint8_t p[8 + 36];
  wire_put_int(p, 7);
  wire_put_int(p + 4, 3);
  // The third row's crossing lies before any race: it is not taken.
  const int32_t rows[] = {1, 3, 1990, 3, 2, 1950, 2, 1, -5};
  for (int i = 0; i < 9; i++) wire_put_int(p + 8 + 4 * i, rows[i]);
  f->server_build([&](uint8_t *b) { return wire_server_reliable(b, 0, RELIABLE_RACE_RESULTS, p, sizeof p); });
  f->step();
  int32_t order[WIRE_SLOTS];
  ASSERT_EQ(net_server_order(7, order), 2);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 3);
  EXPECT_EQ(net_server_order(6, order), -1);
  EXPECT_EQ(race_timing.bikes[3].gates_passed, 2);
  EXPECT_EQ(crossing_tick(3, 1), 1950);
  EXPECT_EQ(race_timing.bikes[1].gates_passed, 3);
  EXPECT_EQ(crossing_tick(1, 2), 1990);
  EXPECT_TRUE(race_timing.results_final);
  ASSERT_GE(race_results.count, 2);
  EXPECT_EQ(race_results.rows[0].slot, 1);
  EXPECT_EQ(race_results.rows[1].slot, 3);
  ASSERT_TRUE(timing_set_crossing(3, 2, 2001));
  f->step(4);
  EXPECT_EQ(net.queue_count, queued);  // no crossing of a closed race
}

// A rider the server says left is off the course at once; the player's own
// slot and another race's message change nothing.
TEST_F(online, a_rider_who_left_is_taken_off_the_course) {
  f->race(3);
  ASSERT_EQ(net.state, NET_RACING);
  ASSERT_NE(bike_slot_bike(1), nullptr);
  int32_t number = 0;
  auto left = [&](int32_t race, int32_t slot) {
    uint8_t p[8];
    wire_put_int(p, race);
    wire_put_int(p + 4, slot);
    f->server_build([&](uint8_t *b) { return wire_server_reliable(b, number++, RELIABLE_RIDER_LEFT, p, 8); });
    f->step();
  };
  left(6, 1);
  left(7, 3);
  left(7, 40);
  EXPECT_NE(bike_slot_bike(1), nullptr);
  EXPECT_NE(bike_slot_bike(3), nullptr);
  left(7, 1);
  EXPECT_EQ(bike_slot_bike(1), nullptr);
  EXPECT_FALSE(race_timing.bikes[1].present);
  char line[128];
  EXPECT_FALSE(net_slot_line(1, line, sizeof line));
  EXPECT_NE(bike_slot_bike(3), nullptr);
  game_tick();  // and the tick goes on without it
}

// A rider who finished and then left is off the course, but the closed
// race's order keeps him: the final results and the results board list him
// in the server's place, with the number he rode.
TEST_F(online, a_rider_who_left_keeps_his_place_when_the_race_closes) {
  f->race(3, 0, 1);
  ASSERT_EQ(net.state, NET_RACING);
  sim_tick = 2000;
  ASSERT_TRUE(timing_set_crossing(1, 0, 1800));
  ASSERT_TRUE(timing_set_crossing(1, 1, 1850));  // through the finish first
  ASSERT_TRUE(timing_set_crossing(3, 0, 1810));
  ASSERT_TRUE(timing_set_crossing(3, 1, 1900));
  f->step();
  uint8_t p[8 + 24];
  wire_put_int(p, 7);
  wire_put_int(p + 4, 1);
  f->server_build([&](uint8_t *b) { return wire_server_reliable(b, 0, RELIABLE_RIDER_LEFT, p, 8); });
  f->step();
  ASSERT_EQ(bike_slot_bike(1), nullptr);
  EXPECT_EQ(race_timing.standings_count, 1);
  wire_put_int(p + 4, 2);
  const int32_t rows[] = {1, 2, 1850, 3, 2, 1900};
  for (int i = 0; i < 6; i++) wire_put_int(p + 8 + 4 * i, rows[i]);
  f->server_build([&](uint8_t *b) { return wire_server_reliable(b, 1, RELIABLE_RACE_RESULTS, p, sizeof p); });
  f->step();
  ASSERT_TRUE(race_timing.results_final);
  ASSERT_EQ(race_results.count, 2);
  EXPECT_EQ(race_results.rows[0].slot, 1);
  EXPECT_TRUE(race_results.rows[0].finished);
  EXPECT_STREQ(race_results.rows[0].number, "7");
  EXPECT_STREQ(race_results.rows[0].model, "yz250");
  EXPECT_EQ(crossing_tick(1, 0), 1800);  // his own crossings, kept
  EXPECT_EQ(bike_slot_bike(1), nullptr);  // still off the course
  tick_report_publish();
  ASSERT_EQ(game_report.standings_count, 2);
  EXPECT_EQ(game_report.order[0], 1);
  EXPECT_TRUE(game_report.slots[1].finished);
  EXPECT_STREQ(game_report.slots[1].number, "7");
  EXPECT_STREQ(game_report.slots[3].number, bike_slot_bike(3)->rider_number);
  game_tick();  // and the tick goes on without his bike
}

// A remote bike that has sent nothing for a second is no traffic to a robot:
// it takes part in no collision, so nobody waits behind it (a rider killed
// before the server times him out).
TEST_F(online, a_robot_does_not_wait_behind_a_remote_bike_gone_silent) {
  f->race(3);
  ASSERT_EQ(net.state, NET_RACING);
  traffic_bike_silent_hook = net_bike_silent;  // as wired
  bike *me = bike_slot_bike(3), *other = bike_slot_bike(1);
  // The remote bike 10 ft in front of the local bike's front wheel.
  const dReal *front = dBodyGetPosition(me->front_wheel);
  dVector3 h;
  dBodyVectorToWorld(me->chassis, 0, 0, -1, h);
  const dReal *c = dBodyGetPosition(other->chassis);
  bike_translate(other, front[0] + 10 * h[0] - c[0], 0, front[2] + 10 * h[2] - c[2]);
  uint8_t s[PACKED_STATE_SIZE];
  pack_bike_state(other, s);
  int32_t t = sim_tick;
  states(t, 1, t, s);
  f->step();
  int blocker = -1;
  sim_tick = t + 127;
  EXPECT_FALSE(net_bike_silent(1));
  EXPECT_LT(traffic_front_guard(3, 30, &blocker), 30);
  EXPECT_EQ(blocker, 1);
  sim_tick = t + 128;
  EXPECT_TRUE(net_bike_silent(1));
  EXPECT_FALSE(net_bike_silent(3));  // the local bike is never silent
  EXPECT_EQ(traffic_front_guard(3, 30, &blocker), 1e300);
  EXPECT_EQ(blocker, -1);
  traffic_bike_silent_hook = nullptr;
}
