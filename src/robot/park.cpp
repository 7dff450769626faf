#include "robot/park.h"

#include <cmath>

#include "robot/autopilot.h"
#include "robot/lines.h"
#include "robot/path.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "track/heightfield.h"
#include "track/statues.h"

namespace {

constexpr double ALONG_STEP = 7;      // ft between spots looked at along the path
constexpr int ALONG_MAX = 64;
constexpr double WORLD_MARGIN = 24;   // ft inside the terrain's edge
constexpr double LEVEL_SPAN = 3, LEVEL_RISE = 1.5;  // ft: no steeper than about 1 in 4

double segment_distance(double x, double z, const line_point &a, const line_point &b) {
  const double dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
  double t = len2 > 1e-9 ? ((x - a.x) * dx + (z - a.z) * dz) / len2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return std::hypot(x - (a.x + t * dx), z - (a.z + t * dz));
}

bool level(double x, double z) {
  const double s = LEVEL_SPAN;
  return std::fabs(height_at((float)(x + s), (float)z) - height_at((float)(x - s), (float)z)) < 2 * LEVEL_RISE &&
         std::fabs(height_at((float)x, (float)(z + s)) - height_at((float)x, (float)(z - s))) < 2 * LEVEL_RISE;
}

bool spot_free(int slot, double x, double z) {
  if (terrain.loaded &&
      (x < WORLD_MARGIN || z < WORLD_MARGIN || x > terrain.extent - WORLD_MARGIN || z > terrain.extent - WORLD_MARGIN))
    return false;
  for (int s = 0; s < SLOT_COUNT; s++) {
    if (s == slot) continue;
    const robot_state &o = robot_states[s];
    if (o.park_state >= 1 && std::hypot(o.park_x - x, o.park_z - z) < PARK_BIKE_CLEAR) return false;
    if (const bike *b = s < BIKE_SLOT_COUNT ? bike_slot_bike(s) : nullptr) {
      const dReal *p = dBodyGetPosition(b->chassis);
      if (std::hypot(p[0] - x, p[2] - z) < PARK_BIKE_CLEAR) return false;
    }
  }
  for (int32_t i = 0; i < statues.count; i++)
    if (std::hypot(statues.items[i].x - x, statues.items[i].z - z) < PARK_PROP_CLEAR) return false;
  if (terrain.loaded && !level(x, z)) return false;
  return park_line_distance(x, z) >= PARK_LINE_CLEAR;
}

}  // namespace

double park_line_distance(double x, double z) {
  double best = 1e300;
  for (int32_t g = 0; g < lines.group_count; g++)
    for (int32_t s = 0; s < LINE_SLOTS; s++) {
      const riding_line *l = line_slot(g, s);
      if (!l || l->n <= 0) continue;
      if (l->n == 1) best = std::fmin(best, std::hypot(l->points[0].x - x, l->points[0].z - z));
      for (int32_t i = 1; i < l->n; i++) best = std::fmin(best, segment_distance(x, z, l->points[i - 1], l->points[i]));
    }
  return best;
}

bool park_spot_choose(const robot_state &r, int slot, double x, double z, int side, double spot[2]) {
  const double at = robot_path_locate(&r, x, z);
  if (at < 0 || r.path_count < 2) return false;
  // Places along the path every ALONG_STEP ft from PARK_AHEAD_MIN on, short
  // of its last segment (the robot stops where its path ends).
  struct place {
    double x, z, ux, uz;
  } along[ALONG_MAX];
  int n = 0;
  double arc = 0;
  line_point a = robot_path_at(&r, at);
  for (int32_t i = (int32_t)std::floor(at) + 1; i < r.path_count - 1 && n < ALONG_MAX; i++) {
    const line_point &b = r.path[i];
    const double dx = b.x - a.x, dz = b.z - a.z, len = std::hypot(dx, dz);
    if (len > 1e-6) {
      for (double t = std::fmod(ALONG_STEP - std::fmod(arc, ALONG_STEP), ALONG_STEP); t < len && n < ALONG_MAX;
           t += ALONG_STEP)
        if (arc + t >= PARK_AHEAD_MIN) along[n++] = {a.x + dx / len * t, a.z + dz / len * t, dx / len, dz / len};
      arc += len;
    }
    a = b;
  }
  // The farthest free spot first, along the path and off it: each robot
  // that finishes later stops short of the ones already standing, so none
  // rides through them.
  const int first_side = side > 0 ? 1 : -1;
  for (int pass = 0; pass < 2; pass++) {
    const double sign = pass == 0 ? first_side : -first_side;
    for (int k = n - 1; k >= 0; k--)
      for (double d = PARK_OFFSET_MAX; d >= PARK_OFFSET_MIN - 1e-9; d -= PARK_OFFSET_STEP) {
        // Right of the direction (ux, uz) is (-uz, ux).
        const double sx = along[k].x - along[k].uz * d * sign, sz = along[k].z + along[k].ux * d * sign;
        if (spot_free(slot, sx, sz)) {
          spot[0] = sx, spot[1] = sz;
          return true;
        }
      }
  }
  return false;
}
