// The broad phase of bike-against-bike collisions: one sphere round the
// chassis that holds every sphere the pair tests would look at (each part's
// bounding sphere about its body, and each tyre's torus).
//
// Two bikes whose spheres are apart can't pass any of those tests' own
// bounding-sphere rejections, so skipping the pair changes nothing. A bike
// with a non-finite pose gets an infinite radius and is never skipped. Read
// only; main thread only.
#pragma once

struct bike;

struct bike_bound {
  double centre[3];
  double radius;  // feet; +inf when the bike can't be bounded
};

// The bound at the bodies' current poses.
bike_bound bike_bound_of(const bike *b);
// True when nothing of the two bikes can touch.
bool bike_bounds_apart(const bike_bound &a, const bike_bound &b);

// The broad phase over n bounds (n <= BIKE_BOUNDS_MAX): sets near[i * n + j]
// (i < j) to 1 exactly when !bike_bounds_apart(bounds[i], bounds[j]), every
// other entry to 0, by a sweep along x instead of all n^2 / 2 pairs. An
// unbounded bike (non-finite centre or radius) is near every other. Returns
// the number of near pairs; n outside 0..BIKE_BOUNDS_MAX gives 0 and touches
// nothing.
enum { BIKE_BOUNDS_MAX = 64 };
int bike_pairs_near(const bike_bound *bounds, int n, unsigned char *near);
