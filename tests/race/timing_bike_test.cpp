/*
 * Checks that timing reads a bike's front wheel against one gate at x = 100 facing +x with radius
 * 2, and that a counted crossing clears the bike's down flag. The fixture clears the global timing
 * and gate state after each test, then lets the world fixture finish.
 */
#include "race/timing_bike.h"

#include "race/timing.h"
#include "track/timing_gates.h"
#include "sim/bike.h"
#include "sim/world_fixture.h"
#include "support/timing_reset.h"

namespace {

struct timing_bike_test : world_test {
  void TearDown() override {
    timing_reset_all();
    timing_gates_reset();
    world_test::TearDown();
  }
};

}  // namespace

// The gate test reads the front wheel; a new gate count clears the down flag.
TEST_F(timing_bike_test, front_wheel_crossing_clears_the_down_flag) {
  timing_gates_reset();
  timing_gate &g = race_course.gates[race_course.gate_count++];
  g.position[0] = 100;
  g.direction[0] = 1;
  g.radius = 2;
  race_course.first_count = race_course.normal_count = 1;
  race_course.first_segments = race_course.normal_segments = 1;
  race_course.active = true;
  race_timing.race_laps = 5;

  bike *b = make();
  ASSERT_NE(b, nullptr);
  timing_sync_present();
  EXPECT_TRUE(race_timing.bikes[0].present);
  EXPECT_FALSE(race_timing.bikes[1].present);

  b->down_flag = 1;
  // Only the chassis is past the gate; the front wheel at x = 98 is behind it, so nothing counts.
  dBodySetPosition(b->chassis, 100.5, 0, 0);  // the chassis alone is not enough
  dBodySetPosition(b->front_wheel, 98, 0, 0);
  sim_tick = 40;
  timing_update_bike(0);
  EXPECT_EQ(race_timing.bikes[0].gates_passed, 0);
  EXPECT_EQ(b->down_flag, 1);

  // The height of 3 exceeds the radius, yet the crossing counts: only x and z are measured, giving
  // about 0.71 from the centre.
  dBodySetPosition(b->front_wheel, 100.5, 3, 0.5);
  timing_update_bike(0);
  EXPECT_EQ(race_timing.bikes[0].gates_passed, 1);
  EXPECT_EQ(crossing_tick(0, 0), 40);
  EXPECT_EQ(b->down_flag, 0);
  EXPECT_EQ(b->finished, 0);

  timing_update_bike(7);  // an empty slot: nothing
  EXPECT_FALSE(race_timing.bikes[7].present);
}
