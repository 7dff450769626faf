/*
 * Holds the scene camera and projection shared by the frame, sets the GL frustum from screen size
 * and field of view, and tests spheres against it. The camera builders fill a camera_record with a
 * position, a rotation whose columns are right, up and backward, and a velocity. They work from
 * the rider's eye, from behind the bike (chase and orbit, both aimed at a point on the chassis),
 * or from a fixed trackside spot. The chase view keeps its direction in chase_memory across calls.
 */
#include "render/camera.h"

#include <GL/gl.h>
#include <ode/ode.h>

#include <cmath>

#include "base/kv_math.h"
#include "config/settings.h"
#include "render/frame.h"
#include "render/scene_rig.h"
#include "sim/bike.h"
#include "track/ground_height.h"

camera_record scene_camera = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
projection_record projection = {1, 0.75f, 0, 0};
chase_state chase_memory;

// The field of view spans a 4:3 area fitted inside the screen. Wider screens keep that area's
// height and widen x: 1920x1080 at 90 degrees gives tan_y 0.75 and tan_x 1.33. Narrower screens
// keep x: 1280x1024 gives tan_x 1 and tan_y 0.8. Sizes below 1 count as 1, which avoids division
// by zero.
void projection_extents(int width, int height, double fov_degrees, float *tan_x, float *tan_y) {
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  double half = fov_degrees * PI / 360;
  double tx, ty;
  if ((double)width / height > 4.0 / 3.0) {
    ty = tan(half) * 0.75;
    tx = ty * width / height;
  } else {
    tx = tan(half);
    ty = tx * height / width;
  }
  *tan_x = (float)tx;
  *tan_y = (float)ty;
}

void set_projection(int width, int height) {
  projection_extents(width, height, settings.fov.value, &projection.tan_x, &projection.tan_y);
  projection.width = width;
  projection.height = height;
  frame_set_viewport(width, height);
  if (!render_ready()) return;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The near plane is at 0.25, so its half extents are the tangents times 0.25. The near and far
  // distances are the same ones sphere_in_frustum tests against.
  glFrustum(-projection.tan_x / 4, projection.tan_x / 4, -projection.tan_y / 4, projection.tan_y / 4, 0.25, 5000);
  glMatrixMode(GL_MODELVIEW);
}

bool sphere_in_frustum(const float position[3], const float rotation[9], float tan_x, float tan_y,
                       const float centre[3], float radius) {
  float d[3] = {centre[0] - position[0], centre[1] - position[1], centre[2] - position[2]};
  // Columns of the rotation: right, up, backward.
  float x = d[0] * rotation[0] + d[1] * rotation[3] + d[2] * rotation[6];
  float y = d[0] * rotation[1] + d[1] * rotation[4] + d[2] * rotation[7];
  float z = -(d[0] * rotation[2] + d[1] * rotation[5] + d[2] * rotation[8]);  // ahead
  if (z < 0.25f - radius || z > 5000 + radius) return false;
  // A side plane through the eye with normal (1, 0, -t) / sqrt(1 + t^2).
  if (std::fabs(x) - tan_x * z > radius * std::sqrt(1 + tan_x * tan_x)) return false;
  if (std::fabs(y) - tan_y * z > radius * std::sqrt(1 + tan_y * tan_y)) return false;
  return true;
}

bool sphere_in_view(const float centre[3], float radius) {
  return sphere_in_frustum(scene_camera.position, scene_camera.rotation, projection.tan_x, projection.tan_y, centre,
                           radius);
}

// --- helpers -------------------------------------------------------------------------

static void body_point(dBodyID body, const float p[3], float out[3]) {
  dVector3 w;
  dBodyGetRelPointPos(body, p[0], p[1], p[2], w);
  for (int k = 0; k < 3; k++) out[k] = (float)w[k];
}

// Rotations are row-major 3x3 with columns right, up and backward, the layout sphere_in_frustum
// reads.
static void set_columns(const float right[3], const float up[3], const float back[3], float r[9]) {
  for (int k = 0; k < 3; k++) {
    r[k * 3 + 0] = right[k];
    r[k * 3 + 1] = up[k];
    r[k * 3 + 2] = back[k];
  }
}

// On zero length or non-finite input, returns false and leaves v unchanged.
static bool normalise(float v[3]) {
  float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(l > 1e-6f) || !std::isfinite(l)) return false;
  for (int k = 0; k < 3; k++) v[k] /= l;
  return true;
}

// Fails, leaving rotation untouched, when eye equals target or the view is straight up or down,
// where world up crossed with back vanishes.
bool look_at_rotation(const float eye[3], const float target[3], float rotation[9]) {
  float back[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
  if (!normalise(back)) return false;
  const float world_up[3] = {0, 1, 0};
  float right[3], up[3];
  cross(world_up, back, right);
  if (!normalise(right)) return false;
  cross(back, right, up);
  set_columns(right, up, back, rotation);
  return true;
}

void yaw_pitch_rotation(float yaw, float pitch, float rotation[9]) {
  // Built from the angles, not from a look direction, so straight up and
  // down stay defined: right turns with yaw only.
  float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  // Yaw 0 with pitch 0 looks along +z, with right along -x.
  float forward[3] = {sy * cp, sp, cy * cp};
  float right[3] = {-cy, 0, sy};
  float back[3] = {-forward[0], -forward[1], -forward[2]};
  float up[3];
  cross(back, right, up);
  set_columns(right, up, back, rotation);
}

void level_horizon(float rotation[9]) {
  float back[3] = {rotation[2], rotation[5], rotation[8]};
  const float world_up[3] = {0, 1, 0};
  float right[3], up[3];
  cross(world_up, back, right);
  // Looking straight up or down there is no horizon to keep level.
  if (!normalise(back) || !normalise(right)) return;
  cross(back, right, up);
  set_columns(right, up, back, rotation);
}

// --- the cameras ---------------------------------------------------------------------

void camera_ride(const bike *b, camera_record *c) {
  float fraction = (float)clamp(settings.first_person_height.value, 0.0, 1.0);
  float eye[3];
  // The eye is interpolated between the two EYE_POINTS on the rider body: fraction 0 gives the
  // first point, 1 the second.
  for (int k = 0; k < 3; k++) eye[k] = EYE_POINTS[0][k] + (EYE_POINTS[1][k] - EYE_POINTS[0][k]) * fraction;
  body_point(b->rider, eye, c->position);
  const dReal *r = dBodyGetRotation(b->rider);
  // The body's rotation turned down about its own x axis.
  float angle = (float)(settings.first_person_angle.value * PI / 180);
  float ca = std::cos(angle), sa = std::sin(angle);
  // ODE rotations are 3x4 row-major with a row stride of 4. Turning the y and z columns by the
  // angle pitches the view about the body's x axis.
  for (int row = 0; row < 3; row++) {
    float x = (float)r[row * 4 + 0], y = (float)r[row * 4 + 1], z = (float)r[row * 4 + 2];
    c->rotation[row * 3 + 0] = x;
    c->rotation[row * 3 + 1] = y * ca - z * sa;
    c->rotation[row * 3 + 2] = y * sa + z * ca;
  }
  // Selection 1 of head_roll keeps the body's roll; any other selection levels the horizon.
  if (settings.head_roll.selected != 1) level_horizon(c->rotation);
  const dReal *v = dBodyGetLinearVel(b->rider);
  for (int k = 0; k < 3; k++) c->velocity[k] = (float)v[k];
}

// Rigid mode, or speed 0, follows the heading. From speed 30 (speed squared 900) on, the
// velocity's direction is followed. Below that, the normalised heading is blended toward the
// velocity by (speed - 10) * 0.05, clamped: speed 10 gives heading alone, 20 gives half way. A
// zero or non-finite result keeps the previous direction in last.
void chase_direction(const float heading[2], const float velocity[2], bool rigid, float last[2], float out[2]) {
  float h[2] = {heading[0], heading[1]};
  float hl = std::sqrt(h[0] * h[0] + h[1] * h[1]);
  float speed2 = velocity[0] * velocity[0] + velocity[1] * velocity[1];
  float speed = std::sqrt(speed2);
  float d[2];
  if (!rigid && speed2 >= 900) {
    d[0] = velocity[0];
    d[1] = velocity[1];
  } else if (!rigid && speed > 0) {
    float t = clamp((speed - 10) * 0.05f, 0.0f, 1.0f);
    float hn[2] = {hl > 0 ? h[0] / hl : 0, hl > 0 ? h[1] / hl : 0};
    d[0] = hn[0] + (velocity[0] / speed - hn[0]) * t;
    d[1] = hn[1] + (velocity[1] / speed - hn[1]) * t;
  } else {
    d[0] = h[0];
    d[1] = h[1];
  }
  float l = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  if (l > 1e-6f && std::isfinite(l)) {
    last[0] = d[0] / l;
    last[1] = d[1] / l;
  }
  out[0] = last[0];
  out[1] = last[1];
}

static void place_behind(const float target[3], const float direction[2], float distance, float height,
                         camera_record *c) {
  float p[3] = {target[0] - direction[0] * distance, 0, target[2] - direction[1] * distance};
  // The camera stays at least 5 above the ground near its own position.
  float ground = ground_height_near(p[0], p[2]) + 5;
  p[1] = std::fmax(ground, target[1] + height);
  for (int k = 0; k < 3; k++) c->position[k] = p[k];
  look_at_rotation(p, target, c->rotation);  // straight above: the last rotation stays
}

static void chassis_velocity(const bike *b, camera_record *c) {
  const dReal *v = dBodyGetLinearVel(b->chassis);
  for (int k = 0; k < 3; k++) c->velocity[k] = (float)v[k];
}

void camera_chase(const bike *b, const float center[3], camera_record *c) {
  float target[3];
  body_point(b->chassis, center, target);
  const dReal *r = dBodyGetRotation(b->chassis);
  const dReal *v = dBodyGetLinearVel(b->chassis);
  // The heading is the chassis's negative z axis in x and z, read from column 2 of ODE's stride-4
  // rotation.
  float heading[2] = {(float)-r[2], (float)-r[10]};
  float velocity[2] = {(float)v[0], (float)v[2]};
  // On first use, the remembered direction starts along -z.
  if (!chase_memory.valid) {
    chase_memory.direction[0] = 0;
    chase_memory.direction[2] = -1;
    chase_memory.valid = true;
  }
  float last[2] = {chase_memory.direction[0], chase_memory.direction[2]}, d[2];
  chase_direction(heading, velocity, settings.rigid_camera.selected == 1, last, d);
  chase_memory.direction[0] = last[0];
  chase_memory.direction[1] = 0;
  chase_memory.direction[2] = last[1];
  place_behind(target, d, 10, 5, c);
  chassis_velocity(b, c);
}

void camera_orbit(const bike *b, const float center[3], float yaw, float distance, float height, camera_record *c) {
  float target[3];
  body_point(b->chassis, center, target);
  // Yaw 0 places the camera on the -z side of the target, looking along +z.
  float d[2] = {std::sin(yaw), std::cos(yaw)};
  place_behind(target, d, distance, height, c);
  chassis_velocity(b, c);
}

void camera_trackside(const float position[3], float yaw, float pitch, camera_record *c) {
  for (int k = 0; k < 3; k++) {
    c->position[k] = position[k];
    c->velocity[k] = 0;
  }
  yaw_pitch_rotation(yaw, pitch, c->rotation);
}
