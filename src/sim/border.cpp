#include "sim/border.h"

#include <cmath>
#include <cstring>

#include "sim/bike.h"
#include "sim/contact.h"
#include "sim/world.h"
#include "track/heightfield.h"
#include "track/shape.h"

namespace {

// Harder than the parts' ground contact: a bike at full speed stops within
// about a foot of the fence line.
constexpr double FENCE_STIFFNESS = 20000, FENCE_DAMPING = 1500;

// The four fence planes as inward normals (x, z) and the plane's offset
// along them: n . p >= offset is inside.
struct fence_plane {
  double nx, nz, offset;
};

void planes_of(const border_square &sq, fence_plane out[4]) {
  out[0] = {1, 0, sq.low};
  out[1] = {-1, 0, -sq.high};
  out[2] = {0, 1, sq.low};
  out[3] = {0, -1, -sq.high};
}

void add_contact(dBodyID body, const double point[3], const fence_plane &f, double depth) {
  if (!std::isfinite(depth) || !std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]))
    return;
  double erp, cfm;
  soft_erp_cfm(FENCE_STIFFNESS, FENCE_DAMPING, &erp, &cfm);
  dContact c;
  memset(&c, 0, sizeof c);
  c.surface.mode = dContactSoftERP | dContactSoftCFM;
  c.surface.mu = 0;
  c.surface.soft_erp = erp;
  c.surface.soft_cfm = cfm;
  for (int k = 0; k < 3; k++) c.geom.pos[k] = point[k];
  c.geom.normal[0] = f.nx;
  c.geom.normal[1] = 0;
  c.geom.normal[2] = f.nz;
  c.geom.depth = depth;
  dJointID j = dJointCreateContact(sim.physics_world, sim.contact_group, &c);
  dJointAttach(j, body, 0);
}

// Distance of a world point inside the plane (negative beyond it).
double inside(const fence_plane &f, const double p[3]) { return f.nx * p[0] + f.nz * p[2] - f.offset; }

bool shape_border(dBodyID body, const collision_shape *shape, const fence_plane planes[4]) {
  if (!body || !shape) return false;
  const dReal *p = dBodyGetPosition(body);
  const dReal *r = dBodyGetRotation(body);
  const double centre[3] = {p[0], p[1], p[2]};
  bool near = false;
  for (int i = 0; i < 4; i++) near = near || inside(planes[i], centre) < shape->bounding_radius;
  if (!near) return false;
  bool touched = false;
  for (int s = 0; s < shape->count; s++) {
    const collision_sphere &sp = shape->spheres[s];
    double c[3];
    for (int k = 0; k < 3; k++)
      c[k] = r[4 * k] * sp.centre[0] + r[4 * k + 1] * sp.centre[1] + r[4 * k + 2] * sp.centre[2] + p[k];
    for (int i = 0; i < 4; i++) {
      const double depth = sp.radius - inside(planes[i], c);
      if (!(depth > 0)) continue;
      const double point[3] = {c[0] - planes[i].nx * sp.radius, c[1], c[2] - planes[i].nz * sp.radius};
      add_contact(body, point, planes[i], depth);
      touched = true;
    }
  }
  return touched;
}

// A tyre as its torus: the rim's reach towards the fence is R sqrt(1 - (n.a)^2)
// plus the tube's radius.
bool wheel_border(const wheel_contact &w, const fence_plane planes[4]) {
  if (!w.body) return false;
  const dReal *p = dBodyGetPosition(w.body);
  dVector3 a;
  dBodyVectorToWorld(w.body, w.axle[0], w.axle[1], w.axle[2], a);
  const double centre[3] = {p[0], p[1], p[2]};
  bool touched = false;
  for (int i = 0; i < 4; i++) {
    const fence_plane &f = planes[i];
    const double d = inside(f, centre);
    if (d > w.major_radius + w.minor_radius) continue;
    // The rim direction pointing most towards the fence: -n with its axle part removed.
    const double na = f.nx * a[0] + f.nz * a[2];
    double t[3] = {-f.nx + na * a[0], na * a[1], -f.nz + na * a[2]};
    const double len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    double point[3];
    for (int k = 0; k < 3; k++) point[k] = centre[k] + (len > 1e-9 ? w.major_radius * t[k] / len : 0);
    point[0] -= f.nx * w.minor_radius;
    point[2] -= f.nz * w.minor_radius;
    const double depth = -inside(f, point);
    if (!(depth > 0)) continue;
    add_contact(w.body, point, f, depth);
    touched = true;
  }
  return touched;
}

}  // namespace

border_square border_of(const heightfield *hf) {
  border_square sq = {false, 0, 0};
  if (!hf || !hf->loaded || !(hf->extent > 4 * BORDER_INSET)) return sq;
  sq.active = true;
  sq.low = BORDER_INSET;
  sq.high = hf->extent - BORDER_INSET;
  return sq;
}

bool bike_border_contacts(bike *b) {
  const border_square sq = border_of(&terrain);
  if (!b || !sq.active) return false;
  fence_plane planes[4];
  planes_of(sq, planes);
  bool touched = wheel_border(b->wheels[0], planes);
  touched = wheel_border(b->wheels[1], planes) || touched;
  const dBodyID bodies[SHAPE_COUNT] = {b->chassis, b->fork_upper, b->fork_lower, b->swingarm,
                                       b->front_wheel, b->rear_wheel, b->rider};
  for (int i = 0; i < SHAPE_COUNT; i++) {
    // The tyres' own shapes are the tori above.
    if (i == SHAPE_FRONT_WHEEL || i == SHAPE_REAR_WHEEL) continue;
    touched = shape_border(bodies[i], b->shapes[i], planes) || touched;
  }
  return touched;
}
