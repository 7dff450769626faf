#include "sim/bike_bounds.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "sim/bike.h"
#include "track/shape.h"

namespace {

// Rounding in the exact tests is far below this.
constexpr double BOUND_MARGIN = 1.0 / 256;

double distance(const dReal *p, const double c[3]) {
  double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

}  // namespace

bike_bound bike_bound_of(const bike *b) {
  bike_bound out = {{0, 0, 0}, INFINITY};
  if (!b || !b->chassis) return out;
  const dReal *c = dBodyGetPosition(b->chassis);
  for (int k = 0; k < 3; k++) out.centre[k] = c[k];
  // Every part shape the pair tests use, on its body.
  static const struct {
    int body, shape;
  } parts[] = {{BODY_FRONT_WHEEL, SHAPE_FRONT_WHEEL}, {BODY_REAR_WHEEL, SHAPE_REAR_WHEEL},
               {BODY_CHASSIS, SHAPE_CHASSIS},         {BODY_FORK_UPPER, SHAPE_FORK_UPPER},
               {BODY_FORK_LOWER, SHAPE_FORK_LOWER},   {BODY_SWINGARM, SHAPE_SWINGARM},
               {BODY_RIDER, SHAPE_RIDER}};
  // A NaN anywhere (fmax would drop it) leaves the bike unbounded.
  double radius = 0;
  bool finite = std::isfinite(out.centre[0]) && std::isfinite(out.centre[1]) && std::isfinite(out.centre[2]);
  auto take = [&](double r) {
    if (std::isfinite(r))
      radius = std::fmax(radius, r);
    else
      finite = false;
  };
  for (const auto &part : parts) {
    const collision_shape *shape = b->shapes[part.shape];
    dBodyID body = bike_body(b, part.body);
    if (shape && body) take(distance(dBodyGetPosition(body), out.centre) + shape->bounding_radius);
  }
  // The tyres as tori.
  for (const wheel_contact &w : b->wheels)
    if (w.body) take(distance(dBodyGetPosition(w.body), out.centre) + w.major_radius + w.minor_radius);
  out.radius = finite ? radius : INFINITY;
  return out;
}

bool bike_bounds_apart(const bike_bound &a, const bike_bound &b) {
  double reach = a.radius + b.radius + BOUND_MARGIN;
  double d[3] = {a.centre[0] - b.centre[0], a.centre[1] - b.centre[1], a.centre[2] - b.centre[2]};
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > reach * reach;
}

int bike_pairs_near(const bike_bound *bounds, int n, unsigned char *near) {
  if (!bounds || !near || n < 0 || n > BIKE_BOUNDS_MAX) return 0;
  memset(near, 0, (size_t)n * n);
  auto mark = [&](int i, int j) {
    if (i > j) std::swap(i, j);
    if (near[i * n + j] || bike_bounds_apart(bounds[i], bounds[j])) return 0;
    near[i * n + j] = 1;
    return 1;
  };
  // Bounded bikes sorted by their lowest x (index breaks ties: the order is
  // the same on every machine), the unbounded ones kept aside.
  int sorted[BIKE_BOUNDS_MAX], wild[BIKE_BOUNDS_MAX], m = 0, w = 0;
  double lo[BIKE_BOUNDS_MAX], hi[BIKE_BOUNDS_MAX];
  for (int i = 0; i < n; i++) {
    const bike_bound &b = bounds[i];
    lo[i] = b.centre[0] - b.radius - BOUND_MARGIN;
    hi[i] = b.centre[0] + b.radius + BOUND_MARGIN;
    if (std::isfinite(lo[i]) && std::isfinite(hi[i]) && std::isfinite(b.centre[1]) && std::isfinite(b.centre[2]))
      sorted[m++] = i;
    else
      wild[w++] = i;
  }
  for (int k = 1; k < m; k++) {
    int v = sorted[k], l = k;
    for (; l > 0 && (lo[sorted[l - 1]] > lo[v] || (lo[sorted[l - 1]] == lo[v] && sorted[l - 1] > v)); l--)
      sorted[l] = sorted[l - 1];
    sorted[l] = v;
  }
  int count = 0;
  // Apart along x by more than both radii and the margin means apart.
  for (int k = 0; k < m; k++)
    for (int l = k + 1; l < m && lo[sorted[l]] <= hi[sorted[k]]; l++) count += mark(sorted[k], sorted[l]);
  for (int k = 0; k < w; k++)
    for (int i = 0; i < n; i++)
      if (i != wild[k]) count += mark(wild[k], i);
  return count;
}
