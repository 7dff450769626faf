// The fence at the terrain's edge: a bike ridden at it from any side, or
// into a corner, stops at the fence line and stays inside the square.
#include <cmath>

#include "sim/bike.h"
#include "sim/border.h"
#include "sim/contact.h"
#include "sim/step.h"
#include "sim/test_rider.h"
#include "sim/world_fixture.h"
#include "track/heightfield.h"
#include "track/terrain_files.h"

namespace {

constexpr int SHIFT = 6;        // 64 x 64 tiles
constexpr float SPACING = 2;    // a 256 ft square
constexpr double SIDE = 256, MIDDLE = 128;

struct border : world_test {
  void SetUp() override {
    world_test::SetUp();
    ASSERT_TRUE(heightfield_create(SHIFT, SPACING, 0));
  }
  void TearDown() override {
    heightfield_release();
    world_test::TearDown();
  }
  void tick(bike *b) {
    bike_ground_contacts(b);
    bike_border_contacts(b);
    sim_world_step();
    bike_step(b, true);
    sim_tick++;
  }
};

TEST_F(border, square_follows_the_terrain_size) {
  border_square sq = border_of(&terrain);
  ASSERT_TRUE(sq.active);
  EXPECT_DOUBLE_EQ(sq.low, BORDER_INSET);
  EXPECT_DOUBLE_EQ(sq.high, SIDE - BORDER_INSET);
  heightfield_release();
  EXPECT_FALSE(border_of(&terrain).active);
}

// Full speed at each side and diagonally into a corner, with the throttle held
// after the bike meets the fence: every wheel and the chassis stay inside.
TEST_F(border, a_bike_ridden_at_the_fence_stays_inside) {
  const double headings[] = {0, M_PI / 2, M_PI, -M_PI / 2, M_PI / 4};
  for (double heading : headings) {
    SCOPED_TRACE(heading);
    bike *b = make();
    ASSERT_NE(b, nullptr);
    bike_set_option(b, OPTION_AUTO_SHIFT, true);
    bike_rotate(b, 0, 1, 0, heading);
    bike_translate(b, MIDDLE, 0.15, MIDDLE);
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 128 * 12; i++) {
      bike_apply_controls(b, test_rider_controls(b, {70, heading}));
      tick(b);
      for (dBodyID body : {b->chassis, b->front_wheel, b->rear_wheel}) {
        const dReal *p = dBodyGetPosition(body);
        for (int k : {0, 2}) lo = std::fmin(lo, p[k]), hi = std::fmax(hi, p[k]);
      }
    }
    // It got there, and not through.
    EXPECT_LT(std::fmin(lo - BORDER_INSET, SIDE - BORDER_INSET - hi), 3);
    EXPECT_GT(lo, BORDER_INSET - 1);
    EXPECT_LT(hi, SIDE - BORDER_INSET + 1);
    bike_destroy(b);
  }
}

}  // namespace
