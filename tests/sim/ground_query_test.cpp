// The torus and sphere tests against single triangles and the terrain
// queries over a flat grid.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sim/ground_query.h"
#include "track/heightfield.h"
#include "track/terrain_files.h"

namespace {

// Major and minor radii of the torus used as a front wheel. Their sum is 1.166666, so a wheel
// centred 1.09 above a plane at height 0 reaches 0.076666 below it, which is the depth several
// tests expect.
const float FRONT_R = 0.833333f, FRONT_SMALL_R = 0.333333f;

// A flat triangle at height h covering most of the plane near the origin.
struct flat_triangle {
  // The winding v0, v1, v2 gives the face normal (v1 - v0) x (v2 - v0) = (0, 400, 0), that is +y.
  // The edge from v0 to v2 runs along x = z, so a point at x = z = 0 lies on the triangle's
  // boundary.
  float v0[3], v1[3], v2[3];
  explicit flat_triangle(float h = 0) : v0{-10, h, -10}, v1{-10, h, 10}, v2{10, h, 10} {}
};

// The axle along +x puts the wheel's disc in the y-z plane, so its lowest tube point sits at y -
// FRONT_R - FRONT_SMALL_R straight below the centre.
torus_shape upright_wheel(float x, float y, float z) {
  return torus_shape{{x, y, z}, {1, 0, 0}, FRONT_R, FRONT_SMALL_R};
}

// Exact distance from p to the triangle (closest point by regions).
float point_triangle_distance(const float p[3], const float *const v[3]) {
  // Works in doubles so that the reference distance carries less rounding than the float code it
  // checks.
  double a[3], b[3], c[3], q[3];
  for (int k = 0; k < 3; k++) a[k] = v[0][k], b[k] = v[1][k], c[k] = v[2][k], q[k] = p[k];
  auto d3 = [](const double *x, const double *y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
  double ab[3], ac[3], ap[3], bp[3], cp[3], r[3];
  for (int k = 0; k < 3; k++) ab[k] = b[k] - a[k], ac[k] = c[k] - a[k], ap[k] = q[k] - a[k];
  // d1 and d2 project a->p onto the two edges from a; together with d3b..d6 they pick the region
  // of the triangle whose feature is nearest to p.
  double d1 = d3(ab, ap), d2 = d3(ac, ap);
  for (int k = 0; k < 3; k++) bp[k] = q[k] - b[k], cp[k] = q[k] - c[k];
  double d3b = d3(ab, bp), d4 = d3(ac, bp), d5 = d3(ab, cp), d6 = d3(ac, cp);
  // va, vb and vc are scaled barycentric areas; vc <= 0 puts p outside edge ab, vb <= 0 outside
  // edge ac, and va <= 0 outside edge bc.
  double va = d3b * d6 - d5 * d4, vb = d5 * d2 - d1 * d6, vc = d1 * d4 - d3b * d2;
  // p lies behind both edges at a, so vertex a is nearest.
  if (d1 <= 0 && d2 <= 0) {
    for (int k = 0; k < 3; k++) r[k] = a[k];
  } else if (d3b >= 0 && d4 <= d3b) {
    for (int k = 0; k < 3; k++) r[k] = b[k];
  } else if (vc <= 0 && d1 >= 0 && d3b <= 0) {
    double t = d1 / (d1 - d3b);
    for (int k = 0; k < 3; k++) r[k] = a[k] + t * ab[k];
  } else if (d6 >= 0 && d5 <= d6) {
    for (int k = 0; k < 3; k++) r[k] = c[k];
  } else if (vb <= 0 && d2 >= 0 && d6 <= 0) {
    double t = d2 / (d2 - d6);
    for (int k = 0; k < 3; k++) r[k] = a[k] + t * ac[k];
  } else if (va <= 0 && (d4 - d3b) >= 0 && (d5 - d6) >= 0) {
    double t = (d4 - d3b) / ((d4 - d3b) + (d5 - d6));
    for (int k = 0; k < 3; k++) r[k] = b[k] + t * (c[k] - b[k]);
  } else {
    // Inside the face: s and t are the barycentric weights of b and c, taken from the three areas.
    double den = 1 / (va + vb + vc), s = vb * den, t = vc * den;
    for (int k = 0; k < 3; k++) r[k] = a[k] + s * ab[k] + t * ac[k];
  }
  double d = 0;
  for (int k = 0; k < 3; k++) d += (q[k] - r[k]) * (q[k] - r[k]);
  return (float)std::sqrt(d);
}

}  // namespace

// Centre at 1.09: the lowest tube point is at 1.09 - 1.166666 = -0.076666, so the depth is
// 0.076666 and the contact point lies straight below the centre at z 0.
TEST(torus_triangle, wheel_above_flat_ground_touches_by_the_tube_gap) {
  flat_triangle t;
  ground_contact c;
  ASSERT_TRUE(torus_triangle(upright_wheel(0, 1.09f, 0), t.v0, t.v1, t.v2, &c));
  EXPECT_NEAR(c.depth, 0.076666, 1e-5);
  EXPECT_NEAR(c.normal[1], 1, 1e-6);
  EXPECT_NEAR(c.point[1], 1.09 - FRONT_R - FRONT_SMALL_R, 1e-5);
  EXPECT_NEAR(c.point[2], 0, 1e-6);

  // At 1.2 the lowest point is 0.033 above the plane, so there is no contact.
  EXPECT_FALSE(torus_triangle(upright_wheel(0, 1.2f, 0), t.v0, t.v1, t.v2, &c));
}

TEST(torus_triangle, wheel_crossing_the_plane_gets_tube_plus_penetration) {
  flat_triangle t;
  ground_contact c;
  // With the centre at 0.5 the circle itself crosses the plane; the expected depth is 0.333333 +
  // (0.833333 - 0.5) = 0.666666.
  ASSERT_TRUE(torus_triangle(upright_wheel(0, 0.5f, 0), t.v0, t.v1, t.v2, &c));
  EXPECT_NEAR(c.depth, FRONT_SMALL_R + (FRONT_R - 0.5f), 1e-5);
  EXPECT_NEAR(c.normal[1], 1, 1e-6);
}

TEST(torus_triangle, sunk_wheel_is_pushed_up_by_two_major_radii) {
  // The triangle is at height 2 and the whole torus, whose top is 0.5 + 1.166666 = 1.67, is below
  // it.
  flat_triangle t(2);
  ground_contact c;
  ASSERT_TRUE(torus_triangle(upright_wheel(0, 0.5f, 0), t.v0, t.v1, t.v2, &c));
  // The sunk contact is a fixed push of two major radii, 1.666666, with its point at the circle's
  // bottom, 0.5 - 0.833333.
  EXPECT_FLOAT_EQ(c.depth, 2 * FRONT_R);
  EXPECT_EQ(c.normal[1], 1);
  EXPECT_NEAR(c.point[1], 0.5f - FRONT_R, 1e-6);
  // Not under the triangle seen from above: no sunk contact.
  EXPECT_FALSE(torus_triangle(upright_wheel(30, 0.5f, 30), t.v0, t.v1, t.v2, &c));
}

TEST(torus_triangle, wheel_lying_flat_gives_a_finite_contact) {
  flat_triangle t;
  // A vertical axle, either way up, lays the circle flat, so every point of it is equally near the
  // plane; only the depth 0.333333 - 0.2 = 0.133333 and finite point coordinates are checked.
  for (float axle_y : {1.0f, -1.0f}) {
    torus_shape w{{0, 0.2f, 0}, {0, axle_y, 0}, FRONT_R, FRONT_SMALL_R};
    ground_contact c;
    ASSERT_TRUE(torus_triangle(w, t.v0, t.v1, t.v2, &c));
    EXPECT_NEAR(c.depth, FRONT_SMALL_R - 0.2f, 1e-6);
    EXPECT_NEAR(c.normal[1], 1, 1e-6);
    for (float p : c.point) EXPECT_TRUE(std::isfinite(p));
  }
}

// The reference searches the segment densely with the closed-form distance from a point to the
// circle, on 300 random poses from a fixed seed.
TEST(circle_segment_distance, matches_a_dense_search_on_random_poses) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.5f, 1.5f);
  for (int trial = 0; trial < 300; trial++) {
    float c[3] = {0, 0, 0}, a[3] = {u(rng), u(rng), u(rng)};
    float len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    // Axles shorter than 0.1 are skipped before normalising, so that the division cannot blow up.
    if (len < 0.1f) continue;
    for (float &x : a) x /= len;
    float p0[3] = {u(rng), u(rng), u(rng)}, p1[3] = {u(rng), u(rng), u(rng)};
    float cp[3], sp[3];
    float got = circle_segment_distance(c, a, FRONT_R, p0, p1, cp, sp);
    // Reference: the exact point-circle distance at many segment points.
    double best = INFINITY;
    for (int k = 0; k <= 20000; k++) {
      double t = k / 20000.0, p[3], wa = 0, w2 = 0;
      // wa is the point's height along the axle and w2 its squared distance from the circle's
      // centre at the origin.
      for (int j = 0; j < 3; j++) p[j] = p0[j] + t * (p1[j] - p0[j]), wa += p[j] * a[j], w2 += p[j] * p[j];
      // rho is the distance from the axle; fmax keeps rounding from taking the square root of a
      // small negative value.
      double rho = std::sqrt(std::fmax(w2 - wa * wa, 0));
      best = std::fmin(best, std::sqrt(wa * wa + (rho - FRONT_R) * (rho - FRONT_R)));
    }
    ASSERT_NEAR(got, best, 2e-6) << "trial " << trial;
    // The two returned points, one on the circle and one on the segment, must be as far apart as
    // the returned distance.
    double d = 0;
    for (int j = 0; j < 3; j++) d += (cp[j] - sp[j]) * (cp[j] - sp[j]);
    ASSERT_NEAR(std::sqrt(d), got, 1e-5);
  }
}

// Random tori over one tilted triangle from a fixed seed, checked against the circle's sampled
// distance to the triangle: depth = minor radius - distance.
TEST(torus_triangle, depth_matches_a_sampled_distance_on_random_poses) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1);
  const float v0[3] = {0, 0, 0}, v1[3] = {0.3f, 0.1f, 2}, v2[3] = {2, -0.2f, 1.5f};
  const float *v[3] = {v0, v1, v2};
  int touched = 0;
  for (int trial = 0; trial < 200; trial++) {
    torus_shape w;
    // Scaling the y component by 0.3 keeps most wheels close to upright.
    float a[3] = {u(rng), u(rng) * 0.3f, u(rng)};
    float len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (len < 0.1f) continue;
    for (int k = 0; k < 3; k++) w.axle[k] = a[k] / len;
    // Centres range over x and z in [-0.5, 2.5] and y in [0.55, 1.25] around the triangle.
    w.centre[0] = 1 + 1.5f * u(rng), w.centre[1] = 0.9f + 0.35f * u(rng), w.centre[2] = 1 + 1.5f * u(rng);
    w.major_radius = FRONT_R, w.minor_radius = FRONT_SMALL_R;
    // The reference: the circle's nearest approach to the triangle, sampled.
    float e1[3], e2[3];
    // ref is +y unless the axle is exactly +y, then +x, so it is never parallel to the axle;
    // Gram-Schmidt then gives e1 in the disc's plane and the cross product gives e2.
    float ref[3] = {w.axle[1] == 1 ? 1.0f : 0.0f, w.axle[1] == 1 ? 0.0f : 1.0f, 0};
    float dotp = ref[0] * w.axle[0] + ref[1] * w.axle[1] + ref[2] * w.axle[2];
    for (int k = 0; k < 3; k++) e1[k] = ref[k] - dotp * w.axle[k];
    float l1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
    for (float &x : e1) x /= l1;
    e2[0] = w.axle[1] * e1[2] - w.axle[2] * e1[1];
    e2[1] = w.axle[2] * e1[0] - w.axle[0] * e1[2];
    e2[2] = w.axle[0] * e1[1] - w.axle[1] * e1[0];
    float nearest = INFINITY;
    // 720 samples, half a degree apart, of the circle of major radius.
    for (int k = 0; k < 720; k++) {
      float th = (float)k * (float)(2 * M_PI / 720), p[3];
      for (int j = 0; j < 3; j++) p[j] = w.centre[j] + FRONT_R * (std::cos(th) * e1[j] + std::sin(th) * e2[j]);
      nearest = std::fmin(nearest, point_triangle_distance(p, v));
    }
    if (nearest < 0.02f) continue;  // crossing or grazing: the penetration rules apply instead
    ground_contact c;
    bool hit = torus_triangle(w, v0, v1, v2, &c);
    // An edge through the wheel's disc counts as touching the tube.
    bool pierced = false;
    // h0 and h1 are the edge ends' heights along the axle; where they straddle the disc's plane, t
    // = h0 / (h0 - h1) gives the crossing point, which pierces the disc when it lies within
    // FRONT_R of the centre.
    for (int j = 0; j < 3; j++) {
      const float *p0 = v[j], *p1 = v[(j + 1) % 3];
      float h0 = 0, h1 = 0;
      for (int k = 0; k < 3; k++) h0 += (p0[k] - w.centre[k]) * w.axle[k], h1 += (p1[k] - w.centre[k]) * w.axle[k];
      // Equal heights (an edge parallel to the disc) or ends on one side have no crossing, and the
      // skip also keeps t from dividing by zero.
      if (h0 == h1 || (h0 > 0) == (h1 > 0)) continue;
      float t = h0 / (h0 - h1), r2 = 0;
      for (int k = 0; k < 3; k++) {
        float x = p0[k] + t * (p1[k] - p0[k]) - w.centre[k];
        r2 += x * x;
      }
      pierced = pierced || r2 < FRONT_R * FRONT_R;
    }
    if (pierced) {
      ASSERT_TRUE(hit);
      // A pierced disc must report at least the minor radius, less a 2^-20 and 1e-6 slack.
      ASSERT_GE(c.depth, FRONT_SMALL_R - 1.0f / (1 << 20) - 1e-6f);
      continue;
    }
    float expected = FRONT_SMALL_R - nearest;
    // Expected depths within 0.003 of zero are left unchecked either way.
    if (expected > 0.003f) {
      ASSERT_TRUE(hit) << "trial " << trial;
      // The sampled circle overestimates the distance by at most ~1e-3.
      ASSERT_NEAR(c.depth, expected, 2e-3) << "trial " << trial << " centre " << w.centre[0] << " " << w.centre[1] << " " << w.centre[2] << " axle " << w.axle[0] << " " << w.axle[1] << " " << w.axle[2];
      ASSERT_NEAR(c.normal[0] * c.normal[0] + c.normal[1] * c.normal[1] + c.normal[2] * c.normal[2], 1, 1e-5);
      touched++;
    } else if (expected < -0.003f) {
      ASSERT_FALSE(hit) << "trial " << trial;
    }
  }
  // At least 20 of the 200 trials must reach the checked contact branch, so the test cannot pass
  // by skipping them all.
  EXPECT_GT(touched, 20);
}

TEST(sphere_triangle, face_edge_vertex_and_sunk_cases) {
  // The winding gives (v1 - v0) x (v2 - v0) = (0, 4, 0), a +y face normal; edge 0 runs along x = 0
  // and edge 1 along z = 2.
  const float v0[3] = {0, 0, 0}, v1[3] = {0, 0, 2}, v2[3] = {2, 0, 2};  // normal +y
  struct row {
    float centre[3], radius;
    bool hit;
    float depth, normal[3];
  } rows[] = {
      {{1.5f, 0.4f, 1.8f}, 0.5f, true, 0.1f, {0, 1, 0}},                      // over the face
      {{1.5f, 0.6f, 1.8f}, 0.5f, false, 0, {0, 0, 0}},                        // clear of the face
      {{-0.3f, 0, 1}, 0.5f, true, 0.2f, {-1, 0, 0}},                          // beside edge 0
      {{1, 0, 2.3f}, 0.5f, true, 0.2f, {0, 0, 1}},                            // beside edge 1, projects onto edge 0 too
      {{-0.3f * 0.6f, 0, -0.3f * 0.8f}, 0.5f, true, 0.2f, {-0.6f, 0, -0.8f}},  // 0.3 ft from vertex 0
      {{1.5f, -0.8f, 1.8f}, 0.5f, true, 1.3f, {0, 1, 0}},                     // sunk, under the triangle
      {{5, -0.8f, 1.8f}, 0.5f, false, 0, {0, 0, 0}},                          // sunk beside it
  };
  for (const row &r : rows) {
    ground_contact c;
    bool hit = sphere_triangle(r.centre, r.radius, v0, v1, v2, &c);
    ASSERT_EQ(hit, r.hit) << r.centre[0] << " " << r.centre[1] << " " << r.centre[2];
    if (!hit) continue;
    EXPECT_NEAR(c.depth, r.depth, 1e-5);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(c.normal[k], r.normal[k], 1e-5);
    // The contact point is the sphere's deepest point, the centre moved back one radius along the
    // normal.
    for (int k = 0; k < 3; k++)
      EXPECT_NEAR(c.point[k], r.centre[k] - r.radius * c.normal[k], 1e-5);
  }
}

class terrain_query : public ::testing::Test {
 protected:
  // A flat grid at height 0 whose samples are 2 apart (sample (5, 3) is at x 10, z 6); a failed
  // creation stops the test before it runs.
  void SetUp() override { ASSERT_TRUE(heightfield_create(4, 2, 0)); }
  // Released after each test, so that heights changed by one test never reach the next.
  void TearDown() override { heightfield_release(); }
};

TEST_F(terrain_query, wheel_and_sphere_over_the_grid) {
  ground_contact c;
  // Over a cell corner and mid-cell the deepest triangle answers the same.
  for (float x : {10.0f, 11.0f, 11.7f}) {
    ASSERT_TRUE(wheel_ground_query(upright_wheel(x, 1.09f, 12.3f), &c));
    EXPECT_NEAR(c.depth, 0.076666, 1e-5);
    EXPECT_NEAR(c.normal[1], 1, 1e-6);
  }
  EXPECT_FALSE(wheel_ground_query(upright_wheel(10, 1.2f, 10), &c));
  float centre[3] = {7, 0.3f, 9};
  ASSERT_TRUE(sphere_ground_query(centre, 0.5f, &c));
  // A sphere of radius 0.5 at height 0.3 reaches 0.2 below the flat ground.
  EXPECT_NEAR(c.depth, 0.2, 1e-6);
  float nan_centre[3] = {NAN, 0, 0};
  // A NaN centre must give no contact.
  EXPECT_FALSE(sphere_ground_query(nan_centre, 0.5f, &c));
}

TEST_F(terrain_query, nothing_without_terrain) {
  // TearDown releases again afterwards, so a second release after the first must be harmless.
  heightfield_release();
  ground_contact c;
  EXPECT_FALSE(wheel_ground_query(upright_wheel(10, 0.5f, 10), &c));
}

namespace {

// A non-null torus selects the wheel test; otherwise centre and radius describe a sphere. found
// and best collect the deepest contact over every visited triangle.
struct brute_state {
  const torus_shape *torus;
  const float *centre;
  float radius;
  bool found;
  ground_contact best;  // the deepest contact
};

// Every triangle of the square, no rejection ahead of the exact tests.
void brute_visit(const float a[3], const float b[3], const float c[3], void *context) {
  brute_state *q = (brute_state *)context;
  ground_contact hit;
  bool touched = q->torus ? torus_triangle(*q->torus, a, b, c, &hit) : sphere_triangle(q->centre, q->radius, a, b, c, &hit);
  // Only a strictly deeper contact replaces the best one, so among equal depths the first triangle
  // visited is kept.
  if (touched && (!q->found || hit.depth > q->best.depth)) q->found = true, q->best = hit;
}

}  // namespace

// The highest-vertex rejection must never drop a contact the triangles give:
// random shapes over a bumpy grid, many of them grazing its peaks.
TEST_F(terrain_query, the_quick_rejection_agrees_with_every_triangle) {
  std::mt19937 rng(36);
  std::uniform_real_distribution<float> unit(0, 1);
  const int n = terrain.samples_per_side;
  // Random heights in [0, 3) make the peaks that the shapes graze.
  for (int i = 0; i < n * n; i++) terrain.heights[i] = 3 * unit(rng);
  int touches = 0, misses = 0;
  for (int trial = 0; trial < 4000; trial++) {
    // Positions from 4 to 60 keep each searched square on the grid.
    float x = 4 + 56 * unit(rng), z = 4 + 56 * unit(rng);
    float top = ground_max_height(x - 1.2f, x + 1.2f, z - 1.2f, z + 1.2f);
    ground_contact c;
    if (trial % 2) {
      float r = 0.2f + unit(rng);
      // The sphere's bottom ranges from 0.3 below the highest vertex nearby to 0.1 above it, so
      // many trials only just touch or just miss.
      float centre[3] = {x, top + r - 0.3f + 0.4f * unit(rng), z};
      brute_state q = {nullptr, centre, r, false, {}};
      for_each_ground_triangle(x - r, x + r, z - r, z + r, brute_visit, &q);
      bool got = sphere_ground_query(centre, r, &c);
      ASSERT_EQ(got, q.found) << "sphere at " << x << " " << centre[1] << " " << z;
      if (got) {
        EXPECT_EQ(c.depth, q.best.depth);
      }
      got ? touches++ : misses++;
    } else {
      float tilt = unit(rng) - 0.5f;
      // The axle tilts up to 0.5 rad in the x-y plane; the centre is 1.1 to 1.4 above the highest
      // vertex, so an upright wheel's lowest point is 0.067 below to 0.233 above it.
      torus_shape t = {{x, top + 1.1f + 0.3f * unit(rng), z}, {std::cos(tilt), std::sin(tilt), 0}, FRONT_R,
                       FRONT_SMALL_R};
      // half is 1.166666, the torus's reach from its centre.
      float half = t.major_radius + t.minor_radius;
      brute_state q = {&t, nullptr, 0, false, {}};
      for_each_ground_triangle(x - half, x + half, z - half, z + half, brute_visit, &q);
      bool got = wheel_ground_query(t, &c);
      ASSERT_EQ(got, q.found) << "wheel at " << x << " " << t.centre[1] << " " << z;
      if (got) {
        EXPECT_EQ(c.depth, q.best.depth);
      }
      got ? touches++ : misses++;
    }
  }
  // Both counts must be large enough to show that the trials cover hits as well as misses.
  EXPECT_GT(touches, 40);
  EXPECT_GT(misses, 400);
}

// The per-triangle rejections (lowest point, beside the wheel's slab) over
// every axle direction, lying flat and sunk included: the same contact as
// the exact test of every triangle, to the bit.
TEST_F(terrain_query, the_triangle_rejections_keep_every_wheel_contact) {
  std::mt19937 rng(38);
  std::uniform_real_distribution<float> unit(0, 1);
  const int n = terrain.samples_per_side;
  // Random heights in [0, 2.5) from another fixed seed.
  for (int i = 0; i < n * n; i++) terrain.heights[i] = 2.5f * unit(rng);
  int touches = 0, misses = 0;
  for (int trial = 0; trial < 6000; trial++) {
    float x = 4 + 56 * unit(rng), z = 4 + 56 * unit(rng);
    float top = ground_max_height(x - 1.5f, x + 1.5f, z - 1.5f, z + 1.5f);
    // Mostly near upright, every fourth one any direction up to lying flat.
    float axle[3] = {unit(rng) - 0.5f, (unit(rng) - 0.5f) * (trial % 4 ? 0.6f : 4.0f), unit(rng) - 0.5f};
    float len = std::sqrt(axle[0] * axle[0] + axle[1] * axle[1] + axle[2] * axle[2]);
    // The negated comparison also skips a NaN length.
    if (!(len > 0.05f)) continue;
    // The centre runs from 2.5 below the highest vertex to 2 above it, which takes in sunk wheels.
    torus_shape t = {{x, top - 2.5f + 4.5f * unit(rng), z}, {axle[0] / len, axle[1] / len, axle[2] / len},
                     FRONT_R, FRONT_SMALL_R};
    float half = t.major_radius + t.minor_radius;
    brute_state q = {&t, nullptr, 0, false, {}};
    for_each_ground_triangle(x - half, x + half, z - half, z + half, brute_visit, &q);
    ground_contact got;
    bool hit = wheel_ground_query(t, &got);
    ASSERT_EQ(hit, q.found) << "wheel at " << x << " " << t.centre[1] << " " << z << " axle y " << t.axle[1];
    if (hit) {
      EXPECT_EQ(got.depth, q.best.depth);
      // The contact point must match bit for bit as well, not only the depth.
      for (int k = 0; k < 3; k++) EXPECT_EQ(got.point[k], q.best.point[k]);
    }
    hit ? touches++ : misses++;
  }
  EXPECT_GT(touches, 1000);
  EXPECT_GT(misses, 1000);
}

TEST_F(terrain_query, highest_vertex_under_a_square) {
  // Heights are stored row by row in z, so this index picks the sample at column 5, row 3.
  terrain.heights[3 * terrain.samples_per_side + 5] = 7;  // sample (5, 3): x 10, z 6
  struct {
    float x_lo, x_hi, z_lo, z_hi, want;
  } cases[] = {
      {9.5f, 10.5f, 5.5f, 6.5f, 7},         // cells round the sample
      {10.5f, 11.5f, 6.5f, 7.5f, 7},        // a cell whose corner it is
      {12.5f, 13.5f, 6.5f, 7.5f, 0},        // a cell farther on
      {-5.0f, -4.0f, -5.0f, -4.0f, 0},      // off the grid: the edge samples
      {0, 0, 0, 0, -INFINITY},              // no cell at all
      {0, 40, 0, 40, INFINITY},             // too wide to scan
      {NAN, 1, 0, 1, -INFINITY},            // visits nothing
  };
  for (const auto &c : cases)
    EXPECT_EQ(ground_max_height(c.x_lo, c.x_hi, c.z_lo, c.z_hi), c.want) << c.x_lo << " " << c.z_lo;
  terrain.heights[0] = NAN;
  // A NaN height anywhere under the square makes the answer INFINITY.
  EXPECT_EQ(ground_max_height(-1, 1, -1, 1), INFINITY);
}
