// The scene's pieces that need no window: projection extents, cameras in
// degenerate poses, the ghosts' fade, limb inverse kinematics, billboard keys,
// sorting and batching, and the flares' screen placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "render/billboard_draw.h"
#include "render/bike_draw.h"
#include "render/camera.h"
#include "render/flares.h"
#include "render/scene_rig.h"
#include "render/world_pass.h"
#include "track/billboards.h"
#include "track/lighting.h"

namespace {

TEST(projection, extents_keep_the_vertical_angle_of_four_to_three) {
  struct {
    int width, height;
    double fov;
    float tan_x, tan_y;
  } rows[] = {
      {1600, 900, 90, 1.3333f, 0.75f},
      {1024, 768, 90, 1.0f, 0.75f},
      {1280, 1024, 90, 1.0f, 0.8f},
      {1280, 720, 110, (float)(std::tan(55 * M_PI / 180) * 0.75 * 16 / 9), (float)(std::tan(55 * M_PI / 180) * 0.75)},
  };
  for (const auto &r : rows) {
    float tx, ty;
    projection_extents(r.width, r.height, r.fov, &tx, &ty);
    EXPECT_NEAR(tx, r.tan_x, 1e-4) << r.width << "x" << r.height;
    EXPECT_NEAR(ty, r.tan_y, 1e-4) << r.width << "x" << r.height;
  }
}

void expect_orthonormal(const float r[9]) {
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      float d = r[a] * r[b] + r[3 + a] * r[3 + b] + r[6 + a] * r[6 + b];
      EXPECT_NEAR(d, a == b ? 1 : 0, 1e-5) << a << " " << b;
    }
}

TEST(cameras, degenerate_directions_stay_defined) {
  // Trackside straight up and down: built from the angles, still a rotation.
  for (float pitch : {(float)M_PI / 2, -(float)M_PI / 2, 0.3f}) {
    float r[9];
    yaw_pitch_rotation(0.7f, pitch, r);
    expect_orthonormal(r);
    // The backward axis is minus the direction the camera moves along.
    EXPECT_NEAR(r[2], -std::sin(0.7f) * std::cos(pitch), 1e-5);
    EXPECT_NEAR(r[5], -std::sin(pitch), 1e-5);
  }
  // Looking straight down from above the target: refused, rotation untouched.
  float r[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const float eye[3] = {5, 20, 5}, target[3] = {5, 0, 5};
  EXPECT_FALSE(look_at_rotation(eye, target, r));
  EXPECT_EQ(r[0], 1);
  const float behind[3] = {5, 5, 15};
  ASSERT_TRUE(look_at_rotation(behind, target, r));
  expect_orthonormal(r);

  // The chase direction at a standstill with the bike pointing up keeps the last one.
  float last[2] = {0.6f, 0.8f}, out[2];
  const float up_heading[2] = {0, 0}, still[2] = {0, 0};
  chase_direction(up_heading, still, false, last, out);
  EXPECT_FLOAT_EQ(out[0], 0.6f);
  EXPECT_FLOAT_EQ(out[1], 0.8f);
  // Fast: the direction of travel; rigid: the heading; at 20 ft/s half way.
  const float heading[2] = {0, -1}, fast[2] = {40, 0}, mid[2] = {20, 0};
  chase_direction(heading, fast, false, last, out);
  EXPECT_NEAR(out[0], 1, 1e-6);
  chase_direction(heading, fast, true, last, out);
  EXPECT_NEAR(out[1], -1, 1e-6);
  chase_direction(heading, mid, false, last, out);
  EXPECT_NEAR(out[0], std::sqrt(0.5), 1e-5);
  EXPECT_NEAR(out[1], -std::sqrt(0.5), 1e-5);
}

// The first-person horizon stays level: a head rolled 40 degrees and pitched
// down keeps where it looks but its right axis returns to the ground plane;
// looking straight down there is no horizon and the rotation is kept.
TEST(cameras, level_horizon_takes_out_the_roll_only) {
  float r[9];
  yaw_pitch_rotation(0.4f, -0.3f, r);
  const float roll = 0.7f, c = std::cos(roll), s = std::sin(roll);
  float rolled[9];
  for (int row = 0; row < 3; row++) {  // right and up turned about the backward axis
    rolled[row * 3 + 0] = r[row * 3 + 0] * c + r[row * 3 + 1] * s;
    rolled[row * 3 + 1] = -r[row * 3 + 0] * s + r[row * 3 + 1] * c;
    rolled[row * 3 + 2] = r[row * 3 + 2];
  }
  ASSERT_GT(std::fabs(rolled[3]), 0.3f);  // the right axis tilts
  level_horizon(rolled);
  expect_orthonormal(rolled);
  for (int k = 0; k < 9; k++) EXPECT_NEAR(rolled[k], r[k], 1e-5) << k;

  float down[9];
  yaw_pitch_rotation(0.2f, -(float)M_PI / 2, down);
  float kept[9];
  std::copy(down, down + 9, kept);
  level_horizon(kept);
  for (int k = 0; k < 9; k++) EXPECT_NEAR(kept[k], down[k], 1e-5) << k;
}

TEST(ghost_fade, by_distance_to_the_player) {
  const float g = 10;
  struct {
    float d, g, fade;
  } rows[] = {{g / 2, g, 0}, {3 * g / 4, g, 0.5f}, {g, g, 1}, {100, g, 1}, {0, g, 0}, {0, 0, 1}, {3, 0, 1}};
  for (const auto &r : rows) EXPECT_FLOAT_EQ(ghost_fade(r.d, r.g), r.fade) << r.d << " " << r.g;
}

float distance(const float a[3], const float b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(limb_ik, joint_keeps_the_upper_bone_and_bends_to_the_pole) {
  const float root[3] = {0, 0, 0}, pole[3] = {0, 0, 5};
  const float a = 1, b = 1.2f;
  struct {
    const char *name;
    float target[3];
    float reach;  // the reach used: distance from the root to the lower bone's end
  } rows[] = {
      {"reachable", {1.5f, 0, 0}, 1.5f},
      {"too far", {10, 0, 0}, 0.95f * 2.2f},
      {"too close", {0.1f, 0, 0}, 0.2f + IK_EPSILON},
      {"zero reach", {0, 0, 0}, 0.2f + IK_EPSILON},
  };
  for (const auto &r : rows) {
    float last[3] = {1, 0, 0}, joint[3];
    limb_ik(root, r.target, pole, a, b, last, joint);
    for (float v : joint) ASSERT_TRUE(std::isfinite(v)) << r.name;
    EXPECT_NEAR(distance(root, joint), a, 1e-3) << r.name;
    // The lower bone ends on the axis at the reach.
    float end[3] = {r.reach, 0, 0};
    EXPECT_NEAR(distance(joint, end), b, 2e-3) << r.name;
    EXPECT_GE(joint[2], 0) << r.name;  // towards the pole
  }
  // A pole on the axis takes some perpendicular: still a valid joint.
  float last[3] = {1, 0, 0}, joint[3];
  const float target[3] = {1.5f, 0, 0}, on_axis[3] = {4, 0, 0};
  limb_ik(root, target, on_axis, a, b, last, joint);
  EXPECT_NEAR(distance(root, joint), a, 1e-3);
  EXPECT_NEAR(distance(joint, target), b, 1e-3);
}

// --- billboards ---------------------------------------------------------------------

billboard make(float x, float z, uint32_t texture, float size = 1) {
  billboard b = {};
  b.x = x, b.z = z, b.size = size, b.aspect = 1, b.texture = texture;
  b.colour[0] = b.colour[1] = b.colour[2] = b.colour[3] = 255;
  return b;
}

const float CAMERA[3] = {0, 0, 0}, BACKWARD[3] = {0, 0, 1}, RIGHT[2] = {1, 0};

TEST(billboard_order, farthest_first_with_equal_keys_in_index_order) {
  std::vector<billboard> items = {make(0, -10, 1), make(1, -30, 2), make(2, -10, 3), make(0, 5, 4),
                                  make(0, -20, 0), make(3, -10, 5)};
  items[5].colour[3] = 0;  // invisible: never sorted
  std::vector<int32_t> order;
  std::vector<uint32_t> keys;
  billboard_collect(items.data(), (int)items.size(), 0, CAMERA, BACKWARD, &order, &keys);
  billboard_radix_sort(&order, &keys);
  // Behind the camera (3), no texture (4) and alpha 0 (5) are left out.
  EXPECT_EQ(order, (std::vector<int32_t>{1, 0, 2}));

  // Against a stable sort on many keys, some equal, some far apart.
  std::mt19937 rng(7);
  std::vector<uint32_t> k(5000);
  for (uint32_t &v : k) v = rng() % 3 == 0 ? 12345 : rng();
  std::vector<int32_t> o(k.size());
  for (size_t i = 0; i < o.size(); i++) o[i] = (int32_t)i;
  std::vector<int32_t> expected = o;
  std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) { return k[a] < k[b]; });
  std::vector<uint32_t> kk = k;
  billboard_radix_sort(&o, &kk);
  EXPECT_EQ(o, expected);
}

// Roost at the lens is left out, so it never covers the view; the same
// picture as a track billboard, or a particle a few widths away, is drawn.
TEST(billboard_order, particles_right_at_the_camera_are_left_out) {
  std::vector<billboard> items = {make(0, -1, 1, 0.2f), make(0, -3, 1, 2), make(0, -9, 1, 2), make(0, -1, 1, 0.2f)};
  std::vector<int32_t> order;
  std::vector<uint32_t> keys;
  billboard_collect(items.data(), (int)items.size(), 3, CAMERA, BACKWARD, &order, &keys);
  // 0: 0.8 ft clear of the lens (under 1.5); 1: a 2 ft puff 1 ft clear (under 6); 2: 7 ft clear; 3: not a particle.
  EXPECT_EQ(order, (std::vector<int32_t>{2, 3}));
}

TEST(billboard_order, far_keys_keep_their_order_on_large_terrains) {
  // Depths beyond what 2^24 / 1024 feet would hold, and past the clamp.
  std::vector<double> depths = {-1e9, -3e6, -40000, -20000, -16385, -1, -0.001};
  uint32_t previous = 0;
  for (double d : depths) {
    uint32_t key = billboard_key(d);
    EXPECT_GE(key, previous) << d;
    EXPECT_LT(key, BILLBOARD_CAMERA_KEY) << d;
    previous = key;
  }
  EXPECT_GE(billboard_key(0.5), BILLBOARD_CAMERA_KEY);
}

TEST(billboard_order, lookahead_groups_textures) {
  // A, B, A (middle one beside the last, not overlapping) -> A, A, B.
  std::vector<billboard> items = {make(0, -30, 1), make(-5, -20, 2), make(0, -10, 1)};
  std::vector<int32_t> order = {0, 1, 2};
  billboard_batch(items.data(), &order, 8, RIGHT);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 2, 1}));
  // Off at 1 and below.
  order = {0, 1, 2};
  billboard_batch(items.data(), &order, 1, RIGHT);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2}));
  // An overlapping billboard between them stops the move.
  items[1] = make(0.2f, -10, 2);
  order = {0, 1, 2};
  billboard_batch(items.data(), &order, 8, RIGHT);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2}));
  // A lookahead far past the end only searches what is there.
  std::vector<billboard> many;
  for (int i = 0; i < 20; i++) many.push_back(make((float)i * 3, -100 + (float)i, (uint32_t)(1 + i % 3)));
  std::vector<int32_t> all;
  for (int i = 0; i < 20; i++) all.push_back(i);
  billboard_batch(many.data(), &all, 1000, RIGHT);
  std::vector<int32_t> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 20; i++) EXPECT_EQ(sorted[i], i);
  int runs = 1;
  for (int i = 1; i < 20; i++) runs += many[all[i]].texture != many[all[i - 1]].texture;
  EXPECT_EQ(runs, 3);
}

TEST(billboard_order, looking_straight_down_uses_the_camera_right_axis) {
  const float down[3] = {0, 1, 0}, camera_right[3] = {0, 0, -1};
  float r[2];
  billboard_right(down, camera_right, r);
  EXPECT_FLOAT_EQ(r[0], 0);
  EXPECT_FLOAT_EQ(r[1], -1);
  const float level[3] = {0, 0, 1};
  billboard_right(level, camera_right, r);
  EXPECT_FLOAT_EQ(r[0], 1);
  EXPECT_FLOAT_EQ(r[1], 0);
}

// --- flares -------------------------------------------------------------------------

TEST(flare_placement, screen_position_edge_fade_and_depth) {
  lens_flare f = {};
  f.kind = FLARE_VECTOR;
  f.position[0] = 0.5f, f.position[1] = 0.25f, f.position[2] = -1;
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
  float sx, sy, depth;
  ASSERT_TRUE(flare_screen(f, origin, identity, 1, 0.75f, &sx, &sy, &depth));
  EXPECT_FLOAT_EQ(sx, 0.5f);
  EXPECT_FLOAT_EQ(sy, 0.25f);
  f.position[2] = 1;  // behind
  EXPECT_FALSE(flare_screen(f, origin, identity, 1, 0.75f, &sx, &sy, &depth));

  // A wide view: m comes from tan_y, and m / 2 from the edge is half strength.
  const float tx = 1.6f, ty = 0.9f, m = ty / 32;
  EXPECT_FLOAT_EQ(flare_edge_fade(0, 0, tx, ty), 1);
  EXPECT_NEAR(flare_edge_fade(tx - m / 2, 0, tx, ty), 0.5f, 1e-4);
  EXPECT_NEAR(flare_edge_fade(0, -ty + m / 4, tx, ty), 0.25f, 1e-4);
  EXPECT_FLOAT_EQ(flare_edge_fade(tx, 0, tx, ty), 0);

  EXPECT_NEAR(flare_depth_fraction(0), 0, 1e-6);
  EXPECT_NEAR(flare_depth_fraction(1), 1, 1e-4);
}

TEST(statue_detail, distance_limit_by_model_detail) {
  EXPECT_TRUE(statue_in_detail(1e12, 11));
  EXPECT_FALSE(statue_in_detail(1, 0));
  // Detail 10: 2000 feet.
  EXPECT_TRUE(statue_in_detail(1999.0 * 1999.0, 10));
  EXPECT_FALSE(statue_in_detail(2001.0 * 2001.0, 10));
}

}  // namespace
