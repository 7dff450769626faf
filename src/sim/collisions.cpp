/*
 * Turns overlaps between sphere-cluster shapes, and between a tyre torus and a shape, into either
 * ODE contact joints or direct spring-damper forces, chosen by force_mode. Poses come from a body
 * (pose_of_body) or from a fixed position and rotation (static_pose). A shape's world-space sphere
 * centres are cached inside the shape, and a caller-owned flag can keep them from being
 * recomputed. shape_vs_bike tests both wheels and then five bike parts. Each test prunes by
 * bounding spheres before sphere_contact handles one sphere pair. A wheel test also stores its
 * deepest hit in the wheel's contact fields when that wheel holds none yet.
 */
#include "sim/collisions.h"
#include "base/kv_math.h"

#include <cmath>
#include <cstring>

#include "sim/bike.h"
#include "track/shape.h"
#include "sim/world.h"

namespace {

// The torus' stand-in sphere on the wheel body.
constexpr float WHEEL_FRICTION = 1, WHEEL_STIFFNESS = 25000, WHEEL_DAMPING = 2500;
// Force mode clamps the push-or-pull magnitude to this in both directions.
constexpr double FORCE_LIMIT = 1000;
constexpr double PRUNE_MARGIN = 1.0 / 64;  // feet

bool finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }


// A null body yields zero velocity, so a static side adds nothing to the relative velocity.
void point_velocity(dBodyID body, const float p[3], double out[3]) {
  out[0] = out[1] = out[2] = 0;
  if (!body) return;
  dVector3 v;
  dBodyGetPointVel(body, p[0], p[1], p[2], v);
  for (int k = 0; k < 3; k++) out[k] = v[k];
}

// The rotation is a row-major 3x3. The results overwrite the shape's own world_centres, so the
// last pose placed wins.
void world_centres(collision_shape *s, const part_pose &p) {
  for (int i = 0; i < s->count; i++) {
    const float *c = s->spheres[i].centre;
    for (int k = 0; k < 3; k++)
      s->world_centres[i][k] =
          (float)(p.rotation[3 * k] * c[0] + p.rotation[3 * k + 1] * c[1] + p.rotation[3 * k + 2] * c[2] +
                  p.position[k]);
  }
}

// World centres once per `placed` flag (nullptr: every time).
void place(collision_shape *s, const part_pose &p, bool *placed) {
  // A set flag means the centres are already placed for this pose. Nothing in this code clears the
  // flag.
  if (placed && *placed) return;
  world_centres(s, p);
  if (placed) *placed = true;
}

double distance2(const double a[3], const double b[3]) {
  double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return dot(d, d);
}

// Uses approximate friction with soft ERP/CFM. When the pushed side is static, the bodies swap and
// the normal flips, so the moving body is still pushed away from the static one.
void contact_joint(const sphere_hit &h, float mu, double erp, double cfm, dBodyID pushed, dBodyID other) {
  dContact c;
  memset(&c, 0, sizeof c);
  c.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
  c.surface.mu = mu;
  c.surface.soft_erp = erp;
  c.surface.soft_cfm = cfm;
  c.geom.depth = h.depth;
  // ODE pushes its first body along the normal; a static side goes second.
  double sign = 1;
  if (!pushed) {
    pushed = other;
    other = nullptr;
    sign = -1;
  }
  for (int k = 0; k < 3; k++) {
    c.geom.pos[k] = h.point[k];
    c.geom.normal[k] = sign * h.normal[k];
  }
  dJointID j = dJointCreateContact(sim.physics_world, sim.contact_group, &c);
  dJointAttach(j, pushed, other);
}

}  // namespace

part_pose pose_of_body(dBodyID body) {
  part_pose p;
  p.body = body;
  const dReal *x = dBodyGetPosition(body), *r = dBodyGetRotation(body);
  for (int k = 0; k < 3; k++) {
    p.position[k] = x[k];
    for (int m = 0; m < 3; m++) p.rotation[3 * k + m] = r[4 * k + m];
  }
  return p;
}

// A null rotation gives the identity: k % 4 == 0 picks indexes 0, 4 and 8.
part_pose static_pose(const float position[3], const float rotation[9]) {
  part_pose p;
  p.body = nullptr;
  for (int k = 0; k < 3; k++) p.position[k] = position[k];
  for (int k = 0; k < 9; k++) p.rotation[k] = rotation ? rotation[k] : (k % 4 == 0 ? 1 : 0);
  return p;
}

// The normal runs from c1 to c2. The contact point sits at the middle of the overlap. Example:
// radii 1 and 1 with centres 1.5 apart give depth 0.5 and a point 0.75 from c1. Two static sides
// only report the overlap.
bool sphere_contact(const collision_sphere &s1, const float c1[3], dBodyID b1, const collision_sphere &s2,
                    const float c2[3], dBodyID b2, bool force_mode, sphere_hit *hit) {
  double d[3] = {(double)c2[0] - c1[0], (double)c2[1] - c1[1], (double)c2[2] - c1[2]};
  double reach = (double)s1.radius + s2.radius;
  double len2 = dot(d, d);
  // Also false for NaN centres or radii, and for radii that sum to nothing
  // (a shape file's negative radius must not pull the parts together).
  if (!(reach > 0) || !(len2 < reach * reach)) return false;
  if (!b1 && !b2) return true;
  double dist = std::sqrt(len2);
  // Coincident centres give no direction to push along.
  if (!(dist > 1e-9)) return false;
  sphere_hit h;
  h.depth = (float)(reach - dist);
  double along = s1.radius - h.depth / 2.0;
  for (int k = 0; k < 3; k++) {
    h.normal[k] = (float)(d[k] / dist);
    h.point[k] = (float)(c1[k] + d[k] * along / dist);
  }
  // Each surface value is the smaller of the two spheres' values.
  float mu = std::fmin(s1.friction, s2.friction), k = std::fmin(s1.stiffness, s2.stiffness),
        c = std::fmin(s1.damping, s2.damping);
  if (!finite3(h.point) || !std::isfinite(mu) || !std::isfinite(k) || !std::isfinite(c)) return false;
  // Negative values from a shape file would make the contact pull.
  mu = std::fmax(mu, 0.0f);
  k = std::fmax(k, 0.0f);
  c = std::fmax(c, 0.0f);
  // hit is written before the mode's own checks, so it can be filled even when the call then
  // returns false.
  if (hit) *hit = h;

  if (!force_mode) {
    // erp = h*k/(c + h*k) and cfm = 1/(c + h*k) with h = TICK_LENGTH. Passing b2 first makes the
    // joint push shape 2 along the normal, away from shape 1.
    double denom = c + TICK_LENGTH * k;
    if (!(denom > 0)) return false;
    contact_joint(h, mu, TICK_LENGTH * k / denom, 1 / denom, b2, b1);
    return true;
  }
  double v1[3], v2[3];
  point_velocity(b1, h.point, v1);
  point_velocity(b2, h.point, v2);
  double rel[3] = {v1[0] - v2[0], v1[1] - v2[1], v1[2] - v2[2]};
  double n[3] = {h.normal[0], h.normal[1], h.normal[2]};
  // Spring on depth plus damping on the closing speed along the normal. Shape 2 gets +w along the
  // normal and shape 1 gets -w; disabled bodies get nothing. A non-finite w still counts as a
  // touch.
  double w = h.depth * k + dot(rel, n) * c;
  if (!std::isfinite(w)) return true;
  w = w < -FORCE_LIMIT ? -FORCE_LIMIT : w > FORCE_LIMIT ? FORCE_LIMIT : w;
  if (b2 && dBodyIsEnabled(b2)) dBodyAddForceAtPos(b2, w * n[0], w * n[1], w * n[2], h.point[0], h.point[1], h.point[2]);
  if (b1 && dBodyIsEnabled(b1))
    dBodyAddForceAtPos(b1, -w * n[0], -w * n[1], -w * n[2], h.point[0], h.point[1], h.point[2]);
  return true;
}

bool shape_vs_shape(collision_shape *s1, const part_pose &p1, collision_shape *s2, const part_pose &p2,
                    bool force_mode) {
  return shape_vs_shape_placed(s1, p1, nullptr, s2, p2, nullptr, force_mode);
}

// The first prune treats each pose's position as the centre of its shape's bounding sphere.
// Centres are placed only after that test passes.
bool shape_vs_shape_placed(collision_shape *s1, const part_pose &p1, bool *placed1, collision_shape *s2,
                           const part_pose &p2, bool *placed2, bool force_mode) {
  if (!s1 || !s2) return false;
  double reach = (double)s1->bounding_radius + s2->bounding_radius;
  if (!(distance2(p1.position, p2.position) < reach * reach)) return false;
  place(s1, p1, placed1);
  place(s2, p2, placed2);
  bool touched = false;
  for (int i = 0; i < s1->count; i++) {
    // A sphere clear of shape 2's whole bounding sphere meets none of its
    // spheres; the margin covers the float world centres.
    const float *c = s1->world_centres[i];
    double d[3] = {c[0] - p2.position[0], c[1] - p2.position[1], c[2] - p2.position[2]};
    double clear = (double)s1->spheres[i].radius + s2->bounding_radius + PRUNE_MARGIN;
    if (dot(d, d) > clear * clear) continue;
    for (int j = 0; j < s2->count; j++) {
      // sphere_contact's own first rejection, the same sums, without the call.
      const float *e = s2->world_centres[j];
      const double dj[3] = {(double)e[0] - c[0], (double)e[1] - c[1], (double)e[2] - c[2]};
      const double reach_j = (double)s1->spheres[i].radius + s2->spheres[j].radius;
      if (!(dot(dj, dj) < reach_j * reach_j)) continue;
      if (sphere_contact(s1->spheres[i], c, p1.body, s2->spheres[j], e, p2.body, force_mode, nullptr))
        touched = true;
    }
  }
  return touched;
}

bool wheel_vs_shape(bike *b, int wheel, collision_shape *s, const part_pose &p, bool force_mode) {
  return wheel_vs_shape_placed(b, wheel, s, p, nullptr, force_mode);
}

// Models the tyre as a ring sphere of the tube radius placed on the rim circle. For each shape
// sphere, the ring sits at the rim point in the direction of that sphere's offset with its axle
// part removed. The axle comes from the body's local w.axle turned into world space.
bool wheel_vs_shape_placed(bike *b, int wheel, collision_shape *s, const part_pose &p, bool *placed,
                           bool force_mode) {
  wheel_contact &w = b->wheels[wheel];
  if (!s || !w.body) return false;
  const dReal *cp = dBodyGetPosition(w.body);
  double c[3] = {cp[0], cp[1], cp[2]};
  double R = w.major_radius, r = w.minor_radius;
  double reach = R + r + s->bounding_radius;
  if (!(distance2(c, p.position) < reach * reach)) return false;
  dVector3 aw;
  dBodyVectorToWorld(w.body, w.axle[0], w.axle[1], w.axle[2], aw);
  double a[3] = {aw[0], aw[1], aw[2]};
  place(s, p, placed);

  collision_sphere ring;
  ring.radius = (float)r;
  ring.friction = WHEEL_FRICTION;
  ring.stiffness = WHEEL_STIFFNESS;
  ring.damping = WHEEL_DAMPING;
  sphere_hit deepest;
  deepest.depth = 0;
  bool touched = false;
  for (int i = 0; i < s->count; i++) {
    const float *sc = s->world_centres[i];
    double d[3] = {sc[0] - c[0], sc[1] - c[1], sc[2] - c[2]};
    double along = dot(d, a);
    double q[3];
    for (int k = 0; k < 3; k++) q[k] = d[k] - along * a[k];
    // A sphere on the axle: any radial direction will do, tried in a fixed order.
    for (int n = 1; !(dot(q, q) >= R * 1e-6) && n < 8; n++) {
      double t[3] = {(n & 1) ? R : 0, (n & 2) ? R : 0, (n & 4) ? R : 0};
      double ta = dot(t, a);
      for (int k = 0; k < 3; k++) q[k] = t[k] - ta * a[k];
    }
    double ql = std::sqrt(dot(q, q));
    if (!(ql > 0)) continue;
    float centre[3];
    for (int k = 0; k < 3; k++) centre[k] = (float)(c[k] + R * q[k] / ql);
    sphere_hit h;
    if (!sphere_contact(ring, centre, w.body, s->spheres[i], sc, p.body, force_mode, &h)) continue;
    touched = true;
    if (h.depth > deepest.depth) deepest = h;
  }
  // The wheel's contact fields are filled only while its depth is still 0. A contact already
  // stored is never replaced, even by a deeper hit. The feedback is cleared alongside.
  if (w.depth == 0 && deepest.depth > 0) {
    double v[3];
    point_velocity(w.body, deepest.point, v);
    for (int k = 0; k < 3; k++) {
      w.point[k] = deepest.point[k];
      w.velocity[k] = (float)v[k];
      w.normal[k] = deepest.normal[k];
    }
    w.depth = deepest.depth;
    memset(&w.feedback, 0, sizeof w.feedback);
  }
  return touched;
}

// Returns the PART_* bits of every part that touched. Parts without a body or shape are skipped.
// Each call recomputes the world centres of s and of every part shape, because no placed flags are
// passed.
int shape_vs_bike(bike *b, collision_shape *s, const part_pose &p, bool force_mode) {
  int mask = 0;
  if (wheel_vs_shape(b, 0, s, p, force_mode)) mask |= PART_FRONT_WHEEL;
  if (wheel_vs_shape(b, 1, s, p, force_mode)) mask |= PART_REAR_WHEEL;
  static const struct {
    int body, shape, bit;
  } parts[] = {{BODY_CHASSIS, SHAPE_CHASSIS, PART_CHASSIS},
               {BODY_FORK_UPPER, SHAPE_FORK_UPPER, PART_FORK_UPPER},
               {BODY_FORK_LOWER, SHAPE_FORK_LOWER, PART_FORK_LOWER},
               {BODY_SWINGARM, SHAPE_SWINGARM, PART_SWINGARM},
               {BODY_RIDER, SHAPE_RIDER, PART_RIDER}};
  for (const auto &part : parts) {
    dBodyID body = bike_body(b, part.body);
    collision_shape *own = b->shapes[part.shape];
    if (!body || !own) continue;
    if (shape_vs_shape(own, pose_of_body(body), s, p, force_mode)) mask |= part.bit;
  }
  return mask;
}
