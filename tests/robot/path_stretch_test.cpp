// The traffic stretch measured once per tick places every bike exactly as
// place_on_path does, and its box rejects only bikes that would be placed
// wide of the path or not at all.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "robot/autopilot.h"
#include "robot/path_stretch.h"
#include "robot/traffic.h"

TEST(path_stretch, places_like_place_on_path_and_rejects_only_wide_bikes) {
  std::mt19937 rng(36);
  std::uniform_real_distribution<double> unit(0, 1);
  constexpr double WIDE = 14;
  int placed = 0, rejected = 0;
  for (int path = 0; path < 200; path++) {
    // A wandering path with repeated points (zero-length segments) now and then.
    std::vector<line_point> points;
    double x = 500, z = 500, heading = 6.3 * unit(rng);
    for (int i = 0; i < 24; i++) {
      points.push_back({(float)x, 0, (float)z, 30, 0});
      if (unit(rng) < 0.1) continue;
      heading += unit(rng) - 0.5;
      const double step = 2 + 10 * unit(rng);
      x += step * std::cos(heading), z += step * std::sin(heading);
    }
    robot_state r{};
    r.path = points.data();
    r.path_count = (int32_t)points.size();
    for (int probe = 0; probe < 40; probe++) {
      const double from = probe == 0 ? -1 : 20 * unit(rng), points_ahead = 1 + (int)(10 * unit(rng));
      path_stretch s;
      path_stretch_make(r, from, (int)points_ahead, &s);
      const line_point c = points[(int)(unit(rng) * 23)];
      const double pos[3] = {c.x + 80 * (unit(rng) - 0.5), 0, c.z + 80 * (unit(rng) - 0.5)};
      const double vel[3] = {30 * (unit(rng) - 0.5), 0, 30 * (unit(rng) - 0.5)};
      path_place want = {7, 7, 7}, got = {7, 7, 7};
      const bool want_found = place_on_path(r, from, (int)points_ahead, pos, vel, &want);
      if (s.usable) {
        ASSERT_EQ(path_stretch_place(s, pos, vel, &got), want_found);
        EXPECT_EQ(got.ahead, want.ahead);
        EXPECT_EQ(got.lateral, want.lateral);
        EXPECT_EQ(got.speed, want.speed);
      } else {
        EXPECT_LT(from, 0);
      }
      if (path_stretch_wide(s, pos[0], pos[2], WIDE)) {
        rejected++;
        EXPECT_TRUE(!want_found || std::fabs(want.lateral) > WIDE) << pos[0] << " " << pos[2];
      } else if (want_found) {
        placed++;
      }
    }
  }
  EXPECT_GT(placed, 1000);
  EXPECT_GT(rejected, 1000);
}
