#include "robot/autopilot.h"
#include "base/kv_math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/game_clock.h"
#include "robot/robot_race.h"
#include "robot/pace.h"
#include "robot/park.h"
#include "robot/path.h"
#include "robot/traffic.h"
#include "robot/roster.h"
#include "sim/bike.h"
#include "sim/contact.h"
#include "sim/drivetrain.h"
#include "sim/rider.h"
#include "sim/world.h"
#include "track/heightfield.h"
#include "track/surface.h"
#include "track/timing_gates.h"

robot_state robot_states[SLOT_COUNT];

namespace {

constexpr double G = 32;
constexpr double H = 1.0 / 128;
constexpr double ANTICIPATED_BRAKING = 16;  // ft/s^2, well inside what the tyres give
constexpr double ATTACK_BRAKING = 18;       // ft/s^2: later braking while attacking
// Held up this long behind a slower bike (after the first lap's start), a
// robot attacks it for ATTACK_SECONDS.
constexpr double HELD_SECONDS = 1.0, ATTACK_SECONDS = 5.0, ATTACK_AFTER_DROP = 20.0;
// After the opening lap the field has spread out and a bike caught is one
// lapping slower: the robot goes for it sooner and presses harder
// (LATER_ATTACK_PACE over its pace), but only on the ground, clear of a
// take-off: a jump is flown at the speed its lines were ridden at, as an
// overshoot lands on the flat and falls. The opening lap keeps the gentler
// attack, where a late brake in the bunch costs the riders behind.
constexpr double LATER_HELD_SECONDS = 0.5;
constexpr double LATER_JUMP_CLEAR = 3.0;  // s of riding from a take-off
// The attack is on a bike racing. One fallen, getting up or crawling in a
// queue is waited for and ridden round, not attacked: pressing into it at a
// late brake ends in a pile.
constexpr double ATTACK_RACING = 20;  // ft/s, the slowest bike attacked
// After the opening lap a racing bike a little way ahead on the robot's line
// draws it on: it rides CHASE_PACE over its pace (on the ground, clear of a
// take-off) to close up, and once held up behind it, the attack takes over.
constexpr double CHASE_PACE = 1.025;
constexpr double PRESS_LEAN = 0.2;  // radians: leaning more, the robot is in a turn
constexpr int CHASE_POINTS = 12;  // path points looked along: three seconds of riding
constexpr double ATTACK_LONGEST = 15.0;  // s
constexpr double PASSED = 8.0;           // ft behind the attacker: passed
constexpr double FINISHED_CLEAR = 10;       // ft off its line where a finished robot slows down
// Riding to its spot after the finish (robot/park.h): path points looked
// along for one, the braking into it, the speed it keeps while still near its
// line (riders finishing behind), how near counts as there (it brakes to a
// stop from there) and the speed it rolls in at: turning in at a walking pace
// the bike topples.
constexpr int32_t PARK_PATH_POINTS = 24;
constexpr double PARK_BRAKING = 10, PARK_LINE_SPEED = 25, PARK_ARRIVED = 8, PARK_ROLL_IN = 6;
constexpr double WAIT_LIMIT = 20;           // s a robot waits in a queue before it recovers
// Ticks a traffic plan is reused. Bikes move a few inches between plans; the
// slots take turns (staggered by slot number) so each tick plans for a share
// of the field. With a bike close ahead the plan is made every other tick.
constexpr int32_t PLAN_EVERY = 8, PLAN_EVERY_CLOSE = 4;
// After a flight the bars stay near the front wheel's own direction this
// long: the landing's jolt rolls the bike, and steering against that roll
// at full lock throws the rider.
constexpr double LANDING_SETTLE = 0.4;  // s
// Running wide while passing: an expert pulled out of its line (PASS_OFFSET
// ft or more, no longer in its file out of the gate) and leant over more than
// WIDE_LEAN radians above WIDE_SPEED ft/s, more than WIDE_OFF_LINE ft outside
// the offset it means to hold, keeps its speed on a part throttle
// (WIDE_THROTTLE ft/s over it) until it is back, never on the brakes, which
// would throw it in the lean. Experts carry the most speed through the turns
// and ran off the track into the bales there; riders on their own line, and
// the slower skills, easing off in a bend only bunched the ones behind them.
constexpr double WIDE_LEAN = 0.4, WIDE_SPEED = 25, WIDE_OFF_LINE = 4, WIDE_THROTTLE = 0.25, PASS_OFFSET = 0.5;
constexpr double LANDING_STEER = 0.12;  // largest correction while settling
// In the air the bike is pitched this far nose-up from the ground it will
// land on, so that the rear wheel touches first.
constexpr double NOSE_UP = 0.1;  // radians
// s a start gate waits for each one going before it onto the variants
// (rows behind the start places only).
constexpr double MERGE_TURN_HOLD = 0.3;
// ft/s: a row behind holds back its distance from the front row at this
// pace (10 ft a row: 1.4 s), long enough for the front row to funnel in.
constexpr double ROW_CLEAR_SPEED = 7;
// ft/s under the front guard's limit at which a launch starts to ease off.
constexpr double LAUNCH_ROOM = 4;
// A bike leaning further than this (radians) below this speed (ft/s) lies on
// its side.
constexpr double TOPPLED_LEAN = 1.2, TOPPLED_SPEED = 5;

double clampd(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }
double clamp01(double v) { return clampd(v, 0, 1); }

// The chassis frame in the ground plane: forward (-z of the body) and right (+x).
struct bike_frame {
  double pos[3], vel[3], fwd[3], right[3], up[3];
  double speed;
  double head_x, head_z;  // forward in the ground plane, unit length
};

bike_frame frame_of(const bike *b) {
  bike_frame f;
  const dReal *p = dBodyGetPosition(b->chassis), *v = dBodyGetLinearVel(b->chassis);
  dVector3 fw, rt, up;
  dBodyVectorToWorld(b->chassis, 0, 0, -1, fw);
  dBodyVectorToWorld(b->chassis, 1, 0, 0, rt);
  dBodyVectorToWorld(b->chassis, 0, 1, 0, up);
  for (int i = 0; i < 3; i++) f.pos[i] = p[i], f.vel[i] = v[i], f.fwd[i] = fw[i], f.right[i] = rt[i], f.up[i] = up[i];
  f.speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  double fx = f.fwd[0], fz = f.fwd[2], len = std::sqrt(fx * fx + fz * fz);
  if (len <= 1e-9) fx = 0, fz = -1, len = 1;
  f.head_x = fx / len, f.head_z = fz / len;
  return f;
}

// Forward and lateral (right positive) offsets of a ground point from the bike.
void offsets(const bike_frame &f, double x, double z, double *forward, double *lateral) {
  const double dx = x - f.pos[0], dz = z - f.pos[2], fx = f.head_x, fz = f.head_z;
  *forward = dx * fx + dz * fz;
  *lateral = dx * -fz + dz * fx;  // right of (fx, fz) is (-fz, fx)
}

double now_seconds() { return sim_tick * H; }
double drop_seconds() { return race_start_tick * H; }

// The path's speed at the point nearest the bike.
double path_speed_near(const robot_state &r, const bike_frame &f) {
  return std::fabs(robot_path_at(&r, robot_path_locate(&r, f.pos[0], f.pos[2])).speed);
}

void set_gear_for_start(bike *b) {
  bike_set_option(b, OPTION_AUTO_SHIFT, false);
  int g = b->spec.gear_ratios[1] > 0 ? 1 : 0;
  if (b->gear != g) bike_set_gear(b, g);
}

void hold(bike *b) {
  bike_set_dab(b, 1);
  bike_set_clutch(b, 0);
  bike_set_front_brake(b, 1);
  bike_set_rear_brake(b, 1);
  bike_set_steer(b, 0);
  set_gear_for_start(b);
}

void stand_still(bike *b) {
  bike_set_throttle(b, 0);
  bike_set_clutch(b, 0);
  bike_set_front_brake(b, 1);
  bike_set_rear_brake(b, 1);
  bike_set_steer(b, 0);
  bike_set_dab(b, 1);
}

// Lined up in rows (more bikes than start places) the field is too deep for
// the funnel to take its front row side by side: the gates whose start lines
// merge onto one variant go in turn, the one whose line runs straightest
// first (the turn its line was made for), and every other variant's gates go
// half a turn later, MERGE_TURN_HOLD s a step. Without rows the lines' own
// speeds space them out.
double merge_hold(const robot_state &r, const bike_frame &f) {
  if (!traffic_start_in_rows() || lines.group_count <= 0) return 0;
  const int32_t group = line_group_of_section(0);
  const riding_line *mine = nullptr;
  for (int32_t i = 0; i < LINE_SLOTS && !mine; i++) {
    const riding_line *l = line_slot(group, i);
    if (l && l->n >= 2 && l->line_id == r.followed[0]) mine = l;
  }
  if (!mine) return 0;
  // How far the line swings across: its end off the straight ahead of its start.
  auto swing = [](const riding_line *l) {
    const line_point &a = l->points[0], &b = l->points[1], &e = l->points[l->n - 1];
    const double hx = b.x - a.x, hz = b.z - a.z, len = std::hypot(hx, hz);
    return len > 1e-6 ? std::fabs(((e.x - a.x) * -hz + (e.z - a.z) * hx) / len) : 0.0;
  };
  const line_point &end = mine->points[mine->n - 1], &before = mine->points[mine->n - 2];
  const double my_swing = swing(mine);
  // Across the end of the start lines (right of the way they run), the
  // variants the row merges onto: every other one goes first, so that no two
  // files 3 ft apart fill side by side.
  const double ex = end.x - before.x, ez = end.z - before.z;
  const double my_across = end.x * -ez + end.z * ex;
  int turn = 0, files_left = 0;
  for (int32_t i = 0; i < LINE_SLOTS; i++) {
    const riding_line *l = line_slot(group, i);
    if (!l || l->n < 2 || l == mine) continue;
    const line_point &e = l->points[l->n - 1];
    if (std::hypot(e.x - end.x, e.z - end.z) > 3) {
      // Another file: counted once, at the first line that ends there.
      bool first = true;
      for (int32_t j = 0; j < i && first; j++) {
        const riding_line *k = line_slot(group, j);
        if (k && k->n >= 2 && std::hypot(k->points[k->n - 1].x - e.x, k->points[k->n - 1].z - e.z) <= 3) first = false;
      }
      if (first && e.x * -ez + e.z * ex < my_across) files_left++;
      continue;
    }
    const double sw = swing(l);
    if (sw < my_swing || (sw == my_swing && l < mine)) turn++;
  }
  turn = 2 * turn + (files_left & 1);
  // A row behind goes once the one ahead has ridden clear of it.
  const line_point &a = mine->points[0], &b = mine->points[1];
  const double hx = b.x - a.x, hz = b.z - a.z, len = std::hypot(hx, hz);
  const double behind = len > 1e-6 ? -((f.pos[0] - a.x) * hx + (f.pos[2] - a.z) * hz) / len : 0;
  return turn * MERGE_TURN_HOLD + std::fmax(behind, 0.0) / ROW_CLEAR_SPEED;
}

// The start gate: blips while waiting, revs up for the drop, reacts with the
// personality's delay, then lets the clutch out over a quarter second.
// Returns false once the launch is over and the robot should ride.
bool start_procedure(robot_state &r, int slot, bike *b, const bike_frame &f) {
  const double now = now_seconds(), drop = drop_seconds();
  if (now >= drop + 5 || r.launched) return false;
  if (r.start_timer == 0) r.start_timer = (float)(2 * robot_uniform());
  if (r.start_timer == 0) r.start_timer = 1.0f / 1024;
  const personality *p = personality_at(r.personality);
  if (now < 5) {
    hold(b);
    if (r.start_timer > 0) {
      bike_set_throttle(b, 0);
      if (now >= r.start_timer) r.start_timer = (float)-(now + 0.25 + 0.5 * robot_uniform());
    } else {
      bike_set_throttle(b, 1);
      if (now >= -r.start_timer) r.start_timer = (float)std::fmin(now + 2 + 0.5 * robot_uniform(), 5.0);
    }
    return true;
  }
  if (r.start_timer <= 5) r.start_timer = (float)(5 + 0.125 + 0.375 * robot_uniform());
  if (now < r.start_timer) {
    hold(b);
    bike_set_throttle(b, r.start_timer > drop ? 1 : 0);
    return true;
  }
  if (r.start_timer < drop) {
    r.start_timer = (float)(drop + p->reaction_min + (p->reaction_max - p->reaction_min) * robot_uniform() +
                            merge_hold(r, f));
    hold(b);
    bike_set_throttle(b, 1);
    return true;
  }
  const double x = now - r.start_timer;
  const double clutch = clamp01(4 * x);
  // Once the clutch is home and the bike is up to its path's speed the path
  // takes over: two seconds of full throttle without steering would carry
  // the bike far too fast into a line that bends or slows down before then.
  if (x >= 2 || (clutch >= 1 && f.speed >= path_speed_near(r, f))) {
    r.launched = true;
    return false;
  }
  bike_set_clutch(b, (float)clutch);
  if (clutch >= 0.75)
    bike_set_option(b, OPTION_AUTO_SHIFT, true);
  else
    set_gear_for_start(b);
  bike_set_throttle(b, 1);
  bike_set_dab(b, (float)(1 - clutch));
  bike_set_front_brake(b, 0);
  bike_set_rear_brake(b, 0);
  bike_set_steer(b, 0);
  // Lined up behind another row (more riders than start places), the launch
  // waits on the bike in front: full throttle into its back wheel is a fall
  // for both before anyone has ridden a yard.
  int blocker;
  const double guard = traffic_front_guard(slot, f.speed, &blocker);
  if (blocker >= 0 && guard < f.speed + LAUNCH_ROOM) {
    bike_set_throttle(b, (float)clamp01((guard - f.speed) / LAUNCH_ROOM));
    const double brake = clamp01(f.speed - guard);
    bike_set_front_brake(b, (float)brake);
    bike_set_rear_brake(b, (float)brake);
    if (f.speed < 2) bike_set_dab(b, 1);
  }
  return true;
}

// Step 1: the next path point counts as reached when the bike is near it and
// level with it or past it along the path.
void progress(robot_state &r, const bike_frame &f) {
  if (r.path_index >= r.path_count) return;
  // Riding to its spot after the finish the robot keeps its last point: at
  // the path's end it would stop where it is, on the course.
  if (r.park_state == 1 && r.path_index >= r.path_count - 1) return;
  const line_point &p = r.path[r.path_index];
  const double dx = p.x - f.pos[0], dz = p.z - f.pos[2], d = std::sqrt(dx * dx + dz * dz);
  const double reach = r.mode == 3 ? 30 : 60;
  if (d > reach) return;
  if (d > 4 && r.path_index > 0) {
    const line_point &q = r.path[r.path_index - 1];
    double sx = p.x - q.x, sz = p.z - q.z;
    if (sx * sx + sz * sz > 1 && sx * dx + sz * dz > 0) return;  // still ahead
  }
  r.path_index++;
  r.last_progress = sim_tick;
  if (r.mode > 0) r.mode--;
  if (r.path_index >= r.path_count) r.path_count = r.path_index = 0;
}

int rule_for(const robot_state &r, int slot) {
  const personality *p = personality_at(r.personality);
  if (!p) return 0;
  int32_t gap;
  if (robot_lead_gap(slot, sim_tick, &gap) && gap * H > p->lead_threshold) return p->leading_rule;
  return p->rule;
}

// Step 2: chain the next section's line onto the path. A finished robot's
// path grows no more, except while it looks for a place to stop (`parking`).
void extend_path(robot_state &r, int slot, const bike_frame &f, bool parking = false) {
  if (r.path_count - r.path_index > (parking ? PARK_PATH_POINTS : 10)) return;
  if (robot_slot_finished(slot) && !parking) return;
  const int rule = rule_for(r, slot);
  const int32_t group = line_group_of_section(r.next_section);
  const int32_t chosen = robot_choose_line(&r, rule, sim_tick, now_seconds() - drop_seconds(), f.pos[0], f.pos[2]);
  if (chosen < 0) return;
  const riding_line *l = line_slot(group, chosen);
  const bool first = r.next_section == 0;
  r.followed[r.next_section & 3] = l->line_id;
  r.next_section++;
  robot_path_trim(&r, 30);
  robot_path_append(&r, l->points, l->n);
  if (first) {
    int32_t i = 0;
    while (i < r.path_count - 1 && std::hypot(r.path[i].x - r.path[0].x, r.path[i].z - r.path[0].z) <= 10) i++;
    r.path_index = i;
    r.last_progress = 3840;
  }
}

double front_slip(const bike *b) {
  const float *v = b->wheels[0].velocity;
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

double pitch_rate(const bike *b) {
  const dReal *w = dBodyGetAngularVel(b->chassis);
  dVector3 local;
  dBodyVectorFromWorld(b->chassis, w[0], w[1], w[2], local);
  return local[0];
}

float ground_friction(double x, double z) {
  const surface_type *s = surface_type_at((float)x, (float)z);
  return s ? s->friction_curve[0].coefficient : 1.0f;
}

// Camber of the ground across the bike under the front wheel, as a lean
// angle (positive when the ground rises to the bike's right, so that its
// normal leans to the left like a bike leaning left). Taken from the terrain
// itself: the wheel's contact normal tilts with the tyre and would follow the
// bike's own lean.
double ground_camber(const bike *b, const bike_frame &f) {
  double rx = f.right[0], rz = f.right[2], len = std::sqrt(rx * rx + rz * rz);
  if (len <= 1e-6) return 0;
  rx /= len, rz /= len;
  const dReal *w = dBodyGetPosition(b->front_wheel);
  const double x = w[0], z = w[2], d = 1.5;
  const double up_right = height_at((float)(x + rx * d), (float)(z + rz * d));
  const double up_left = height_at((float)(x - rx * d), (float)(z - rz * d));
  return std::atan2(up_right - up_left, 2 * d);
}

// Holding the current lean: the bars follow the front wheel's own direction.
double holding_steer(const bike *b) { return steer_toward_angle(b, neutral_steer_angle(b)); }

// Brake for what is coming rather than for where the bike is: no faster
// than a steady deceleration allows to reach each of the next points' speed.
static double anticipated_speed(const robot_state &r, double at, double braking, double press = 1) {
  double target = std::fabs(robot_path_at(&r, at).speed) * press;
  double dist = 0;
  line_point prev = robot_path_at(&r, at);
  for (int32_t i = (int32_t)at + 1; i < r.path_count && i <= (int32_t)at + 12; i++) {
    const line_point &q = r.path[i];
    dist += std::sqrt((q.x - prev.x) * (q.x - prev.x) + (q.z - prev.z) * (q.z - prev.z));
    prev = q;
    target = std::fmin(target, std::sqrt(q.speed * q.speed + 2 * braking * dist));
  }
  return target;
}

// Jumps ahead: two consecutive airborne points. The first one's index, -1
// when none, and the time until it (1000000 when none).
static int32_t jump_ahead(const robot_state &r, const bike_frame &f, double at, double v, double *jump_time) {
  *jump_time = 1000000;
  for (int32_t i = (int32_t)at; i + 1 < r.path_count && i < (int32_t)at + 20; i++)
    if (r.path[i].speed < 0 && r.path[i + 1].speed < 0) {
      double d = std::hypot(r.path[i].x - f.pos[0], r.path[i].z - f.pos[2]);
      *jump_time = (i - at) * 0.25 + (v > 1 ? d / v : 1000);
      return i;
    }
  return -1;
}

// Steering by lean rate towards the desired lean; `settling` just after a
// landing, when the bars only nudge.
static void steer_by_lean(bike *b, double desired, double theta, double max_rate, double gain, double v,
                          bool settling) {
  const double wz = bike_roll_rate(b);
  double command = (desired - theta) * 4 * gain;
  double limit = max_rate * gain;
  if ((command > 0) != (theta > 0)) limit *= 2;
  command = clampd(command, -limit, limit);
  double u = clampd(command - wz, -0.125, 0.125);
  double steer = (wz - (command - u)) * 4;
  double hold_steer = holding_steer(b);
  if (!wheel_touches(b, 0))
    steer = hold_steer;
  else {
    // Near standstill the bars just follow the wheel.
    double mix = clamp01((4 - v) / 4);
    steer += (hold_steer - steer) * mix;
    if (settling) steer = hold_steer + clampd(steer - hold_steer, -LANDING_STEER, LANDING_STEER);
  }
  bike_set_steer(b, (float)clampd(steer, -1, 1));
  bike_set_dab(b, 0);
}

// Speed towards the target, the throttle scaled by traction and changed by at
// most 1/32 a tick from the last (only downwards just after a lean limit).
static void throttle_control(robot_state &r, bike *b, double v, double target, double fac) {
  speed_control(b, v, target);
  double throttle = b->controls.throttle * fac;
  const double step = 1.0 / 32;
  if ((sim_tick - r.last_limit_tick) * H < 0.125)
    throttle = std::fmin(throttle, r.throttle_memory + step);
  else
    throttle = std::fmax(throttle, r.throttle_memory - step);
  bike_set_throttle(b, (float)throttle);
  r.throttle_memory = b->controls.throttle;
}

// A bike up and riding at racing speed.
static bool racing(int slot) {
  const bike *o = bike_slot_bike(slot);
  if (!o || o->crash_timer > 0) return false;
  const dReal *v = dBodyGetLinearVel(o->chassis);
  return v[0] * v[0] + v[2] * v[2] >= ATTACK_RACING * ATTACK_RACING;
}

// True when a racing bike rides on the robot's line within the next
// CHASE_POINTS of its path, ahead of the bike.
static bool chasing(const robot_state &r, int slot, double at, const bike_frame &f) {
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    const bike *o = s == slot ? nullptr : bike_slot_bike(s);
    if (!o || !racing(s)) continue;
    const dReal *p = dBodyGetPosition(o->chassis), *ov = dBodyGetLinearVel(o->chassis);
    double ahead, side;
    offsets(f, p[0], p[2], &ahead, &side);
    if (ahead < 4 || ahead > 120) continue;
    const double pos[3] = {p[0], p[1], p[2]}, vel[3] = {ov[0], ov[1], ov[2]};
    path_place q;
    if (place_on_path(r, at, CHASE_POINTS, pos, vel, &q) && std::fabs(q.lateral - r.lateral) < 8 && q.speed > 0)
      return true;
  }
  return false;
}

// The lap a section index lies in: 0 the opening lap, then 1, 2, ...
static int race_lap_of(int32_t section) {
  if (section < race_course.first_count || race_course.normal_count <= 0) return 0;
  return (section - race_course.first_count) / race_course.normal_count + 1;
}

// After the finish, in any mode: the spot to stop at is chosen once (the
// path lengthened to look along); riding there counts as progress. True once
// the robot stands at it.
bool park_step(robot_state &r, int slot, bike *b, const bike_frame &f) {
  if (!robot_slot_finished(slot)) return false;
  if (r.park_state == 0) {
    for (int k = 0; k < 3; k++) extend_path(r, slot, f, true);
    double spot[2];
    r.park_state = park_spot_choose(r, slot, f.pos[0], f.pos[2], lap_turning_side(), spot) ? 1 : -1;
    if (r.park_state == 1) r.park_x = (float)spot[0], r.park_z = (float)spot[1];
  }
  if (r.park_state < 1) return false;
  if (r.park_state == 1) {
    // There, or toppled over on the way well clear of every line (it lies
    // where it fell rather than ride back to its path to recover), it
    // stands. Down on the course it recovers as any robot does.
    const bool there = std::hypot(r.park_x - f.pos[0], r.park_z - f.pos[2]) < PARK_ARRIVED;
    const bool down = f.speed < 1 && std::fabs(bike_lean_angle(b)) > 1;
    if (there || (down && park_line_distance(f.pos[0], f.pos[2]) >= PARK_LINE_CLEAR)) r.park_state = 2;
    if (r.park_state == 1) {
      if (!down) r.last_progress = sim_tick;  // riding off the path to its spot
      return false;
    }
  }
  r.last_progress = sim_tick;
  stand_still(b);
  return true;
}

// Step 5: ride the path.
void follow(robot_state &r, int slot, bike *b, const bike_frame &f) {
  if ((sim_tick - r.last_progress) * H > 3) {
    r.mode = 3;
    r.waiting_since = -1;
    return;
  }
  const double v = f.speed, theta = bike_lean_angle(b);
  // Toppled over at a walking pace with the rider still on (leant into
  // another bike in a jam; no crash): a foot down and the throttle shut until
  // the bike is back up. Riding on, the robot kept the foot up and the
  // throttle open, and the bike lay on its side for seconds in the funnel's
  // neck with the field piling up behind it. (Only a field lined up in rows
  // packs that tight.)
  if (traffic_start_in_rows() && v < TOPPLED_SPEED && std::fabs(theta) > TOPPLED_LEAN && b->crash_timer == 0) {
    bike_set_throttle(b, 0);
    bike_set_front_brake(b, 0);
    bike_set_rear_brake(b, 0);
    bike_set_steer(b, (float)holding_steer(b));
    bike_set_dab(b, 1);
    return;
  }
  const double at = robot_path_locate(&r, f.pos[0], f.pos[2]);
  if (!wheel_touches(b, 0) && !wheel_touches(b, 1)) r.air_tick = sim_tick;
  const bool settling = (sim_tick - r.air_tick) * H < LANDING_SETTLE;
  if (r.pace <= 0) r.pace = (float)robot_pace(b, r.personality);
  // Form varies section by section; attacking, the robot rides past its pace.
  bool attacking = sim_tick < r.attack_until;
  const int32_t section = robot_gates_passed(slot);
  double jump_time;
  const int32_t jump_index = jump_ahead(r, f, at, v, &jump_time);
  const bool later_lap = section >= race_course.first_count && !robot_slot_finished(slot);
  if (!attacking) r.outclass_attack = false;
  // On the opening lap a robot that caught a rider of a lower skill (or a
  // queue behind one) attacks it as after the opening lap: that rider's
  // lines are slower by design, and a field of mixed skills would otherwise
  // ride the whole lap at the pace of the slowest rider at the head of each
  // queue. The press stays on the straights and the run to a braking point.
  const bool hard = later_lap || (attacking && r.outclass_attack);
  if (hard && attacking && !racing(r.attacked)) {
    r.attack_until = sim_tick;
    attacking = false;
  }
  const bool pressing = attacking && (!hard || jump_time > LATER_JUMP_CLEAR);
  double attack = pressing ? (hard ? LATER_ATTACK_PACE : ATTACK_PACE) : 1.0;
  if (later_lap && !pressing && jump_time > LATER_JUMP_CLEAR && (sim_tick - race_start_tick) * H > ATTACK_AFTER_DROP &&
      chasing(r, slot, at, f))
    attack = CHASE_PACE;
  if (section != r.form_section) {
    const int rider = atoi(b->rider_number), lap = later_lap ? race_lap_of(section) : 0;
    r.form = section_form(rider, section, race_start_tick) * lap_form(rider, lap, race_start_tick);
    if (lap > 0 && (section - race_course.first_count) % race_course.normal_count ==
                       lap_mistake_gate(rider, lap, race_start_tick, race_course.normal_count))
      r.form *= MISTAKE_FORM;
    r.form_section = section;
  }
  // After the opening lap the press is on the line's own speed where the
  // robot rides upright (a straight, the run to a braking point) and in
  // braking later, never on the speed of a turn: a robot that carries more
  // into a turn runs wide into the riders beside it, or falls.
  const double press = hard ? 1.0 : attack;
  const double upright_press = hard && std::fabs(theta) < PRESS_LEAN ? attack : 1.0;
  const double pace = std::fmin(r.pace * r.form * press, PACE_MAX * press);
  double target =
      anticipated_speed(r, at, pressing ? ATTACK_BRAKING : ANTICIPATED_BRAKING, upright_press) * pace;
  // The pack rule replaces the single-obstacle footprint rule while the
  // robot races: its hard cap to three quarters of the speed of any bike
  // whose footprint it touches brakes a leaning bike into a fall in a bunch.
  // Braking for a bike still forgets the followed lines, as that rule did.
  const bool close = r.plan.blocker >= 0 && r.plan.speed_limit < v + 6;
  const int32_t every = close ? PLAN_EVERY_CLOSE : PLAN_EVERY;
  if (sim_tick - r.plan_tick >= every || (sim_tick + slot) % every == 0) {
    r.plan = traffic_plan(r, slot, at, v);
    r.plan_tick = sim_tick;
  }
  const traffic_view traffic = r.plan;
  // Held up in a queue is not lost: no recovery (which rides straight for
  // the path, through the queue) while the robot waits behind a bike for up
  // to WAIT_LIMIT seconds.
  // Caught a slower bike: after a while held up behind it, attack.
  const bool outclassed = !later_lap && traffic.blocker >= 0 && robot_outclasses(slot, traffic.blocker);
  if (traffic.blocker >= 0 && traffic.speed_limit < target - 1 && !robot_slot_finished(slot) &&
      (sim_tick - race_start_tick) * H > ATTACK_AFTER_DROP &&
      (!(later_lap || outclassed) || racing(traffic.blocker))) {
    if (r.held_since < 0) r.held_since = sim_tick;
    if ((sim_tick - r.held_since) * H > (later_lap || outclassed ? LATER_HELD_SECONDS : HELD_SECONDS) &&
        !attacking) {
      r.attack_until = sim_tick + (int32_t)(ATTACK_SECONDS / H);
      r.attacked = traffic.blocker;
      r.attack_began = sim_tick;
      r.outclass_attack = outclassed;
    }
  } else {
    r.held_since = -1;
  }
  // The attack lasts until the robot is by (at most ATTACK_LONGEST).
  if (attacking && (sim_tick - r.attack_began) * H < ATTACK_LONGEST) {
    if (const bike *o = bike_slot_bike(r.attacked)) {
      const dReal *p = dBodyGetPosition(o->chassis);
      double ahead, side;
      offsets(f, p[0], p[2], &ahead, &side);
      if (ahead > -PASSED && ahead < 40 && std::fabs(side) < 12)
        r.attack_until = std::max(r.attack_until, sim_tick + 64);
    }
  }
  if (traffic.blocker >= 0 && traffic.speed_limit < v + 2) {
    if (r.waiting_since < 0) r.waiting_since = sim_tick;
    if ((sim_tick - r.waiting_since) * H < WAIT_LIMIT)
      r.last_progress = std::max(r.last_progress, sim_tick - 128);
  } else {
    r.waiting_since = -1;
  }
  double obstacle_limit = traffic.speed_limit;
  if (traffic.speed_limit < target) memset(r.followed, 0, sizeof r.followed);
  double offset_goal = traffic.offset_goal;
  const bool parking = robot_slot_finished(slot) && r.park_state == 1;
  if (parking) {
    // Straight for its spot, braking into it only once clear of its line.
    path_place self;
    double off = FINISHED_CLEAR;
    if (place_on_path(r, at, 2, f.pos, f.vel, &self)) off = std::fabs(self.lateral), r.lateral = (float)self.lateral;
    const double dist = std::hypot(r.park_x - f.pos[0], r.park_z - f.pos[2]);
    double stop = std::fmax(PARK_ROLL_IN, std::sqrt(2 * PARK_BRAKING * std::fmax(dist - PARK_ARRIVED, 0.0)));
    if (off < FINISHED_CLEAR) stop = std::fmax(stop, PARK_LINE_SPEED);
    target = std::fmin(target, stop);
    obstacle_limit = std::fmax(obstacle_limit, TRAFFIC_CRAWL);
  } else if (robot_slot_finished(slot)) {
    // Off the racing line to the infield side, then stop there.
    const int side = lap_turning_side();
    offset_goal = (side ? side : -1) * TRAFFIC_PARK_OFFSET;
    // It slows down only once clear of the racing line, so that the riders
    // finishing behind it don't queue at the line.
    if (std::fabs(r.lateral) > FINISHED_CLEAR) target = std::fmin(target, 20.0);
    if (std::fabs(r.lateral - offset_goal) < 3) target = 0;
    // Never held up on the line by a bike in front: standing there, it could
    // not steer off, and the finished riders would queue on the line.
    obstacle_limit = std::fmax(obstacle_limit, TRAFFIC_CRAWL);
  }
  // No swerving on the way up a jump: the take-off is ridden as recorded.
  if ((jump_time > 1.5 || robot_slot_finished(slot)) && !parking) traffic_steer_offset(r, offset_goal, v);

  // Aim point.
  double gain = 1, ahead = 4;
  if (robot_gates_passed(slot) > 0) {
    int n = 0;
    for (int32_t i = r.path_index; i < r.path_index + 7 && i < r.path_count; i++) {
      double fo, la;
      offsets(f, r.path[i].x, r.path[i].z, &fo, &la);
      if (fo < 0 && std::fabs(la) <= -fo / 8) n++;
    }
    gain = clamp01((20.0 - n) / 17);
  }
  // The aim stays a second ahead: the lean answers the steering with a lag,
  // and a nearer aim point makes the bike weave until it falls.
  line_point aim = robot_path_at(&r, at + ahead);
  if (r.lateral != 0) {
    // Riding beside the line: the aim point moves across the path there.
    const line_point p0 = robot_path_at(&r, at + ahead - 0.5), p1 = robot_path_at(&r, at + ahead + 0.5);
    const double dx = p1.x - p0.x, dz = p1.z - p0.z, len = std::sqrt(dx * dx + dz * dz);
    if (len > 1e-6) {
      aim.x = (float)(aim.x + r.lateral * -dz / len);
      aim.z = (float)(aim.z + r.lateral * dx / len);
    }
  }
  // Up the face straight for the landing: the aim swings past the jump only
  // in its last second, so that a bend before the run-in is still ridden.
  if (jump_index >= 0 && jump_time < 1.25) {
    double blend = clamp01((1.25 - jump_time) * 2);
    line_point beyond = robot_path_at(&r, jump_index + 3.0);
    line_point here = robot_path_at(&r, at);
    double ox = f.pos[0] - here.x, oz = f.pos[2] - here.z;
    aim.x = (float)(aim.x + (beyond.x + ox - aim.x) * blend);
    aim.z = (float)(aim.z + (beyond.z + oz - aim.z) * blend);
  }

  if (parking) aim.x = r.park_x, aim.z = r.park_z;

  // Needed turn and lean.
  double fo, la;
  offsets(f, aim.x, aim.z, &fo, &la);
  double R;
  if (fo <= 0)
    R = la < 0 ? 10 : -10;
  else {
    double left = -la;
    R = std::fabs(left) < 1e-6 ? 1e6 : (fo * fo + left * left) / (2 * left);
  }
  double load = 0;
  for (int w = 0; w < 2; w++)
    if (wheel_touches(b, w)) load += std::fabs(b->wheels[w].feedback.f1[1]);
  const double n_load = b->total_mass > 0 ? load / (G * b->total_mass) : 1;
  const double k = std::fmax(1, n_load - 1);
  double desired = std::atan(v * v / (G * k * R));
  double max_rate = PI / k;

  // Friction and camber.
  // The ground is read with the traffic plan: over a few ticks the bike
  // moves a couple of feet, well within a tile and the camber's slope.
  if (r.plan_tick == sim_tick || r.ground_tick < 0) {
    double mu = ground_friction(b->wheels[0].point[0], b->wheels[0].point[2]);
    for (int i = 0; i <= 4; i++) {
      line_point q = robot_path_at(&r, at + ahead - i);
      mu = std::fmin(mu, ground_friction(q.x, q.z));
    }
    r.ground_allowed = (float)std::fmin(std::atan(mu), 1.1780972);
    r.ground_camber = (float)ground_camber(b, f);
    r.ground_tick = sim_tick;
  }
  const double camber = r.ground_camber, allowed = r.ground_allowed;
  if (std::fabs(desired - camber) > allowed) {
    desired = camber + (desired > camber ? allowed : -allowed);
    target = std::fmin(target, std::sqrt(std::tan(std::fabs(desired)) * k * std::fabs(R) * G));
    r.last_limit_tick = sim_tick;
  }

  // Traction and low speed.
  double fac = wheel_touches(b, 0) ? clamp01((16 - front_slip(b)) / 16) : 1;
  if (v < 10) {
    double m = clamp01((v - 7.5) / 2.5);
    fac = 1 + (fac - 1) * m;
    desired *= m;
  }
  // The take-off at the speed the line flies it (the skill's: a slower
  // robot lands on the deck, not in the flat beyond the landing), upright.
  if (jump_time < 1.5) {
    double blend = clamp01(1.5 - jump_time);
    fac += (1 - fac) * blend;
    double launch = std::fabs(r.path[jump_index].speed);
    target += (launch - target) * blend;
    double cap = PI / 2 - 1.3744469 * blend;
    desired = clampd(desired, -cap, cap);
    max_rate += (PI / 8 - max_rate) * blend;
  }

  if (!parking && jump_time > 1.5 && v > WIDE_SPEED && std::fabs(theta) > WIDE_LEAN &&
      std::fabs(r.lateral) >= PASS_OFFSET && robot_skill(slot) == SKILL_EXPERT && !traffic_keeps_file(slot)) {
    path_place self;
    const double outward = theta > 0 ? 1 : -1;  // leaning left runs wide to the right
    if (place_on_path(r, at, 2, f.pos, f.vel, &self) && (self.lateral - r.lateral) * outward > WIDE_OFF_LINE)
      target = std::fmin(target, v + WIDE_THROTTLE);
  }
  steer_by_lean(b, desired, theta, max_rate, gain, v, settling);
  const double limit = std::fmin(target, obstacle_limit);
  throttle_control(r, b, v, limit, fac);
  // Up the face the rider sits back, so that moving forward in the air can
  // lift the nose the lip pitches down.
  if (jump_time < 0.75 && wheel_touches(b, 1)) bike_set_lean(b, 1);
  if (traffic.speed_limit < target) {
    // Braking for a bike ahead, not for the line: a locked front wheel in a
    // lean throws the rider, so the front brake eases off with the lean.
    // The brakes follow the excess speed progressively, not all or nothing.
    const double excess = v - limit;
    if (excess > 0 && wheel_touches(b, 1)) {
      const double brake = clampd(excess / 5, 0, 0.6);
      bike_set_front_brake(b, (float)(brake * clampd(1 - 1.2 * std::fabs(theta), 0.3, 1)));
      bike_set_rear_brake(b, (float)(brake * clampd(1 - 1.5 * std::fabs(theta), 0.25, 1)));
    }
    // Stopped in a queue: a foot down.
    if (limit < 3 && v < 4) bike_set_dab(b, 1);
  }
}

// Step 7: back to the path after a crash or a miss.
void recover(robot_state &r, int slot, bike *b, const bike_frame &f) {
  const int32_t now = sim_tick;
  if ((now - r.last_progress) * H > 40 && r.path_count > 0) {
    // Start again from the path where the bike is, a few points on for
    // variety: a point picked anywhere on the path can lie hundreds of feet
    // away, behind, with the field riding at the bike.
    int32_t nearest = 0;
    double best = 1e300;
    for (int32_t i = 0; i < r.path_count; i++) {
      double d = std::hypot(r.path[i].x - f.pos[0], r.path[i].z - f.pos[2]);
      if (d < best) best = d, nearest = i;
    }
    r.path_index = std::min(nearest + 1 + (now & 3), r.path_count - 1);
    r.last_progress = now;
  }
  if (r.path_index >= r.path_count) return;
  line_point p = r.path[r.path_index];
  // Fallen on the way to its spot after the finish: up and on to the spot.
  if (r.park_state == 1) p.x = r.park_x, p.z = r.park_z, p.y = (float)f.pos[1], p.speed = (float)PARK_ROLL_IN;
  double fo, la;
  offsets(f, p.x, p.z, &fo, &la);
  const double idle = (now - r.last_progress) * H;
  if (idle <= 19) {
    const double v = f.speed;
    // Wedged against a bale or another bike: full throttle moves nothing, so
    // walk the bike back a few feet, swinging its nose towards the point.
    if (now < r.back_up_until) {
      bike_set_back_up(b, 1);
      bike_set_steer(b, (float)(fo > 0 ? clampd(2 * la / fo, -1, 1) : la > 0 ? 1 : -1));
      bike_set_dab(b, 1);
      bike_set_throttle(b, 0);
      bike_set_front_brake(b, 0);
      bike_set_rear_brake(b, 0);
      return;
    }
    // Too slow to turn by leaning and the point well off to the side or
    // behind: the rider walks the bike round first. (Beside a point a few
    // feet off, the bike simply rides on past it.)
    const bool crashed = b->crash_timer > 0;
    const bool well_off = fo < std::fabs(la) && fo * fo + la * la > 100;
    const bool walk_round = v < 5 && !crashed && well_off && std::fabs(bike_lean_angle(b)) < 7 * PI / 20;
    // Standing still while recovering means stuck, whatever the throttle
    // does (with a wheel up on another bike the in-air rule closes it),
    // unless the bike is being turned round where it stands.
    const bool turning = std::fabs(dBodyGetAngularVel(b->chassis)[1]) > 0.2;
    r.stall_ticks = v < 1 && !crashed && !(walk_round && turning) ? r.stall_ticks + 1 : 0;
    if (r.stall_ticks >= 256) {
      r.stall_ticks = 0;
      r.back_up_until = now + 192;
    }
    if (walk_round) {
      const double target[3] = {p.x, p.y, p.z};
      bike_turn_toward(b, target);
      r.mode = 3;
      bike_set_steer(b, 0);
      bike_set_dab(b, 1);
      bike_set_throttle(b, 0);
      bike_set_front_brake(b, 0);
      bike_set_rear_brake(b, 0);
      return;
    }
    double limit = v < 10 ? 1.0 / 6 : v < 20 ? 1.0 / 6 + (v - 10) / 10 * (0.5 - 1.0 / 6) : 0.5;
    double desired = fo > std::fabs(la) ? 0.5 * la / fo : (la > 0 ? limit : -limit);
    desired = clampd(desired, -limit, limit);
    bool jump_near = false;
    for (int32_t i = r.path_index; i < r.path_index + 8 && i + 1 < r.path_count; i++)
      if (r.path[i].speed < 0 && r.path[i + 1].speed < 0) jump_near = true;
    if (4 * std::fabs(la) > fo || jump_near) r.mode = 3;
    // A point to the right (positive lateral) wants a lean to the right, which is negative.
    const double theta = bike_lean_angle(b), wz = bike_roll_rate(b);
    bike_set_steer(b, (float)clampd(2 * (wz - clampd((-desired - theta) * 4, -4, 4)), -1, 1));
    bike_set_dab(b, 1);
    // Slow down for a point well off to the side, so that the walk round
    // above takes over instead of circling it.
    // Back onto the line only through a gap in the field: a rider still
    // standing waits while racing bikes are about to pass its rejoin point.
    const bool wait = v < 8 && idle < 15 && (traffic_oncoming(slot, p.x, p.z, 1.5) ||
                                             traffic_oncoming(slot, f.pos[0], f.pos[2], 1.0));
    // Rejoining through a bunch: never into a bike in front at riding speed,
    // but a crawl stays open, so a bike parked in the way is pushed past
    // rather than waited behind for ever.
    int guarded;
    const double guard = std::fmax(traffic_front_guard(slot, v, &guarded), TRAFFIC_CRAWL);
    speed_control(b, v, std::fmin(guard, wait ? 0.0 : well_off ? 3.0 : std::fmin(std::fabs(p.speed), 15.0)));
    return;
  }
  // Long stuck: back to the course, standing, rather than crawling out.
  if (robot_return_pending(slot) > 0 || robot_return_to_course(slot)) {
    stand_still(b);
    return;
  }
  // Without a race to put it back, drag the front wheel towards the path.
  const dReal *w = dBodyGetPosition(b->front_wheel);
  double dx = p.x - w[0], dz = p.z - w[2], len = std::hypot(dx, dz);
  if (len > 1e-6) dBodyAddForce(b->front_wheel, 5 * dx / len, 0, 5 * dz / len);
  double angle = dJointGetHingeAngle(b->steering_head), rate = dJointGetHingeAngleRate(b->steering_head);
  bike_set_steer(b, (float)clampd(-(angle + rate) * 0.25, -1, 1));
  bike_set_dab(b, 1);
  bike_set_throttle(b, 0);
  bike_set_clutch(b, 0);
  bike_set_front_brake(b, 0);
  bike_set_rear_brake(b, 0);
}

}  // namespace

// The rear wheel off the ground: no brakes to land on, and the pitch held a
// little nose-up from the slope below where the bike is heading, by the
// rear wheel's spin (throttle lifts the nose, the rear brake drops it).
static void air_pitch_control(bike *b) {
  bike_set_front_brake(b, 0);
  bike_set_rear_brake(b, 0);
  bike_set_clutch(b, 0.125f);
  const dReal *p = dBodyGetPosition(b->chassis), *vel = dBodyGetLinearVel(b->chassis);
  double dx = vel[0], dz = vel[2], len = std::hypot(dx, dz);
  dVector3 fw;
  dBodyVectorToWorld(b->chassis, 0, 0, -1, fw);
  if (len < 1) dx = fw[0], dz = fw[2], len = std::hypot(dx, dz);
  double slope = 0;
  if (len > 1e-6) {
    dx /= len, dz /= len;
    const double x = p[0] + vel[0] * 0.25, z = p[2] + vel[2] * 0.25, d = 3;
    slope = std::atan2(height_at((float)(x + dx * d), (float)(z + dz * d)) -
                           height_at((float)(x - dx * d), (float)(z - dz * d)),
                       2 * d);
  }
  const double pitch = std::asin(clampd(fw[1], -1, 1));
  const double error = pitch - (slope + NOSE_UP) + 0.2 * pitch_rate(b);
  // The rider's weight moved forward swings the bike nose-up while it moves,
  // and back nose-down.
  bike_set_lean(b, (float)clampd(error * 10, -1, 1));
  if (error > 0.04) {
    bike_set_throttle(b, 0);
    if (error > 0.12) {
      bike_set_clutch(b, 0);
      bike_set_rear_brake(b, 1);
    }
  } else if (error < -0.04) {
    bike_set_throttle(b, 1);
    bike_set_clutch(b, 1);
  } else {
    bike_set_throttle(b, 0);
  }
}

void speed_control(bike *b, double v, double t) {
  if (!wheel_touches(b, 1) && !wheel_touches(b, 0)) {
    air_pitch_control(b);
    return;
  }
  if (!wheel_touches(b, 1)) {
    // The rear wheel up with the front down (a hop, braking hard, another
    // bike under it): no brakes, and its spin brings the tail back down.
    bike_set_front_brake(b, 0);
    bike_set_rear_brake(b, 0);
    bike_set_clutch(b, 1);
    const double q = pitch_rate(b);
    const double fy = dBodyGetPosition(b->front_wheel)[1], ry = dBodyGetPosition(b->rear_wheel)[1];
    if ((fy > ry || q >= 0) && q >= -PI / 4) {
      bike_set_throttle(b, 0);
      if (fy > ry + 1 && q >= -PI / 8) {
        bike_set_clutch(b, 0);
        bike_set_rear_brake(b, 1);
      } else {
        bike_set_clutch(b, 0.125f);
      }
    } else {
      bike_set_throttle(b, 1);
      bike_set_clutch(b, 0.125f);
    }
    return;
  }
  bike_set_lean(b, 0);
  if (v < t - 1) {
    bike_set_throttle(b, 1);
    bike_set_front_brake(b, 0);
    bike_set_rear_brake(b, 0);
  } else if (v < t) {
    bike_set_throttle(b, (float)(t - v));
    bike_set_front_brake(b, 0);
    bike_set_rear_brake(b, 0);
  } else {
    bike_set_throttle(b, 0);
    float brake = (float)clamp01(v - t);
    bike_set_front_brake(b, brake);
    // A locked rear wheel in a lean slides the tail out: ease it off with lean.
    bike_set_rear_brake(b, brake * (float)clampd(1 - 1.5 * std::fabs(bike_lean_angle(b)), 0.25, 1));
  }
  if (b->gear >= 1)
    bike_set_clutch(b, 1);
  else
    bike_set_clutch(b, (float)clamp01((bike_engine_rpm(b) - (b->spec.downshift_rpm - 1000)) / 1000));
}

// Plan and read the ground afresh and attack nobody: a new robot, or one set
// down somewhere else.
static void forget_plan_and_attack(robot_state &r) {
  r.plan_tick = -1000000;
  r.ground_tick = -1;
  r.held_since = -1;
  r.attack_until = -1;
  r.attacked = -1;
}

void autopilot_reset(int slot, int personality) {
  if (slot < 0 || slot >= SLOT_COUNT) return;
  robot_state &r = robot_states[slot];
  free(r.path);
  r = robot_state{};
  r.personality = personality;
  r.last_limit_tick = -1000000;
  r.waiting_since = -1;
  r.plan = traffic_view{0, 1e300, -1};
  forget_plan_and_attack(r);
  r.skill = -1;
  r.attack_began = -1;
  r.form_section = -1;
  r.air_tick = -1000000;
  traffic_snapshot_forget();
}

void autopilot_set_name(int slot, const char *name) {
  if (slot < 0 || slot >= SLOT_COUNT) return;
  robot_states[slot].personality = personality_find(name);
}

void autopilot_clear_all() {
  for (int s = 0; s < SLOT_COUNT; s++) autopilot_reset(s, 0);
}

void autopilot_rejoin(int slot) {
  bike *b = bike_slot_bike(slot);
  if (!b || slot < 0 || slot >= SLOT_COUNT) return;
  robot_state &r = robot_states[slot];
  const bike_frame f = frame_of(b);
  int32_t nearest = r.path_index;
  double best = 1e300;
  for (int32_t i = 0; i < r.path_count; i++) {
    double d = std::hypot(r.path[i].x - f.pos[0], r.path[i].z - f.pos[2]);
    if (d < best) best = d, nearest = i;
  }
  r.path_index = r.path_count > 0 ? std::min(nearest + 1, r.path_count - 1) : 0;
  r.mode = 0;
  r.last_progress = sim_tick;
  r.stall_ticks = 0;
  r.back_up_until = 0;
  r.waiting_since = -1;
  forget_plan_and_attack(r);  // set down elsewhere
}

// The race's skill while a robot of another skill steps on its own store
// (lines.skill then names that store); -1 outside a step.
static int stepping_race_skill = -1;

int robot_skill(int slot) {
  if (slot < 0 || slot >= SLOT_COUNT || robot_states[slot].personality <= 0) return -1;
  const int own = robot_states[slot].skill;
  return own >= 0 ? own : stepping_race_skill >= 0 ? stepping_race_skill : lines.skill;
}

bool robot_outclasses(int slot, int other) {
  const int mine = robot_skill(slot);
  if (mine < 0) return false;
  for (int k = 0, o = other; k < 3 && o >= 0 && o < SLOT_COUNT && o != slot; k++) {
    const int theirs = robot_skill(o);
    if (theirs < 0) return false;  // a human's pace is nobody's guess
    if (theirs < mine) return true;
    o = robot_states[o].plan.blocker;
  }
  return false;
}

void autopilot_set_skill(int slot, int skill) {
  if (slot < 0 || slot >= SLOT_COUNT) return;
  robot_states[slot].skill = skill >= 0 && skill < SKILL_COUNT ? skill : -1;
}

static void step(int slot, bike *b, robot_state &r);

void autopilot_step(int slot) {
  bike *b = bike_slot_bike(slot);
  if (!b || slot < 0 || slot >= SLOT_COUNT) return;
  robot_state &r = robot_states[slot];
  // A robot of another skill than the race's rides that skill's lines.
  const int race_skill = lines.skill;
  const bool other = r.skill >= 0 && lines_use_skill(r.skill);
  stepping_race_skill = race_skill;
  step(slot, b, r);
  stepping_race_skill = -1;
  if (other) lines_use_skill(race_skill);
}

static void step(int slot, bike *b, robot_state &r) {
  if (r.personality <= 0) r.personality = PERSONALITY_VASK;
  const bike_frame f = frame_of(b);
  progress(r, f);
  extend_path(r, slot, f);
  if (park_step(r, slot, b, f)) return;
  if (r.path_index >= r.path_count) {
    stand_still(b);
    return;
  }
  if (start_procedure(r, slot, b, f)) return;
  bike_set_option(b, OPTION_AUTO_SHIFT, true);
  bike_set_back_up(b, 0);
  if (r.mode == 0)
    follow(r, slot, b, f);
  else
    recover(r, slot, b, f);
}
