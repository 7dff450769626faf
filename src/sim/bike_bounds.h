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
