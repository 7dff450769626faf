// Where a finished robot stops: a spot beside the rest of its path, clear of
// every riding line of the course (another stretch of track close by on the
// infield side rules that side out), of the other finished robots' spots,
// and far enough along for a gentle turn off the line.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "robot/autopilot.h"
#include "robot/lines.h"
#include "robot/park.h"
#include "robot/roster.h"
#include "support/test_env.h"
#include "track/heightfield.h"
#include "track/statues.h"
#include "track/terrain_files.h"

namespace {

constexpr float MIDDLE = 1024;

// A straight north (-z) at x, points 10 ft apart.
std::vector<line_point> straight(float x, int n) {
  std::vector<line_point> p;
  for (int i = 0; i < n; i++) p.push_back({x, 0.5f, MIDDLE - 10.0f * i, 40, 0});
  return p;
}

struct parking : ::testing::Test {
  temp_dir home;
  scoped_env xdg{"XDG_DATA_HOME", home.path.c_str()};
  scoped_env kv_home{"KV_HOME", home.path.c_str()};
  void SetUp() override {
    ASSERT_TRUE(heightfield_create(9, 4, 0));
    lines_prepare_counts(1, 1);
    statues_clear();
  }
  void TearDown() override {
    autopilot_clear_all();
    lines_clear();
    heightfield_release();
  }
  // The robot in `slot` rides the line at x = MIDDLE; its path is that line.
  robot_state &robot(int slot, const std::vector<line_point> &p) {
    autopilot_reset(slot, PERSONALITY_VASK);
    robot_state &r = robot_states[slot];
    r.path = (line_point *)calloc(p.size(), sizeof(line_point));
    std::copy(p.begin(), p.end(), r.path);
    r.path_count = r.path_capacity = (int32_t)p.size();
    return r;
  }
};

TEST_F(parking, the_spot_lies_clear_of_every_line_on_the_free_side_and_ahead) {
  struct side_case {
    float other_x;  // a second stretch of track, parallel, this far right of the line
    bool right;     // the side the spot should lie on (the infield is to the right)
  };
  // 30 ft to the right leaves no room there (16 ft from both lines): the
  // spot goes to the left; 70 ft leaves the infield free.
  const side_case cases[] = {{30, false}, {70, true}};
  for (const side_case &c : cases) {
    SCOPED_TRACE(c.other_x);
    lines_prepare_counts(1, 1);
    const std::vector<line_point> mine = straight(MIDDLE, 20), other = straight(MIDDLE + c.other_x, 20);
    line_add(0, 0, mine.data(), (int)mine.size(), 1000, 2000);
    line_add(1, 0, other.data(), (int)other.size(), 1000, 2000);
    robot_state &r = robot(0, mine);
    double spot[2];
    ASSERT_TRUE(park_spot_choose(r, 0, MIDDLE, MIDDLE, 1, spot));
    EXPECT_GE(park_line_distance(spot[0], spot[1]), PARK_LINE_CLEAR);
    EXPECT_EQ(spot[0] > MIDDLE, c.right);
    EXPECT_GE(MIDDLE - spot[1], PARK_AHEAD_MIN);  // along the path, past the turn off it
    EXPECT_LE(MIDDLE - spot[1], 190);             // short of the path's end
    autopilot_clear_all();
  }
}

TEST_F(parking, later_finishers_stop_short_of_the_ones_standing_and_apart) {
  const std::vector<line_point> mine = straight(MIDDLE, 20);
  line_add(0, 0, mine.data(), (int)mine.size(), 1000, 2000);
  std::vector<double> along;
  for (int slot = 0; slot < 6; slot++) {
    robot_state &r = robot(slot, mine);
    double spot[2];
    ASSERT_TRUE(park_spot_choose(r, slot, MIDDLE, MIDDLE, 1, spot));
    for (int s = 0; s < slot; s++)
      EXPECT_GE(std::hypot(robot_states[s].park_x - spot[0], robot_states[s].park_z - spot[1]), PARK_BIKE_CLEAR);
    r.park_state = 1, r.park_x = (float)spot[0], r.park_z = (float)spot[1];
    along.push_back(MIDDLE - spot[1]);
  }
  // The first finisher rides farthest; nobody stops beyond one standing.
  for (size_t i = 1; i < along.size(); i++) EXPECT_LE(along[i], along[i - 1]);
}

TEST_F(parking, no_spot_where_the_lines_leave_no_room) {
  // Lines every 20 ft on both sides: nowhere 16 ft from all of them.
  for (int k = -4; k <= 4; k++) {
    const std::vector<line_point> p = straight(MIDDLE + 20.0f * k, 20);
    line_add(k == 0 ? 0 : 1, k + 4, p.data(), (int)p.size(), 1000, 2000);
  }
  robot_state &r = robot(0, straight(MIDDLE, 20));
  double spot[2];
  EXPECT_FALSE(park_spot_choose(r, 0, MIDDLE, MIDDLE, 1, spot));
}

}  // namespace
