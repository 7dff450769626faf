// The collision work the tick skips must change nothing: the sweep finds
// exactly the pairs the all-pairs bound test finds, a torus edge is cleared
// only when the search would find no contact, and a packed start stepped
// with the broad phase and the pair-cached bike test ends bit for bit where
// the plain all-pairs, part-by-part version ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "collide_fixture.h"
#include "sim/bike_bounds.h"
#include "sim/ground_query.h"

namespace {

// Bounds are random, with 0 to 40 bikes per trial. One trial in three packs them into a 20 ft cube
// so that many pairs meet. Every entry of the n by n result is checked against bike_bounds_apart.
TEST(bike_pairs_near, finds_exactly_the_pairs_whose_bounds_meet) {
  std::mt19937 rng(36);
  std::uniform_real_distribution<double> u(0, 1);
  int near_total = 0;
  for (int trial = 0; trial < 400; trial++) {
    const int n = trial % 41;
    bike_bound bounds[BIKE_BOUNDS_MAX];
    const double spread = trial % 3 == 0 ? 20 : 200;
    for (int i = 0; i < n; i++) {
      bike_bound &b = bounds[i];
      for (double &c : b.centre) c = spread * u(rng);
      b.radius = 3 + 4 * u(rng);
      // Ties along x, unbounded bikes and NaN centres.
      if (i % 7 == 3) b.centre[0] = bounds[0].centre[0];
      // Every fifth trial makes the middle bike unbounded. Every fifth trial, offset by one, gives
      // a NaN centre to the bike a third of the way in. For small n both indices can fall on bike
      // 0.
      if (trial % 5 == 1 && i == n / 2) b.radius = INFINITY;
      if (trial % 5 == 2 && i == n / 3) b.centre[1] = NAN;
    }
    unsigned char near[BIKE_BOUNDS_MAX * BIKE_BOUNDS_MAX];
    // Filling with 0xee makes any entry that bike_pairs_near leaves unwritten fail the 0 or 1
    // check below. So it must write the whole n by n block, not just the pairs it finds.
    memset(near, 0xee, sizeof near);
    int count = bike_pairs_near(bounds, n, near), want = 0;
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        // Only i < j counts as a pair: the diagonal and the lower triangle must come back 0.
        const bool expect = i < j && !bike_bounds_apart(bounds[i], bounds[j]);
        ASSERT_EQ(near[i * n + j], expect ? 1 : 0) << "trial " << trial << " pair " << i << " " << j;
        want += expect;
      }
    EXPECT_EQ(count, want);
    near_total += count;
  }
  // This keeps the comparison from passing vacuously on trials where no bounds meet.
  EXPECT_GT(near_total, 1000);
  // A null bounds array, with a normal count or with one above the limit, returns 0 and must leave
  // the output byte untouched.
  unsigned char untouched = 7;
  EXPECT_EQ(bike_pairs_near(nullptr, 3, &untouched), 0);
  EXPECT_EQ(bike_pairs_near(nullptr, BIKE_BOUNDS_MAX + 1, &untouched), 0);
  EXPECT_EQ(untouched, 7);
}

// Whether the edge passes through the wheel's disc inside the ring.
bool pierces(const torus_shape &t, const float p0[3], const float p1[3]) {
  // h0 and h1 are the heights of the two ends above the wheel plane, measured along the axle. Ends
  // of opposite sign straddle the plane, and s is the fraction along the edge where it crosses.
  // For example, h0 = 0.3 and h1 = -0.1 give s = 0.75. The crossing point then pierces the disc if
  // it lies inside the major radius.
  double h0 = 0, h1 = 0;
  for (int k = 0; k < 3; k++) h0 += (p0[k] - t.centre[k]) * t.axle[k], h1 += (p1[k] - t.centre[k]) * t.axle[k];
  if (h0 == h1 || (h0 > 0) == (h1 > 0)) return false;
  double s = h0 / (h0 - h1), r2 = 0;
  for (int k = 0; k < 3; k++) {
    double x = p0[k] + s * (p1[k] - p0[k]) - t.centre[k];
    r2 += x * x;
  }
  return r2 < (double)t.major_radius * t.major_radius;
}

// Whenever torus_edge_clear clears an edge, that edge must lie farther than the tube radius from
// the centre circle and must not cross the disc. Both outcomes must occur over 2000 times, so both
// branches are exercised.
TEST(torus_edge_clear, never_clears_an_edge_within_the_tube_or_through_the_disc) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1);
  int cleared = 0, kept = 0;
  for (int trial = 0; trial < 20000; trial++) {
    torus_shape t;
    // Far from the origin as on a real track, where floats are coarser.
    const float origin[3] = {700, 40, 900};
    float a[3] = {u(rng), u(rng), u(rng)};
    float len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    // Near-zero axles are skipped rather than normalised.
    if (len < 0.1f) continue;
    for (int k = 0; k < 3; k++) t.axle[k] = a[k] / len, t.centre[k] = origin[k] + 0.5f * u(rng);
    t.major_radius = 0.9f + 0.3f * u(rng);
    t.minor_radius = 0.25f + 0.1f * u(rng);
    // Ground-sized edges through the wheel's neighbourhood.
    float p0[3], p1[3];
    for (int k = 0; k < 3; k++) p0[k] = origin[k] + 1.8f * u(rng), p1[k] = p0[k] + 2.5f * u(rng);
    float cp[3], sp[3];
    const float d = circle_segment_distance(t.centre, t.axle, t.major_radius, p0, p1, cp, sp);
    if (!torus_edge_clear(t, p0, p1)) {
      kept++;
      continue;
    }
    cleared++;
    ASSERT_GT(d, t.minor_radius) << "trial " << trial;
    ASSERT_FALSE(pierces(t, p0, p1)) << "trial " << trial;
  }
  EXPECT_GT(cleared, 2000);
  EXPECT_GT(kept, 2000);
  // A wheel with a NaN centre must never have an edge cleared.
  torus_shape nan_wheel = {{NAN, 0, 0}, {1, 0, 0}, 1, 0.3f};
  const float e0[3] = {0, 0, 0}, e1[3] = {2, 0, 0};
  EXPECT_FALSE(torus_edge_clear(nan_wheel, e0, e1));
}

// The bike test as it was before the pair caches and bound rejections:
// every part of A against the whole of B, through shape_vs_bike.
bool plain_bike_collide(bike *a, bike *b) {
  // Force mode applies when either bike already collided in this tick; shape_vs_bike then uses it
  // for every part.
  const bool force_mode = sim_tick == a->last_collision_tick || sim_tick == b->last_collision_tick;
  static const int parts[][3] = {{BODY_FRONT_WHEEL, SHAPE_FRONT_WHEEL, PART_FRONT_WHEEL},
                                 {BODY_REAR_WHEEL, SHAPE_REAR_WHEEL, PART_REAR_WHEEL},
                                 {BODY_CHASSIS, SHAPE_CHASSIS, PART_CHASSIS},
                                 {BODY_FORK_UPPER, SHAPE_FORK_UPPER, PART_FORK_UPPER},
                                 {BODY_FORK_LOWER, SHAPE_FORK_LOWER, PART_FORK_LOWER},
                                 {BODY_SWINGARM, SHAPE_SWINGARM, PART_SWINGARM},
                                 {BODY_RIDER, SHAPE_RIDER, PART_RIDER}};
  // s gathers the part bits of A that touched, and t gathers the part bits of B that each
  // shape_vs_bike call reports.
  int s = 0, t = 0;
  for (const auto &part : parts) {
    collision_shape *shape = a->shapes[part[1]];
    dBodyID body = bike_body(a, part[0]);
    if (!shape || !body) continue;
    int touched = shape_vs_bike(b, shape, pose_of_body(body), force_mode);
    if (touched) s |= part[2], t |= touched;
  }
  if (!s) return false;
  // The bump timers and tick counters as bike_collide keeps them.
  auto moving = [](const bike *x) { return bike_speed(x) >= 5; };
  auto front_struck = [&](bike *striker, bike *struck) {
    if (moving(striker)) striker->bump_timer = std::fmax(striker->bump_timer, 256.0f);
    if (struck->bump_timer < 0) struck->bump_timer = std::fmin(struck->bump_timer, -640.0f);
  };
  // When fronts meet, each moving bike's timer rises to at least 192. When only one front strikes,
  // a moving striker rises to at least 256, and a struck bike already below 0 drops to at most
  // -640: -10 becomes -640.
  if (s & t & PART_FRONT) {
    for (bike *x : {a, b})
      if (moving(x)) x->bump_timer = std::fmax(x->bump_timer, 192.0f);
  } else if (s & PART_FRONT) {
    front_struck(a, b);
  } else if (t & PART_FRONT) {
    front_struck(b, a);
  }
  for (bike *x : {a, b}) {
    // A contact run restarts if the last collision was more than 16 ticks ago or no run has
    // started.
    if (x->last_collision_tick < sim_tick - 16 || x->contact_run_start < 0) x->contact_run_start = sim_tick;
    x->last_collision_tick = sim_tick;
  }
  return true;
}

using broad_phase = collide_test;

// Bikes are ten abreast, 3.5 ft apart, in rows 9 ft apart. Back rows are faster, and alternate
// rows steer opposite ways, so many pairs collide.
TEST_F(broad_phase, a_packed_start_ends_bit_for_bit_where_the_plain_tests_end) {
  if (!install_shapes()) GTEST_SKIP() << "the generated shape files are not in this build";
  // The state of every body after the ticks, as raw bytes.
  auto run = [&](bool fast, std::vector<double> *state, int *touching) {
    std::vector<bike *> bikes;
    for (int i = 0; i < BIKE_SLOT_COUNT; i++) {
      bike *b = place(i, 40 + 3.5 * (i % 10), 100 + 9 * (i / 10));
      ASSERT_TRUE(b);
      bike_set_throttle(b, 1);
      bike_set_clutch(b, 1);
      set_velocity(b, 0, -(10 + 4 * (i / 10)));
      bike_set_steer(b, (i / 10) % 2 ? 0.3f : -0.3f);
      bikes.push_back(b);
    }
    sim_tick = 0;
    *touching = 0;
    for (int tick = 0; tick < 160; tick++) {
      for (bike *b : bikes) collide_with_objects(b);
      std::vector<bike *> order = bikes;
      // The stable sort puts the fastest bike first and keeps slot order on ties. This gives both
      // runs the same pair order and the same roles for a and b.
      std::stable_sort(order.begin(), order.end(), [](bike *a, bike *b) { return bike_speed(a) > bike_speed(b); });
      const int n = (int)order.size();
      bike_bound bounds[BIKE_BOUNDS_MAX];
      unsigned char near[BIKE_BOUNDS_MAX * BIKE_BOUNDS_MAX];
      for (int i = 0; i < n; i++) bounds[i] = bike_bound_of(order[i]);
      bike_pairs_near(bounds, n, near);
      for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
          // The fast run tests only pairs whose bounds meet, through bike_collide. The plain run
          // tests every pair part by part.
          bool hit = fast ? near[i * n + j] && bike_collide(order[i], order[j])
                          : plain_bike_collide(order[i], order[j]);
          *touching += hit;
        }
      sim_world_step();
      for (bike *b : bikes) bike_step(b, true);
      sim_tick++;
    }
    // Each body contributes 13 doubles: position, linear velocity and angular velocity, then its
    // quaternion.
    for (bike *b : bikes)
      for (int i = 0; i < BODY_COUNT; i++) {
        dBodyID body = bike_body(b, i);
        for (const dReal *v : {dBodyGetPosition(body), dBodyGetLinearVel(body), dBodyGetAngularVel(body)})
          state->insert(state->end(), v, v + 3);
        const dReal *q = dBodyGetQuaternion(body);
        state->insert(state->end(), q, q + 4);
      }
    // Emptying the slots lets the second run place its bikes in the same slots.
    for (bike *b : bikes) bike_destroy(b);  // empties its slot
  };
  std::vector<double> plain, fast;
  int touching_plain = 0, touching_fast = 0;
  run(false, &plain, &touching_plain);
  run(true, &fast, &touching_fast);
  // This ensures collisions actually happened, so the match below means something.
  EXPECT_GT(touching_plain, 100);
  EXPECT_EQ(touching_fast, touching_plain);
  ASSERT_EQ(plain.size(), fast.size());
  // memcmp compares raw bytes, so any last-bit or signed-zero difference fails.
  EXPECT_EQ(memcmp(plain.data(), fast.data(), plain.size() * sizeof(double)), 0);
}

}  // namespace
