// The stretch of a robot's path it looks along for traffic, made once per
// robot and tick: each segment's start, length and direction, and the
// stretch's box. Placing every nearby bike on it gives exactly what
// place_on_path gives (the same arithmetic in the same order), without
// measuring the segments again per bike; a bike far outside the box is
// known to lie wide of every segment. Plain values on the caller's stack.
#pragma once

struct robot_state;
struct path_place;

enum { PATH_STRETCH_MAX = 16 };  // segments held; place_on_path has no limit

struct path_stretch {
  bool usable;  // false: the path is too short, `from` is negative or the stretch too long
  int count;    // segments, each from the last point (or `from`) to path[first + i]
  struct segment {
    float ax, az;  // start
    bool measured;  // longer than 1e-6 ft: placed on, and counted in the arc
    double len, ux, uz;
  } segments[PATH_STRETCH_MAX];
  double x_lo, x_hi, z_lo, z_hi;  // every segment point
};

// The stretch place_on_path(r, from, points, ...) looks along.
void path_stretch_make(const robot_state &r, double from, int points, path_stretch *out);
// The same answer as place_on_path for the stretch's arguments.
bool path_stretch_place(const path_stretch &s, const double pos[3], const double vel[3], path_place *out);
// True when (x, z) is farther than `lateral` ft to the side of every place
// path_stretch_place could put it (the first segment reaches back 8 ft):
// placing it would give a larger lateral offset or nothing.
bool path_stretch_wide(const path_stretch &s, double x, double z, double lateral);
