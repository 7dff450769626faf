/*
 * Builds each bike's ground contacts for one step: each tyre as a torus queried against the
 * ground, then the collision spheres of the other parts. bike_ground_contacts runs tyre_contact
 * for the front and then the rear wheel, scaled by friction_factor, and then shape_contact for the
 * chassis, upper fork, lower fork, swingarm and rider; every joint goes into sim.contact_group.
 * tyre_contact records the contact's point, normal, velocity and depth in the bike's
 * wheel_contact, which wheel_touches and wheel_slips read later; a zero depth means no touch. A
 * touch by a fork, swingarm or rider part sets down_flag, and a rider touch can crash the rider.
 */
#include "sim/contact.h"

#include <cmath>
#include <cstring>

#include "sim/bike.h"
#include "sim/crash.h"
#include "track/shape.h"
#include "sim/world.h"
#include "track/heightfield.h"

namespace {

bool finite3(const double v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
bool finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Slack in feet on both height rejections, so that rounding of the float centres never rejects a
// sphere whose own query would touch.
constexpr float PART_REJECT_MARGIN = 1.0f / 32;  // feet

void fill_geom(dContact *contact, const ground_contact &g) {
  for (int k = 0; k < 3; k++) {
    contact->geom.pos[k] = g.point[k];
    contact->geom.normal[k] = g.normal[k];
  }
  contact->geom.depth = g.depth;
}

// One tyre: the contact joint and the rolling resistance.
bool tyre_contact(bike *b, int index, double kf) {
  wheel_contact &w = b->wheels[index];
  ground_contact g;
  // A failed query zeroes the depth, so wheel_touches reads false; point, normal and velocity keep
  // their old values.
  if (!wheel_query(b, index, &g)) {
    w.depth = 0;
    return false;
  }
  dVector3 pv, axle;
  // The velocity of the contact point, not of the axle, so spin counts: a wheel rolling without
  // slip gives nearly zero here, and `slide` measures only the slip.
  dBodyGetPointVel(w.body, g.point[0], g.point[1], g.point[2], pv);
  dBodyVectorToWorld(w.body, w.axle[0], w.axle[1], w.axle[2], axle);
  float v[3] = {(float)pv[0], (float)pv[1], (float)pv[2]};
  float a[3] = {(float)axle[0], (float)axle[1], (float)axle[2]};
  // Non-finite velocity or axle is treated like no contact at all, so nothing NaN reaches the
  // joint or the records.
  if (!finite3(v) || !finite3(a)) {
    w.depth = 0;
    return false;
  }
  memcpy(w.point, g.point, sizeof w.point);
  memcpy(w.normal, g.normal, sizeof w.normal);
  memcpy(w.velocity, v, sizeof w.velocity);
  w.depth = g.depth;

  const surface_type *s = surface_type_at(g.point[0], g.point[2]);
  float slide = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A negative or NaN friction from the surface table or the factor becomes 0, so the joint gets
  // no grip rather than an invalid mu.
  double mu = surface_friction(s, slide) * kf;
  if (!std::isfinite(mu) || mu < 0) mu = 0;
  tyre_softness soft = tyre_softness_at(g.depth, w.minor_radius);

  dContact contact;
  memset(&contact, 0, sizeof contact);
  contact.surface.mode = TYRE_CONTACT_MODE;
  contact.surface.mu = mu;
  contact.surface.soft_erp = soft.erp;
  contact.surface.soft_cfm = soft.cfm;
  fill_geom(&contact, g);
  float fdir[3];
  // Without a direction, the dContactFDir1 bit stays clear and ODE picks the friction axes itself.
  if (tyre_friction_direction(g.normal, v, a, fdir)) {
    contact.surface.mode |= dContactFDir1;
    for (int k = 0; k < 3; k++) contact.fdir1[k] = fdir[k];
  }
  // Attached to the wheel and the static world (body 0); the feedback lets the wheel's contact
  // forces be read after the step.
  dJointID j = dJointCreateContact(sim.physics_world, sim.contact_group, &contact);
  dJointAttach(j, w.body, 0);
  dJointSetFeedback(j, &w.feedback);

  // The rolling speed uses the hub's velocity with its component along the normal removed, so a
  // wheel pressing into the ground without moving along it rolls at 0.
  const dReal *lv = dBodyGetLinearVel(w.body);
  double vel[3] = {lv[0], lv[1], lv[2]};
  double rolling_speed;
  {
    double vn = vel[0] * g.normal[0] + vel[1] * g.normal[1] + vel[2] * g.normal[2];
    double t[3];
    for (int k = 0; k < 3; k++) t[k] = vel[k] - vn * g.normal[k];
    rolling_speed = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  }
  float f0, f1;
  surface_roll_resist(s, (float)rolling_speed, &f0, &f1);
  double force[3];
  rolling_resistance_force(vel, g.normal, f0, f1, soft.squash, force);
  // The rolling force is skipped whole when any of its components is non-finite.
  if (finite3(force)) dBodyAddForce(w.body, force[0], force[1], force[2]);
  return true;
}

// One part's spheres; true when any touched.
bool shape_contact(dBodyID body, collision_shape *shape) {
  if (!body || !shape) return false;
  const dReal *p = dBodyGetPosition(body);
  const dReal *r = dBodyGetRotation(body);  // 3 x 4, row-major
  // Every sphere lies within the bounding radius of the body: a part whose
  // bounding sphere is above every vertex under it touches nothing (each
  // sphere's own query would reject it; the margin covers the float centres).
  const float bound = shape->bounding_radius, x = (float)p[0], y = (float)p[1], z = (float)p[2];
  const float half = bound + PART_REJECT_MARGIN;  // the spheres' squares lie inside
  // A negative bounding radius makes `top` infinite, so neither the part nor any sphere is
  // rejected and every sphere is queried.
  const float top = bound >= 0 ? ground_max_height(x - half, x + half, z - half, z + half) : INFINITY;
  if (y - bound > top + PART_REJECT_MARGIN) return false;
  double erp, cfm;
  // All of a part's spheres share one stiffness and damping, converted once.
  soft_erp_cfm(PART_CONTACT_STIFFNESS, PART_CONTACT_DAMPING, &erp, &cfm);
  bool touched = false;
  for (int i = 0; i < shape->count; i++) {
    const collision_sphere &sp = shape->spheres[i];
    float *wc = shape->world_centres[i];
    // ODE's rotation has 4 entries per row, hence the stride 4; the centres are stored in the
    // shape so later tests this step can read them.
    for (int k = 0; k < 3; k++)
      wc[k] = (float)(r[4 * k] * sp.centre[0] + r[4 * k + 1] * sp.centre[1] + r[4 * k + 2] * sp.centre[2] + p[k]);
    // The sphere's square lies inside the part's, so no vertex under it is
    // higher than `top`: a sphere above that needs no query of its own (its
    // query would reject it by the same test).
    if (wc[1] - sp.radius > top + PART_REJECT_MARGIN) continue;
    ground_contact g;
    if (!sphere_ground_query(wc, sp.radius, &g)) continue;
    dContact contact;
    memset(&contact, 0, sizeof contact);
    contact.surface.mode = TYRE_CONTACT_MODE;
    // The sphere's own friction, with non-positive or NaN values giving 0.
    contact.surface.mu = std::isfinite(sp.friction) && sp.friction > 0 ? sp.friction : 0;
    contact.surface.soft_erp = erp;
    contact.surface.soft_cfm = cfm;
    fill_geom(&contact, g);
    dJointID j = dJointCreateContact(sim.physics_world, sim.contact_group, &contact);
    dJointAttach(j, body, 0);
    touched = true;
  }
  return touched;
}

}  // namespace

// u is the up vector, f the forward vector. (-f[2], 0, f[0]) / len is the horizontal unit vector
// across the forward direction, and c is the cosine between it and u. Upright, u = (0,1,0) gives c
// = 0 and a lean of 0; u lying along that side vector gives c = 1 and -pi/2. A forward vector with
// no horizontal part, or a NaN one, gives 0; the clamp keeps rounding from taking acos outside
// [-1, 1].
double lean_angle(const double u[3], const double f[3]) {
  double len2 = f[0] * f[0] + f[2] * f[2];
  if (!(len2 > 1e-12)) return 0;
  double len = std::sqrt(len2);
  double c = (u[0] * -f[2] + u[2] * f[0]) / len;
  c = c < -1 ? -1 : c > 1 ? 1 : c;
  return std::acos(c) - M_PI / 2;
}

// Chassis local +y is taken as up and local -z as forward.
double bike_chassis_lean(const bike *b) {
  dVector3 u, f;
  dBodyVectorToWorld(b->chassis, 0, 1, 0, u);
  dBodyVectorToWorld(b->chassis, 0, 0, -1, f);
  double uu[3] = {u[0], u[1], u[2]}, ff[3] = {f[0], f[1], f[2]};
  return lean_angle(uu, ff);
}

// Only in arcade mode: grip falls linearly with lean up to 45 degrees. At 22.5 degrees x = 0.5 and
// the factor is 0.8125; from 45 degrees on it stays at 0.625.
double friction_factor(const bike *b) {
  if (!bike_option(b, OPTION_ARCADE)) return 1;
  double x = 4 * std::fabs(bike_chassis_lean(b)) / M_PI;
  x = x < 0 ? 0 : x > 1 ? 1 : x;
  return 1 - 0.375 * x;
}

// A spring of stiffness k and damper c over one tick h: erp = h*k / (c + h*k) and cfm = 1 / (c +
// h*k).
void soft_erp_cfm(double k, double c, double *erp, double *cfm) {
  double h = TICK_LENGTH, denom = c + h * k;
  *erp = h * k / denom;
  *cfm = 1 / denom;
}

tyre_softness tyre_softness_at(double depth, double minor_radius) {
  tyre_softness t;
  // Squash is depth over minor radius in [0, 1]; a non-positive radius or a NaN ratio gives 1.
  // Stiffness and damping rise with its cube: half squashed, m = 0.125, so stiffness 4000 and
  // damping 487.5; fully squashed, 25000 and 2500.
  double q = minor_radius > 0 ? depth / minor_radius : 1;
  t.squash = !(q < 1) ? 1 : q > 0 ? q : 0;
  double m = t.squash * t.squash * t.squash;
  t.stiffness = 1000 + 24000 * m;
  t.damping = 200 + 2300 * m;
  soft_erp_cfm(t.stiffness, t.damping, &t.erp, &t.cfm);
  return t;
}

// The friction direction is normal x velocity, across the slide. When that is shorter than 1/32
// (squared under 1/1024), or NaN, normal x axle is used instead; false when that too is zero or
// non-finite.
bool tyre_friction_direction(const float n[3], const float v[3], const float axle[3], float fdir[3]) {
  float t[3] = {n[1] * v[2] - n[2] * v[1], n[2] * v[0] - n[0] * v[2], n[0] * v[1] - n[1] * v[0]};
  float len2 = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
  if (!(len2 >= 1.0f / 1024)) {
    t[0] = n[1] * axle[2] - n[2] * axle[1];
    t[1] = n[2] * axle[0] - n[0] * axle[2];
    t[2] = n[0] * axle[1] - n[1] * axle[0];
    len2 = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
    if (!(len2 > 0) || !std::isfinite(len2)) return false;
  }
  float len = std::sqrt(len2);
  for (int k = 0; k < 3; k++) fdir[k] = t[k] / len;
  return true;
}

// Opposes the velocity's part along the ground. Its size blends f0 to f1 by squash and is scaled
// by w / max(w, 1): full above 1 ft/s, proportional below, e.g. w = 0.5 with f = 10 gives a force
// of 5.
void rolling_resistance_force(const double velocity[3], const float n[3], float f0, float f1, double squash,
                              double force[3]) {
  double vn = velocity[0] * n[0] + velocity[1] * n[1] + velocity[2] * n[2];
  double t[3];
  for (int k = 0; k < 3; k++) t[k] = velocity[k] - vn * n[k];
  double w = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  double f = f0 + (f1 - f0) * squash;
  double scale = -f / (w > 1 ? w : 1);
  for (int k = 0; k < 3; k++) force[k] = scale * t[k];
}

// The wheel as a torus at its body's position, with its axle turned into world coordinates; no
// body, no contact.
bool wheel_query(const bike *b, int index, ground_contact *out) {
  const wheel_contact &w = b->wheels[index];
  if (!w.body) return false;
  const dReal *c = dBodyGetPosition(w.body);
  dVector3 a;
  dBodyVectorToWorld(w.body, w.axle[0], w.axle[1], w.axle[2], a);
  torus_shape t;
  for (int k = 0; k < 3; k++) {
    t.centre[k] = (float)c[k];
    t.axle[k] = (float)a[k];
  }
  t.major_radius = w.major_radius;
  t.minor_radius = w.minor_radius;
  return wheel_ground_query(t, out);
}

// Every part's test runs, with no short-circuit, since each creates its own joints.
bool bike_ground_contacts(bike *b) {
  double kf = friction_factor(b);
  bool front = tyre_contact(b, 0, kf);
  bool rear = tyre_contact(b, 1, kf);
  bool chassis = shape_contact(b->chassis, b->shapes[SHAPE_CHASSIS]);
  bool fork_upper = shape_contact(b->fork_upper, b->shapes[SHAPE_FORK_UPPER]);
  bool fork_lower = shape_contact(b->fork_lower, b->shapes[SHAPE_FORK_LOWER]);
  bool swingarm = shape_contact(b->swingarm, b->shapes[SHAPE_SWINGARM]);
  bool rider = shape_contact(b->rider, b->shapes[SHAPE_RIDER]);
  // Chassis and wheel touches don't count; down_flag only moves from 0 to 1 here.
  if ((fork_upper || fork_lower || swingarm || rider) && b->down_flag == 0) b->down_flag = 1;

  if (rider && !bike_is_crashed(b) && b->bump_timer >= 0) {
    dVector3 up;
    dBodyVectorToWorld(b->rider, 0, 1, 0, up);
    const dReal *v = dBodyGetLinearVel(b->rider);
    // Upside down (rider's up has negative y) and faster than 5 ft/s, since v squared exceeds 25.
    if (up[1] < 0 && v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 25) crash_rider(b);
  }
  return front || rear || chassis || fork_upper || fork_lower || swingarm || rider;
}

// A finished bike never counts as down.
bool bike_is_down(const bike *b) { return b->down_flag != 0 && !b->finished; }
