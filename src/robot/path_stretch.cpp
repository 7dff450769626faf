/*
 * Measures the look-ahead part of a robot's path once, so each nearby bike can be placed on it or
 * ruled out by its box. path_stretch_make fills the struct first; the other two read only it and
 * answer false while usable is false.
 */
#include "robot/path_stretch.h"

#include <cmath>

#include "robot/path.h"
#include "robot/autopilot.h"
#include "robot/traffic.h"

void path_stretch_make(const robot_state &r, double from, int points, path_stretch *out) {
  out->usable = false;
  out->count = 0;
  if (r.path_count < 2 || from < 0) return;
  const int32_t first = (int32_t)std::floor(from) + 1;
  // Example: from 3.4 and 4 points give segments ending at path[4] to path[7], the first starting
  // at the interpolated point 3.4; last is capped at the path's end.
  const int32_t last = (int32_t)std::fmin(r.path_count - 1, std::floor(from) + points);
  // A stretch over PATH_STRETCH_MAX segments stays unusable with no segments.
  if (last - first + 1 > PATH_STRETCH_MAX) return;
  line_point a = robot_path_at(&r, from);
  out->x_lo = out->x_hi = a.x;
  out->z_lo = out->z_hi = a.z;
  for (int32_t i = first; i <= last; i++) {
    const line_point &b = r.path[i];
    path_stretch::segment &g = out->segments[out->count++];
    g.ax = a.x;
    g.az = a.z;
    double dx = b.x - a.x, dz = b.z - a.z, len = std::hypot(dx, dz);
    g.measured = len > 1e-6;
    g.len = len;
    g.ux = g.measured ? dx / len : 0;
    g.uz = g.measured ? dz / len : 0;
    out->x_lo = std::fmin(out->x_lo, b.x);
    out->x_hi = std::fmax(out->x_hi, b.x);
    out->z_lo = std::fmin(out->z_lo, b.z);
    out->z_hi = std::fmax(out->z_hi, b.z);
    a = b;
  }
  out->usable = true;
}

bool path_stretch_place(const path_stretch &s, const double pos[3], const double vel[3], path_place *out) {
  if (!s.usable) return false;
  double arc = 0, best = 1e300;
  bool found = false;
  for (int i = 0; i < s.count; i++) {
    const path_stretch::segment &g = s.segments[i];
    if (!g.measured) continue;
    // Only the first measured segment, before any place is found, accepts bikes up to
    // TRAFFIC_BEHIND_CHECK behind its start.
    const double lo = found || arc > 0 ? 0 : -TRAFFIC_BEHIND_CHECK;
    if (place_on_segment(g.ax, g.az, g.ux, g.uz, g.len, arc, lo, pos, vel, &best, out)) found = true;
    arc += g.len;
  }
  return found;
}

bool path_stretch_wide(const path_stretch &s, double x, double z, double lateral) {
  if (!s.usable) return false;
  // A placed point lies within TRAFFIC_BEHIND_CHECK of the box; its lateral offset
  // is its distance from that point. One foot covers the rounding.
  const double reach = lateral + TRAFFIC_BEHIND_CHECK + 1;
  return x < s.x_lo - reach || x > s.x_hi + reach || z < s.z_lo - reach || z > s.z_hi + reach;
}
