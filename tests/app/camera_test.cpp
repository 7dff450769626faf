#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "app/camera.h"
#include "app/main_loop.h"
#include "config/settings.h"

namespace {

struct camera_fixture : ::testing::Test {
  void SetUp() override {
    settings_defaults();
    camera_defaults();
  }
};

// With no bike in the viewed slot every mode falls back to the trackside
// camera; the record carries the viewport, mode and ghost flag unchanged.
TEST_F(camera_fixture, without_a_bike_the_view_is_the_trackside_camera) {
  const float at[3] = {10, 20, 30};
  camera_place_trackside(at);
  app_camera.trackside.yaw = 0.5f;
  const int viewport[2] = {640, 480};
  for (int mode : {VIEW_RIDE, VIEW_ORBIT, VIEW_TRACKSIDE}) {
    render_view v = camera_view(mode, 3, viewport, true);
    EXPECT_EQ(v.viewed_slot, -1);
    EXPECT_EQ(v.view_mode, mode);
    EXPECT_FALSE(v.first_person);
    EXPECT_TRUE(v.ghosts);
    EXPECT_EQ(v.viewport[0], 640);
    EXPECT_EQ(v.viewport[1], 480);
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(v.camera.position[k], at[k]);
      EXPECT_EQ(v.camera.velocity[k], 0);
    }
    // Looking along the yaw: forward is minus the rotation's third column.
    EXPECT_NEAR(-v.camera.rotation[2], std::sin(0.5f), 1e-5);
    EXPECT_NEAR(-v.camera.rotation[8], std::cos(0.5f), 1e-5);
  }
}

// Each mode steers only its own camera: orbit turns and closes in (never
// nearer than 0.25 ft), riding leaves both cameras as they were.
TEST_F(camera_fixture, controls_steer_only_the_camera_of_the_mode) {
  float a[ACTION_COUNT] = {};
  a[ACTION_STEER] = 1;
  a[ACTION_THROTTLE] = 1;
  const camera_state before = app_camera;
  camera_controls(VIEW_RIDE, 0, a, false);
  EXPECT_EQ(memcmp(&before, &app_camera, sizeof before), 0);

  for (int i = 0; i < 1000; i++) camera_controls(VIEW_ORBIT, 0, a, false);
  EXPECT_FLOAT_EQ(app_camera.orbit.distance, 0.25f);
  EXPECT_NE(app_camera.orbit.yaw, before.orbit.yaw);
  EXPECT_EQ(app_camera.trackside.yaw, before.trackside.yaw);

  camera_controls(VIEW_TRACKSIDE, 0, a, false);
  EXPECT_GT(app_camera.trackside.yaw_rate, 0);
  EXPECT_GT(app_camera.trackside.speed, 0);
}

// The start's trackside camera stands off the course beside the bike, not at
// the rider's eye, and looks at the bike (a degenerate heading still gives a point).
TEST_F(camera_fixture, the_start_trackside_point_is_beside_the_bike) {
  const float bike[3] = {100, 10, 200};
  for (auto heading : {std::array<float, 2>{0, -1}, std::array<float, 2>{3, 4}, std::array<float, 2>{0, 0}}) {
    camera_start_trackside(bike, heading.data());
    const trackside_camera &c = app_camera.trackside;
    double dx = bike[0] - c.position[0], dy = bike[1] - c.position[1], dz = bike[2] - c.position[2];
    double flat = std::sqrt(dx * dx + dz * dz);
    EXPECT_GT(flat, 20);
    EXPECT_LT(flat, 60);
    EXPECT_GT(c.position[1], bike[1]);
    EXPECT_NEAR(std::sin(c.yaw) * std::cos(c.pitch), dx / std::sqrt(flat * flat + dy * dy), 1e-4);
    EXPECT_NEAR(std::sin(c.pitch), dy / std::sqrt(flat * flat + dy * dy), 1e-4);
    // Beside, not behind or ahead: mostly across the heading.
    if (heading[0] != 0 || heading[1] != 0) {
      double along = std::fabs(dx * heading[0] + dz * heading[1]) / std::hypot(heading[0], heading[1]);
      EXPECT_LT(along, flat * 0.6);
    }
  }
}

TEST_F(camera_fixture, the_view_key_cycles_the_modes) {
  int mode = VIEW_RIDE;
  const int expected[] = {VIEW_ORBIT, VIEW_TRACKSIDE, VIEW_RIDE};
  for (int want : expected) {
    camera_view_key(&mode);
    EXPECT_EQ(mode, want);
  }
}

}  // namespace
