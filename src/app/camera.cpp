/*
 * Keeps the orbit and trackside cameras' state in app_camera, turns and moves them each tick from
 * the action values, and builds each frame's render_view for the view mode. Start-up calls
 * camera_defaults and then camera_begin; race set-up places the trackside camera. The main loop
 * fixes the mode with fix_view_mode, then runs camera_controls each tick and camera_view each
 * frame. The orbit and the chase camera share one centre point.
 */
#include "app/camera.h"

#include <ode/ode.h>

#include <cmath>
#include <cstring>

#include "app/main_loop.h"
#include "base/kv_math.h"
#include "base/run_options.h"
#include "config/settings.h"
#include "editor/editor.h"
#include "net/session.h"
#include "race/race_session.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "track/ground_height.h"

camera_state app_camera;

// Zeroing the whole record first leaves the trackside camera at the origin with zero angles, rates
// and speed.
void camera_defaults() {
  memset(&app_camera, 0, sizeof app_camera);
  app_camera.orbit.yaw = 0;
  app_camera.orbit.height = 5;
  app_camera.orbit.distance = 10;
  app_camera.orbit.center[0] = 0;
  app_camera.orbit.center[1] = 2.52f;
  app_camera.orbit.center[2] = 0.52f;
}

void camera_begin(const float center[3]) {
  for (int i = 0; i < 3; i++) app_camera.orbit.center[i] = center[i];
}

void camera_place_trackside(const float position[3]) {
  for (int i = 0; i < 3; i++) app_camera.trackside.position[i] = position[i];
}

void camera_start_trackside(const float bike[3], const float heading[2]) {
  trackside_camera &c = app_camera.trackside;
  float hx = heading[0], hz = heading[1];
  float l = std::sqrt(hx * hx + hz * hz);
  // A zero, tiny, NaN or infinite heading falls back to +z. The negated test also catches NaN,
  // which fails every comparison.
  if (!(l > 1e-6f) || !std::isfinite(l)) hx = 0, hz = 1, l = 1;
  hx /= l;
  hz /= l;
  // Right of the bike (right = forward x up on the ground plane) and a little ahead.
  const float side = 30, ahead = 15, raise = 8;
  // Example: heading (0, 1) with the bike at the origin gives x = -30 and z = 15, that is, 30
  // across and 15 ahead.
  c.position[0] = bike[0] - hz * side + hx * ahead;
  c.position[2] = bike[2] + hx * side + hz * ahead;
  float ground = ground_height_near(c.position[0], c.position[2]);
  c.position[1] = std::fmax(ground, bike[1]) + raise;
  double dx = bike[0] - c.position[0], dy = bike[1] - c.position[1], dz = bike[2] - c.position[2];
  // Yaw is the bearing to the bike measured from +z toward +x, and pitch is its angle above or
  // below the horizontal. The rates and speed are cleared so the camera starts still.
  c.yaw = (float)atan2(dx, dz);
  c.pitch = (float)atan2(dy, sqrt(dx * dx + dz * dz));
  c.yaw_rate = c.pitch_rate = c.speed = 0;
}

int start_view_mode() { return settings.start_view.selected == START_VIEW_FIRST_PERSON ? VIEW_RIDE : VIEW_ORBIT; }

int fix_view_mode(int mode, bool track_loaded, bool viewed_is_player_bike, bool viewed_has_bike) {
  // Later rules override earlier ones. No track always gives VIEW_EMPTY, and a slot without a bike
  // gives trackside even for the player.
  if (track_loaded && mode == VIEW_EMPTY) mode = start_view_mode();
  if (viewed_is_player_bike && mode != VIEW_RIDE && mode != VIEW_ORBIT && mode != VIEW_EDITOR) mode = VIEW_RIDE;
  if (!viewed_has_bike) mode = VIEW_TRACKSIDE;
  if (!track_loaded) mode = VIEW_EMPTY;
  return mode;
}

// The cycle is RIDE, then EDITOR if enabled, then ORBIT, TRACKSIDE and back to RIDE. ALT leads
// into RIDE; EMPTY and unknown modes stay as they are.
int next_view_mode(int mode, bool editor_enabled) {
  switch (mode) {
    case VIEW_RIDE: return editor_enabled ? VIEW_EDITOR : VIEW_ORBIT;
    case VIEW_ALT: return VIEW_RIDE;
    case VIEW_EDITOR: return VIEW_ORBIT;
    case VIEW_ORBIT: return VIEW_TRACKSIDE;
    case VIEW_TRACKSIDE: return VIEW_RIDE;
    default: return mode;
  }
}

static bool slot_is_player(int slot) { return bike_slot_bike(slot) != nullptr && bike_slot_kind(slot) == BIKE_LOCAL; }

void camera_view_key(int *view_mode) {
  if (*view_mode == VIEW_EDITOR) editor_leave();
  *view_mode = next_view_mode(*view_mode, run_opts.editor_enabled);
}

// The viewed slot stays put only when the player's own bike is viewed with spy off and the player
// placed; otherwise it steps along the standings.
void camera_rider_key(int step, int *viewed_slot) {
  if (!slot_is_player(*viewed_slot) || settings.spy || !net_player_placed())
    *viewed_slot = standings_neighbour(*viewed_slot, step);
}

// --- controls ------------------------------------------------------------------------

static double wrap_pi(double a) {
  while (a > PI) a -= 2 * PI;
  while (a <= -PI) a += 2 * PI;
  return a;
}

// Moves by at most step without overshooting. For example, 0.9 toward 1 with a step of 0.25 gives
// 1.
static double move_toward(double value, double target, double step) {
  if (value < target) return value + step < target ? value + step : target;
  return value - step > target ? value - step : target;
}

// Position and velocity of the viewed bike's main body.
static bool viewed_bike_motion(int viewed_slot, float *p, float *u) {
  bike *b = bike_slot_bike(viewed_slot);
  if (!b) return false;
  const dReal *pos = dBodyGetPosition(b->chassis), *vel = dBodyGetLinearVel(b->chassis);
  for (int i = 0; i < 3; i++) {
    p[i] = (float)pos[i];
    u[i] = (float)vel[i];
  }
  return true;
}

static void orbit_controls(const float *a) {
  orbit_camera &o = app_camera.orbit;
  // A full steer value turns the orbit by 2*PI/1024 per tick, so 1024 ticks make a whole turn.
  // Throttle pulls in to no nearer than 0.25; the front brake pushes out with no limit.
  o.yaw = (float)wrap_pi(o.yaw + a[ACTION_STEER] * 2 * PI / 1024);
  if (a[ACTION_THROTTLE] > 0.5f) {
    o.distance -= 1.0f / 64;
    if (o.distance < 0.25f) o.distance = 0.25f;
  }
  if (a[ACTION_FRONT_BRAKE] > 0.5f) o.distance += 1.0f / 64;
  o.height += (float)(settings.tick_length * a[ACTION_SHIFT]);
}

static void trackside_controls(int viewed_slot, const float *a, bool paused) {
  trackside_camera &c = app_camera.trackside;
  const double dt = settings.tick_length;
  double target_yaw_rate, target_pitch_rate;
  float p[3], u[3];
  // Follow mode: with dab above 0.125 and a bike in the slot, the camera turns toward the bike.
  // Otherwise steer and shift turn it by hand.
  if (a[ACTION_DAB] > 0.125f && viewed_bike_motion(viewed_slot, p, u)) {
    auto bearing = [&](const float *q) { return atan2(q[0] - c.position[0], q[2] - c.position[2]); };
    auto elevation = [&](const float *q) {
      double dx = q[0] - c.position[0], dz = q[2] - c.position[2];
      return atan2(q[1] - c.position[1], sqrt(dx * dx + dz * dz));
    };
    // q is where the bike will be one tick later at its current velocity. The bearing and
    // elevation changes toward q give the rates that track its motion, capped at 2*PI per second,
    // and stay 0 while paused.
    float q[3] = {(float)(p[0] + u[0] * dt), (float)(p[1] + u[1] * dt), (float)(p[2] + u[2] * dt)};
    double b0 = bearing(p), e0 = elevation(p);
    double bearing_rate = 0, elevation_rate = 0;
    if (!paused) {
      bearing_rate = std::fmax(-2 * PI, std::fmin(2 * PI, wrap_pi(bearing(q) - b0) / dt));
      elevation_rate = std::fmax(-2 * PI, std::fmin(2 * PI, (elevation(q) - e0) / dt));
    }
    // The aim error, capped at PI/2, sets the base yaw rate. The bike's bearing rate is added only
    // when it has the same sign as the error.
    double error = wrap_pi(b0 - c.yaw);
    target_yaw_rate = std::fmax(-PI / 2, std::fmin(PI / 2, error));
    if ((bearing_rate > 0) == (error > 0)) target_yaw_rate += bearing_rate;
    target_pitch_rate = elevation_rate + (e0 - c.pitch) * PI / 4;
  } else {
    target_yaw_rate = a[ACTION_STEER] * 3 * PI / 8;
    target_pitch_rate = a[ACTION_SHIFT] * PI / 4;
  }
  // Each rate changes by at most PI*dt per tick, so turning eases in and out.
  c.yaw_rate = (float)move_toward(c.yaw_rate, target_yaw_rate, PI * dt);
  c.pitch_rate = (float)move_toward(c.pitch_rate, target_pitch_rate, PI * dt);
  c.yaw = (float)wrap_pi(c.yaw + c.yaw_rate * dt);
  c.pitch = (float)std::fmax(-PI / 2, std::fmin(PI / 2, c.pitch + c.pitch_rate * dt));
  // Held throttle adds 80*dt and the drag below removes 60*dt, a net gain of 20 per second up to
  // the cap of 100; the brake mirrors this down to -100.
  if (a[ACTION_THROTTLE] > 0.5f) c.speed = (float)std::fmin(100.0, c.speed + 80 * dt);
  if (a[ACTION_FRONT_BRAKE] > 0.5f) c.speed = (float)std::fmax(-100.0, c.speed - 80 * dt);
  c.speed = (float)move_toward(c.speed, 0, 60 * dt);
  if (std::fabs(c.speed) > 0.0001f) {
    double step = c.speed * dt;
    c.position[0] += (float)(step * sin(c.yaw) * cos(c.pitch));
    c.position[1] += (float)(step * sin(c.pitch));
    c.position[2] += (float)(step * cos(c.yaw) * cos(c.pitch));
    // After moving along the pitched view direction, the camera is lifted to at least 2 above the
    // ground there.
    float ground = ground_height_near(c.position[0], c.position[2]) + 2;
    if (c.position[1] < ground) c.position[1] = ground;
  }
}

void camera_controls(int view_mode, int viewed_slot, const float *actions, bool paused) {
  if (view_mode == VIEW_ORBIT)
    orbit_controls(actions);
  else if (view_mode == VIEW_TRACKSIDE)
    trackside_controls(viewed_slot, actions, paused);
}

// --- the camera for the frame --------------------------------------------------------

render_view camera_view(int view_mode, int viewed_slot, const int viewport[2], bool ghosts) {
  render_view v = {};
  v.camera = scene_camera;
  v.viewport[0] = viewport[0];
  v.viewport[1] = viewport[1];
  v.view_mode = view_mode;
  v.ghosts = ghosts;
  bike *b = bike_slot_bike(viewed_slot);
  const orbit_camera &o = app_camera.orbit;
  const trackside_camera &t = app_camera.trackside;
  // First person needs a bike. A local bike gets the chase camera around the shared centre, and
  // other bikes get the free orbit. Every other case, including a slot with no bike, uses the
  // trackside camera.
  if (b && (view_mode == VIEW_RIDE || view_mode == VIEW_ALT)) {
    camera_ride(b, &v.camera);
    v.first_person = true;
  } else if (b && view_mode == VIEW_ORBIT) {
    if (bike_slot_kind(viewed_slot) == BIKE_LOCAL)
      camera_chase(b, o.center, &v.camera);
    else
      camera_orbit(b, o.center, o.yaw, o.distance, o.height, &v.camera);
  } else {
    camera_trackside(t.position, t.yaw, t.pitch, &v.camera);
  }
  v.viewed_slot = b ? viewed_slot : -1;
  return v;
}
