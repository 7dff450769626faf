/*
 * Turns rider inputs and tunable assist settings into forces, torques and per-step joints on the
 * bike's ODE bodies. A table of member pointers maps each assist setting number to a bike field,
 * with its clamp range and default. steering_step picks arcade or rider-model steering, and both
 * end in apply_steering_torque about the fork axis. rider_low_speed_assists sets the dab control
 * and braking, and foot_down_assists reads dab to decide on foot-down help. foot_down_assists
 * raises foot_down_rise and foot_down_update consumes and clears it, so the flag only counts when
 * it is set before the update in the same tick.
 */
#include "sim/rider.h"

#include <cmath>

#include "sim/bike.h"
#include "sim/ground_query.h"
#include "sim/world.h"

namespace {

// A member pointer to the bike float a setting controls, the range bike_set_assist clamps it to,
// and the value rider_assist_defaults writes.
struct assist_rule {
  float bike::*field;
  float low, high, initial;
};

// The index is the setting number, so reordering entries changes which field each number reaches.
// max_dab_speed's lower bound of 16 keeps m*m - 225 positive in max_target_lean when m is that
// setting.
const assist_rule ASSISTS[ASSIST_COUNT] = {
    {&bike::roll_damping, 0, 200, 60},
    {&bike::leveling, 0, 200, 20},
    {&bike::roll_limit_factor, 0, 64, 10},
    {&bike::roll_limit_angle, 0, (float)M_PI, (float)(M_PI / 4)},
    {&bike::steering_damping, 0, 100, 45},
    {&bike::steering_strength, 0, 200, 75},
    {&bike::max_steering_force, 0, 1000, 400},
    {&bike::direct_steering, 0, 1, 1},
    {&bike::slow_damping_speed, 0, 100, 0},
    {&bike::slow_damping_factor, 1, 10, 1},
    {&bike::land_damping_falloff, 0, 1, 0.25f},
    {&bike::land_damping_factor, 1, 3, 2},
    {&bike::auto_clutch_rpms, 0, 5000, 5000},
    {&bike::brake_torque, 0, 500, 250},
    {&bike::rear_brake_torque, 0, 500, 250},
    {&bike::max_dab_speed, 16, 30, 30},
    {&bike::rider_yspring, 0, 1, 0.5f},
    {&bike::rider_ydamping, 0, 1, 0.5f},
    {&bike::rider_zspring, 0, 1, 0.5f},
    {&bike::rider_zdamping, 0, 1, 0.5f},
};

}  // namespace

// An unknown setting is ignored. A known one is clamped, e.g. 250 for setting 0 (roll_damping)
// stores 200.
void bike_set_assist(bike *b, int setting, float value) {
  if (setting < 0 || setting >= ASSIST_COUNT) return;
  const assist_rule &r = ASSISTS[setting];
  b->*r.field = clamp_value(value, r.low, r.high);
}

// An unknown setting reads as 0, the same as a field set to 0.
float bike_assist(const bike *b, int setting) {
  if (setting < 0 || setting >= ASSIST_COUNT) return 0;
  return b->*ASSISTS[setting].field;
}

// The defaults are written without clamping. The option flags are cleared before the stop-wheelies
// and antilock calls, which would otherwise be wiped.
void rider_assist_defaults(bike *b) {
  for (const assist_rule &r : ASSISTS) b->*r.field = r.initial;
  b->option_flags = 0;
  bike_set_stop_wheelies(b, STOP_WHEELIES_FRONT_ONLY);
  bike_set_option(b, OPTION_FRONT_ANTILOCK, true);
}

// d is the share of the rider's mass carried by the rider body, and the rest rides on the chassis
// box, so the total is unchanged. E.g. d = 0.25 and rider_mass 160: chassis_mass + 120 on the
// chassis, a sphere of 40 of radius 1 on the rider.
void bike_set_rider_mass_distribution(bike *b, float d) {
  const bike_spec &s = b->spec;
  dMass m;
  dMassSetBoxTotal(&m, s.chassis_mass + (1 - d) * s.rider_mass, s.chassis_size[0], s.chassis_size[1],
                   s.chassis_size[2]);
  dBodySetMass(b->chassis, &m);
  dMassSetSphereTotal(&m, d * s.rider_mass, 1);
  dBodySetMass(b->rider, &m);
}

// Dots the chassis up vector with the horizontal perpendicular to its forward vector (body -z).
// Upright gives c = 0 and a lean of 0. Up lying fully along that horizontal gives c = 1 and a lean
// of -pi/2.
double bike_lean_angle(const bike *b) {
  dVector3 u, f;
  dBodyVectorToWorld(b->chassis, 0, 1, 0, u);
  dBodyVectorToWorld(b->chassis, 0, 0, -1, f);
  double len = std::sqrt(f[0] * f[0] + f[2] * f[2]);
  if (len <= 0) return u[1] < 0 ? M_PI / 2 : 0;  // nose straight up or down
  double hx = -f[2] / len, hz = f[0] / len;
  double c = u[0] * hx + u[2] * hz;
  // Rounding can push c just past ±1, where acos has no value.
  c = c < -1 ? -1 : c > 1 ? 1 : c;
  return std::acos(c) - M_PI / 2;
}

// These hooks start null as globals; turn_target and turn_on_spot treat a null hook as giving no
// target or permission.
bool (*line_turn_target_hook)(const bike *b, double out[3]);
bool (*gate_turn_target_hook)(const bike *b, double out[3]);
bool (*turn_on_spot_allowed_hook)(bike *b);

namespace {

constexpr double H = TICK_LENGTH;

double clampd(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }
double signd(double v) { return v < 0 ? -1 : 1; }
double dot3(const dReal *a, const dReal *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A wheel touches while its contact depth is positive.
bool touches(const bike *b, int wheel) { return b->wheels[wheel].depth > 0; }

// Speed limit of the foot-down assists; raised while the bike is immune after
// a crash so that a remounting rider is helped up at any speed.
double dab_speed_limit(const bike *b) {
  // bump_timer at or below -512 lifts the limit to at least 75.
  double l = b->max_dab_speed;
  return b->bump_timer <= -512 ? std::fmax(l, 75.0) : l;
}

// A one-axis angular motor between the chassis and the world for this step.
void world_motor(bike *b, double ax, double ay, double az, double velocity, double fmax) {
  // The motor's other body is null, so it acts between the chassis and the world. Axis mode 0
  // keeps the axis in world coordinates, and the chassis's spin about it is driven toward velocity
  // with torque up to fmax.
  dJointID j = dJointCreateAMotor(sim.physics_world, sim.contact_group);
  dJointAttach(j, b->chassis, nullptr);
  dJointSetAMotorNumAxes(j, 1);
  dJointSetAMotorAxis(j, 0, 0, ax, ay, az);
  dJointSetAMotorParam(j, dParamVel, velocity);
  dJointSetAMotorParam(j, dParamFMax, fmax);
}

// A two-sided spring between rider and chassis for this step, as a soft
// contact pushing the rider along normal by the error depth.
void rider_spring(bike *b, const dReal *at, const dReal *normal, double depth, double k, double c) {
  dContact contact{};
  contact.surface.mode = dContactSoftERP | dContactSoftCFM;
  contact.surface.mu = 0;
  // Maps spring k and damper c to ODE's soft ERP and CFM. E.g. k = 300, c = 0 gives ERP 1 and CFM
  // 1/(300 H). k = 0 with c > 0 leaves a pure damper. mu = 0 makes it push only along the normal.
  contact.surface.soft_erp = H * k / (c + H * k);
  contact.surface.soft_cfm = 1 / (c + H * k);
  for (int i = 0; i < 3; i++) {
    contact.geom.pos[i] = at[i];
    contact.geom.normal[i] = normal[i];
  }
  contact.geom.depth = depth;
  dJointID j = dJointCreateContact(sim.physics_world, sim.contact_group, &contact);
  dJointAttach(j, b->rider, b->chassis);
}

bool rider_near_ground(const bike *b) {
  const dReal *p = dBodyGetPosition(b->rider);
  float centre[3] = {(float)p[0], (float)p[1], (float)p[2]};
  ground_contact contact;
  // The sphere reaches the rider's rest height plus 1 ft. This is true when any terrain triangle
  // under it reaches into it.
  return sphere_ground_query(centre, b->spec.rider_position[1] + 1, &contact);
}

void arcade_steering(bike *b, double lean) {
  // n ramps from 0 at roll_damping 40 to 1 at 80, e.g. 60 gives 0.5.
  double n = clampd((b->roll_damping - 40) * 0.025, 0, 1);
  double target = -b->controls.steer * M_PI / 4;
  double gap = target - lean;
  // Roll rate toward the lean set by steer: 16 gap, capped at 1 rad/s once the gap reaches 1/16
  // rad, times 1.5 - 0.5n. E.g. n = 0.5 and gap 0.5 gives 1.25 rad/s.
  double rate = (gap > 0 ? 1 : gap < 0 ? -1 : 0) * (1.5 - 0.5 * n) * 16 * std::fmin(std::fabs(gap), 1.0 / 16);
  dVector3 z;
  dBodyVectorToWorld(b->chassis, 0, 0, 1, z);
  world_motor(b, z[0], z[1], z[2], rate, 1000);
  apply_steering_torque(
      b, steer_toward_angle(b, neutral_steer_angle(b) - 0.5 * b->controls.steer) * b->steering_strength);
  // Drag on a point far behind the centre keeps the bike running straight.
  dVector3 w;
  // Body +z is behind the chassis, since forward is -z.
  dBodyGetRelPointVel(b->chassis, 0, 0, 20, w);
  dBodyAddForceAtRelPos(b->chassis, -0.25 * w[0], -0.25 * w[1], -0.25 * w[2], 0, 0, 20);
}

void rider_steering(bike *b, double lean) {
  double strength = b->steering_strength, direct = b->direct_steering;
  double d = strength * b->controls.steer * direct;
  double t;
  // Rolling means the front wheel touches and spins above pi/4 rad/s. Until then landing_factor is
  // held at its maximum so each landing starts fully damped, and the steering head is sprung
  // toward straight.
  bool rolling = touches(b, 0) && dJointGetHingeAngleRate(b->front_axle) > M_PI / 4;
  if (!rolling) {
    b->landing_factor = b->land_damping_factor;
    t = -50 * dJointGetHingeAngle(b->steering_head);
  } else {
    double wz = bike_roll_rate(b), speed = bike_speed(b);
    double r = wz * b->roll_damping * b->landing_factor;
    if (b->landing_factor > 1) {
      // landing_factor falls linearly to 1 over land_damping_falloff seconds. E.g. factor 2 and
      // falloff 0.25 drop it by 4H per tick, so it reaches 1 after 0.25 s. A falloff of 0 drops it
      // to 1 at once.
      double fall = b->land_damping_falloff > 0
                        ? (b->land_damping_factor - 1) * H / b->land_damping_falloff
                        : b->landing_factor;
      b->landing_factor = (float)std::fmax(b->landing_factor - fall, 1.0);
    }
    double v = lean * b->leveling;
    // Both terms scale from slow_damping_factor at standstill to 1 at slow_damping_speed, e.g.
    // factor 3 at half that speed gives 2.
    if (speed < b->slow_damping_speed) {
      double f = b->slow_damping_factor;
      double scale = f + (speed / b->slow_damping_speed) * (1 - f);
      r *= scale;
      v *= scale;
    }
    // Rolling further past the limit angle raises the damping. E.g. lean 1.0, limit pi/4 and
    // factor 10 multiply r by about 3.15.
    if ((wz < 0) == (lean < 0) && std::fabs(lean) > b->roll_limit_angle)
      r *= 1 + (std::fabs(lean) - b->roll_limit_angle) * b->roll_limit_factor;
    t = v + r;
    // Blends the direct steer term with a roll-rate servo by direct. o is 0 while the roll rate is
    // within 0.125 rad/s of the wanted rate, and it saturates at ±1 once the rate is 0.375 rad/s
    // off.
    if (direct < 1) {
      double m = max_target_lean(speed, b->roll_limit_angle, b->max_dab_speed, 4);
      double want = (-b->controls.steer * m - lean) * 2.5;
      bool back_to_upright = lean >= 0 ? want < 0 : want >= 0;
      double cap = back_to_upright ? 25 * M_PI / 8 : 5 * M_PI / 4;
      want = clampd(want, -cap, cap);
      double u = clampd(want - wz, -0.125, 0.125);
      double o = clampd(4 * (wz - want + u), -1, 1);
      d = o * strength + (d - o * strength) * direct;
    }
  }
  // Above 192 the balancing torque is reversed, fading in from nothing at 192 to full at 256. From
  // 192 down to 0 its cap grows from 0 to 200, e.g. 100 at 96. The input term d is untouched.
  double bump = b->bump_timer;
  if (bump > 192)
    t = -t * clampd((bump - 192) / 64, 0, 1);
  else if (bump > 0) {
    double cap = 200 * clampd((192 - bump) / 192, 0, 1);
    t = clampd(t, -cap, cap);
  }
  double limit = b->max_steering_force;
  apply_steering_torque(b, clampd(1.5 * (t + d), -limit, limit));
}

// Turning on the spot towards the turn target. True when the rider lifts the
// bike round and nothing else happens this step.
bool turn_on_spot(bike *b, double speed, double lean) {
  // Only when nearly stopped and leaning between pi/8 and 7pi/20, with auto dab on and no more
  // than a slight back-up input.
  if (!(speed < 5 && std::fabs(lean) > M_PI / 8 && std::fabs(lean) < 7 * M_PI / 20)) return false;
  if (!bike_option(b, OPTION_AUTO_DAB) || b->controls.back_up > 0.125) return false;
  if (!turn_on_spot_allowed_hook || !turn_on_spot_allowed_hook(b)) return false;
  double target[3];
  if (!turn_target(b, target)) return false;
  return bike_turn_toward(b, target);
}

// Helps a leaning bike at low speed back towards upright.
void righting_help(bike *b, double speed, double lean) {
  // Wants a roll rate of pi/8 toward upright, tripled with auto dab while bump_timer is negative
  // and scaled down below a pi/16 lean. The ±400 force acts only while the roll rate falls short
  // of that, and it tapers below pi/32.
  double wz = bike_roll_rate(b), a = std::fabs(lean);
  double want = lean >= 0 ? -M_PI / 8 : M_PI / 8;
  if (bike_option(b, OPTION_AUTO_DAB) && b->bump_timer < 0) want *= 3;
  if (a < M_PI / 16) want *= a * 16 / M_PI;
  double f = want > 0 && wz < want ? -400 : want < 0 && wz > want ? 400 : 0;
  if (a < M_PI / 32) f *= a * 32 / M_PI;
  double m = max_target_lean(speed, b->roll_limit_angle, b->max_dab_speed, 32);
  // l is 0 for steer up to 0.5 in the signed direction and 1 at full steer. k is 0 until the lean
  // passes 1.25 times the allowed lean and 1 a quarter radian beyond, so either can switch the
  // force on.
  double l = clampd((b->controls.steer * (want >= 0 ? -1 : 1) - 0.5) * 2, 0, 1);
  double k = clampd((a - 1.25 * m) / 0.25, 0, 1);
  f *= k + l * (1 - k);
  if (f == 0) return;
  dVector3 up;
  dBodyVectorToWorld(b->chassis, 0, 1, 0, up);
  // Within about 45 degrees of upright, a small lift plus a sideways push 4 ft up. Beyond that,
  // lift alone.
  if (up[1] >= 0.707) {
    dBodyAddForceAtRelPos(b->chassis, 0, std::fabs(f) / 8, 0, 0, 4, 0);
    dBodyAddRelForceAtRelPos(b->chassis, f, 0, 0, 0, 4, 0);
  } else {
    dBodyAddForceAtRelPos(b->chassis, 0, std::fabs(f), 0, 0, 4, 0);
  }
}

}  // namespace

// p is the target's offset along the chassis's horizontal +z, the direction opposite the forward
// vector bike_lean_angle uses, and s is its sideways offset. Outside a cone of |s| < -p/4 ahead,
// the rider yaws the bike at full rate with full torque and lifts each touching wheel, returning
// true. Inside the cone, the yaw torque scales with 4|s/p|.
bool bike_turn_toward(bike *b, const double target[3]) {
  const dReal *c = dBodyGetPosition(b->chassis);
  double t[3] = {target[0] - c[0], target[1] - c[1], target[2] - c[2]};
  dVector3 z;
  dBodyVectorToWorld(b->chassis, 0, 0, 1, z);
  double len2 = z[0] * z[0] + z[2] * z[2];
  // A chassis z that is nearly vertical, with horizontal length under 1/32, gives no heading.
  if (len2 <= 1.0 / 1024) return false;
  double len = std::sqrt(len2), bx = z[0] / len, bz = z[2] / len;
  double p = t[0] * bx + t[2] * bz;
  double s = t[0] * bz - t[2] * bx;
  double rate = b->bump_timer < 0 ? M_PI : M_PI / 2;
  double lift = 320.0 * b->total_mass;
  if (p >= 0 || std::fabs(s) >= -p / 4) {
    world_motor(b, 0, 1, 0, -signd(s) * rate, lift);
    for (int w = 0; w < 2; w++)
      if (touches(b, w)) dBodyAddForce(b->wheels[w].body, 0, 32.0 * b->total_mass, 0);
    return true;
  }
  world_motor(b, 0, 1, 0, -signd(s) * rate, std::fabs(4 * s / p) * lift);
  return false;
}

// The body-frame z component of the chassis's angular velocity, the roll about its length.
double bike_roll_rate(const bike *b) {
  const dReal *w = dBodyGetAngularVel(b->chassis);
  dVector3 local;
  dBodyVectorFromWorld(b->chassis, w[0], w[1], w[2], local);
  return local[2];
}

// Acts only horizontally, and only once the velocity error reaches 0.25. The force ramps from 0
// there to full at 1.5, e.g. an error of 1 gets 60% of force. A NaN error fails the test and does
// nothing.
void velocity_servo(dBodyID body, double force, const double target[3]) {
  const dReal *v = dBodyGetLinearVel(body);
  double d[3] = {v[0] - target[0], v[1] - target[1], v[2] - target[2]};
  double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (!(len >= 0.25)) return;
  double s = clampd((len - 0.25) * 0.8, 0, 1) * force / len;
  dBodyAddForce(body, -d[0] * s, 0, -d[2] * s);
}

// The steering axis runs from the fork's lower to its upper point in the chassis frame. Equal and
// opposite torques on the front wheel and chassis leave the bike's net torque unchanged. A
// zero-length axis applies nothing.
void apply_steering_torque(bike *b, double tau) {
  const bike_spec &s = b->spec;
  double a[3];
  double len = 0;
  for (int i = 0; i < 3; i++) {
    a[i] = s.fork_upper_position[i] - s.fork_lower_position[i];
    len += a[i] * a[i];
  }
  len = std::sqrt(len);
  if (!(len > 0)) return;
  dVector3 w;
  dBodyVectorToWorld(b->chassis, a[0] / len, a[1] / len, a[2] / len, w);
  dBodyAddTorque(b->front_wheel, tau * w[0], tau * w[1], tau * w[2]);
  dBodyAddTorque(b->chassis, -tau * w[0], -tau * w[1], -tau * w[2]);
}

// Uses the front wheel's velocity in the fork's frame. When the combined measure of its two
// components is at most 1, it returns 0, so a nearly still wheel sets no direction.
double neutral_steer_angle(const bike *b) {
  const bike_spec &s = b->spec;
  double a[3], len = 0;
  for (int i = 0; i < 3; i++) {
    a[i] = s.fork_upper_position[i] - s.fork_lower_position[i];
    len += a[i] * a[i];
  }
  len = std::sqrt(len);
  if (!(len > 0)) return 0;
  const dReal *v = dBodyGetLinearVel(b->front_wheel);
  dVector3 u;
  dBodyVectorFromWorld(b->fork_upper, v[0], v[1], v[2], u);
  double g = (u[2] * a[1] - u[1] * a[2]) / len, x = u[0];
  if (g * g + x * x <= 1) return 0;
  return -std::atan2(x, -g);
}

// A rate servo on the steering angle with a 1/32 rad dead band. Errors beyond ±0.25 saturate at a
// wanted rate of ±1.75. E.g. an error of 0.1 at rest gives d = 0.55, then about 0.275 after the
// 1/2400 shrink and halving.
double steer_toward_angle(const bike *b, double target) {
  double angle = dJointGetHingeAngle(b->steering_head), rate = dJointGetHingeAngleRate(b->steering_head);
  double c = target - angle, d;
  if (c < -0.25) {
    d = -1.75 - rate;
  } else {
    c = std::fmin(c, 0.25);
    d = std::fabs(c) > 1.0 / 32 ? 8 * (c - signd(c) / 32) - rate : -rate;
  }
  double shrink = 1.0 / 2400;
  d = d > shrink ? d - shrink : d < -shrink ? d + shrink : 0;
  return clampd(0.5 * d, -2.0 / 3, 2.0 / 3);
}

// Returns 2pi, no limit, at or above m. Up to 15 it follows a*(1 - (1 - (v/m)^2)^exponent), e.g. m
// = 30, speed 15 and exponent 4 give about 0.684a. Above 15 it rises with v^2 from a toward 2pi at
// m.
double max_target_lean(double speed, double a, double m, int exponent) {
  if (!(speed > 0)) return 0;
  if (speed >= m) return 2 * M_PI;
  if (speed <= 15) {
    double q = 1 - (speed / m) * (speed / m);
    return a * (1 - std::pow(q, exponent));
  }
  return a + clampd((speed * speed - 225) / (m * m - 225), 0, 1) * (2 * M_PI - a);
}

// The gate hook is asked only when the line hook is missing or returns false.
bool turn_target(const bike *b, double out[3]) {
  if (line_turn_target_hook && line_turn_target_hook(b, out)) return true;
  return gate_turn_target_hook && gate_turn_target_hook(b, out);
}

void rider_low_speed_assists(bike *b) {
  bike_controls &c = b->controls;
  bool crashed = b->crash_timer > 0;
  double speed = bike_speed(b);
  // Backing up: the chassis is servoed along body +z at a pace swinging between 0 and 4 over each
  // 128 ticks, and it yaws with steer.
  if (c.back_up > 0 && speed < 5) {
    c.dab = crashed ? 0 : 1;
    double k = positive_mod(sim_tick, 128);
    double pace = 2 * (1 + std::sin(2 * M_PI * k / 127));
    dVector3 z;
    dBodyVectorToWorld(b->chassis, 0, 0, 1, z);
    double target[3] = {z[0] * pace, z[1] * pace, z[2] * pace};
    velocity_servo(b->chassis, 2000, target);
    world_motor(b, 0, 1, 0, -c.steer * M_PI / 4, 2000);
    return;
  }
  if (!bike_option(b, OPTION_AUTO_DAB) || speed > dab_speed_limit(b)) return;
  // Riding on under power the foot only goes down once the bike leans well over.
  if (c.throttle != 0 && c.clutch != 0 && speed >= 5 && !(std::fabs(bike_lean_angle(b)) > M_PI / 16)) return;
  // dab only ratchets upward here, e.g. limit 30 and speed 12 give at least 0.6.
  c.dab = crashed ? 0 : (float)clampd(std::fmax((double)c.dab, 1 - speed / dab_speed_limit(b)), 0, 1);
  // Nearly stopped on both wheels and not driving: full brakes and a servo toward zero horizontal
  // velocity.
  if (speed < 5 && (c.throttle == 0 || c.clutch == 0) && touches(b, 0) && touches(b, 1)) {
    c.front_brake = c.rear_brake = 1;
    static const double still[3] = {0, 0, 0};
    velocity_servo(b->chassis, 1000, still);
  }
}

void rider_attachment(bike *b) {
  const bike_spec &s = b->spec;
  dVector3 p, y, z;
  dBodyGetRelPointPos(b->chassis, s.rider_position[0] - s.chassis_position[0],
                      s.rider_position[1] - s.chassis_position[1], s.rider_position[2] - s.chassis_position[2], p);
  dBodyVectorToWorld(b->chassis, 0, 1, 0, y);
  dBodyVectorToWorld(b->chassis, 0, 0, 1, z);
  const dReal *r = dBodyGetPosition(b->rider);
  dVector3 gap = {p[0] - r[0], p[1] - r[1], p[2] - r[2], 0};
  double dy = dot3(gap, y), dz = dot3(gap, z);
  double dab = b->controls.dab;

  // The fore-aft target follows dy, scaled up by dab, less the lean input, within ±0.75. Stiffness
  // grows with the error, and beyond 0.75 ft from the rest point it becomes a 2500 spring and
  // damper.
  double target = clampd(dy * (0.5 + 0.5 * dab) - b->controls.lean, -0.75, 0.75);
  double e = dz - target;
  double k = 600 * b->rider_zspring + 100 * std::fabs(e), c = 0;
  if (std::fabs(dz) > 0.75) k = c = 2500;
  if (k > 0) {
    dVector3 n = {z[0], z[1], z[2], 0};
    // The normal is flipped so that the depth passed is positive.
    if (e < 0) n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
    rider_spring(b, r, n, std::fabs(e), k, c);
  }

  // Standing 1/8 ft above the rest point; sitting down 3/8 ft below it.
  e = dy + 0.125 - dab / 2;
  // Leaving the band from 0.75 below to 0.5 above the rest point switches to the stiff 2500 spring
  // and damper.
  k = 400 * b->rider_yspring;
  c = 100 * b->rider_ydamping;
  if (dy > 0.5 || dy < -0.75) k = c = 2500;
  if (k + c > 0) {
    dVector3 n = {y[0], y[1], y[2], 0};
    if (e < 0) n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
    rider_spring(b, r, n, std::fabs(e), k, c);
  }

  // ERP 0 gives the mount's suspension no position correction. Its CFM runs from 1/5 at zero
  // damping to 1/35 at full.
  dJointSetHinge2Param(b->rider_mount, dParamSuspensionERP, 0);
  dJointSetHinge2Param(b->rider_mount, dParamSuspensionCFM, 1 / (30 * b->rider_zdamping + 5));
}

void steering_step(bike *b) {
  double lean = bike_lean_angle(b);
  // Arcade steering runs even while crashed, while the rider model runs only once the crash timer
  // is over.
  if (bike_option(b, OPTION_ARCADE))
    arcade_steering(b, lean);
  else if (b->crash_timer <= 0)
    rider_steering(b, lean);
}

void foot_down_assists(bike *b) {
  if (b->crash_timer > 0 || b->controls.dab == 0) return;
  if (!touches(b, 0) && !rider_near_ground(b)) return;
  double speed = bike_speed(b), lean = bike_lean_angle(b);
  if (speed > dab_speed_limit(b)) return;
  if (!(speed <= 15 || (touches(b, 0) && touches(b, 1) && std::fabs(lean) >= 3 * M_PI / 16))) return;
  // Set before the arcade and bump checks, so the foot still goes down when no force is applied.
  b->foot_down_rise = 1;
  if (bike_option(b, OPTION_ARCADE) || b->bump_timer > 0) return;
  if (turn_on_spot(b, speed, lean)) return;
  righting_help(b, speed, lean);
}

void foot_down_update(bike *b) {
  double h = TICK_LENGTH;
  float f = b->foot_down;
  // A tick with the rise flag or a crash nets +4h, and otherwise -4h, within 0..1. The flag is
  // cleared here, so it must be raised again each tick.
  if (b->crash_timer > 0 || b->foot_down_rise) f = (float)std::fmin(f + 8 * h, 1.0);
  f = (float)std::fmax(f - 4 * h, 0.0);
  b->foot_down = f;
  b->foot_down_rise = 0;
}
