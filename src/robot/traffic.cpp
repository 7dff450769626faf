#include "robot/traffic.h"

#include <cmath>
#include <cstdlib>

#include "base/game_clock.h"
#include "robot/autopilot.h"
#include "robot/lines.h"
#include "robot/path.h"
#include "robot/path_stretch.h"
#include "robot/robot_race.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "track/statues.h"
#include "track/timing_gates.h"

bool (*traffic_bike_silent_hook)(int slot);

namespace {

// The bike in slot s as the robot in `slot` sees it: none for itself, nor
// for one gone silent (nobody rides into it, so nobody waits behind it).
const bike *traffic_other(int slot, int s) {
  const bike *o = s == slot ? nullptr : bike_slot_bike(s);
  return o && traffic_bike_silent_hook && traffic_bike_silent_hook(s) ? nullptr : o;
}

constexpr double H = 1.0 / 128;
constexpr double LOOK_POINTS = 8;      // two seconds of path
constexpr double CULL = 110;           // ft: bikes farther away are never in the way
constexpr double WIDTH = 4.0;          // ft between two bikes' lines for them to pass
constexpr double OFFSET_STEP = 1.5;    // candidate offsets, ft apart
constexpr double BRAKING = 12;         // ft/s^2 a follower plans to brake with
constexpr double INSIDE_LATERAL = 8;  // ft/s^2 of turning that closes the inside of a bend
constexpr double ALONGSIDE = 3.0;      // ft apart: closer than this side by side, one drops back
constexpr double ATTACK_REACH = 20;    // ft beyond the follow gap a bike is in an attacker's way
constexpr double PULL_OUT = 3;         // cost per ft off an attacked bike's track
// ft beyond the follow gap the attacked bike is in the way after the opening
// lap: as far back as the front guard holds a robot behind a bike at speed,
// so that it pulls out from there rather than sit in the other's wake.
constexpr double PULL_OUT_REACH = 50;
constexpr double PULL_OUT_WIDEST = 4.5;  // ft off the line an attacker pulls out to
constexpr double PULL_OUT_BERTH = 1.5;   // ft beyond WIDTH it passes the attacked bike by
// Cost per ft off the line after the opening lap, when no bike is alongside,
// just behind (as far back as bikes are placed) or in the way ahead: above
// the 0.4 per ft of a change of offset, so that the robot heads back onto
// its line rather than keep the side it rode a pass on.
constexpr double LATER_LINE_PULL = 0.5;
constexpr double LINE_PULL_BEHIND = TRAFFIC_BEHIND_CHECK;
constexpr double ALONGSIDE_AHEAD = 6;  // ft either way of the robot: a bike alongside
// Out of the gate a robot keeps to its own line (offset at most this much)
// until it has passed the start straight's gates and the first bend beyond
// them: the start lines bring the field through the funnel as a file per
// variant 3 ft apart, and a rider swinging wide to pass the one ahead lands
// in the next file, across another rider's front wheel. The files reach the
// first bend still close together; riders that left their files there met
// side by side at a walking pace and fell over each other. The time allows
// the back of a full field to get there.
constexpr double START_LANE = 0;         // ft
constexpr int32_t OPENING_GATES = 4;
constexpr double OPENING_SECONDS = 40;   // s after the drop at most
constexpr double LANE_FREE_SPEED = 12;   // ft/s: slower than this the lane is free

double clampd(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

constexpr int PROP = -2;       // other_bike.slot of a placed object
constexpr int MAX_PROPS = 24;  // placed objects looked at per plan
constexpr double PROP_WIDTH = 6.0;  // ft: a bale's reach, half a bike and a margin

struct other_bike {
  int slot;  // PROP for a placed object
  path_place at;
  double width;  // ft between its centre and a passing bike's line
  bool down;  // crashed or nearly stopped: never closes a gap
};

// What every robot's plan reads of the other bikes and the placed objects,
// gathered once per tick into compact arrays: forty robots each walking the
// bike bodies and the statue table was most of the robots' share of a tick.
// Bodies do not move between one robot's step and the next within a tick.
struct bike_snap {
  bool present;
  bool crashed;
  double pos[3], vel[3], front[3], rear[3], rider[3];
  double radius;  // ft in the ground plane from pos to the farthest of front, rear and rider
};
struct prop_snap {
  float x, y, z;
};
struct traffic_snapshot {
  int32_t tick = -1;
  bool rows;  // more bikes than start places: the field lines up in rows
  const statue *statue_items = nullptr;
  int32_t statue_count = -1;
  bike_snap bikes[BIKE_SLOT_COUNT];
  prop_snap *props = nullptr;  // statues with a shape from first_editable on
  int32_t prop_count = 0, prop_capacity = 0;
};
traffic_snapshot snap;

void copy3(double *out, const dReal *in) { out[0] = in[0], out[1] = in[1], out[2] = in[2]; }

const traffic_snapshot &snapshot() {
  if (snap.tick == sim_tick && snap.statue_items == statues.items && snap.statue_count == statues.count) return snap;
  snap.tick = sim_tick;
  snap.rows = traffic_start_in_rows();
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    bike_snap &o = snap.bikes[s];
    const bike *b = bike_slot_bike(s);
    // A bike gone silent is nobody's traffic: nobody waits behind it.
    o.present = b != nullptr && !(traffic_bike_silent_hook && traffic_bike_silent_hook(s));
    if (!o.present) continue;
    o.crashed = b->crash_timer > 0;
    copy3(o.pos, dBodyGetPosition(b->chassis));
    copy3(o.vel, dBodyGetLinearVel(b->chassis));
    copy3(o.front, dBodyGetPosition(b->front_wheel ? b->front_wheel : b->chassis));
    copy3(o.rear, dBodyGetPosition(b->rear_wheel ? b->rear_wheel : b->chassis));
    copy3(o.rider, dBodyGetPosition(b->rider ? b->rider : b->chassis));
    o.radius = 0;
    const double *ends[3] = {o.front, o.rear, o.rider};
    for (const double *q : ends)
      o.radius = std::fmax(o.radius, std::sqrt((q[0] - o.pos[0]) * (q[0] - o.pos[0]) + (q[2] - o.pos[2]) * (q[2] - o.pos[2])));
  }
  // Statues move only in the editor, which changes the table.
  snap.statue_items = statues.items;
  snap.statue_count = statues.count;
  snap.prop_count = 0;
  for (int32_t i = statues.first_editable; i < statues.count; i++) {
    const statue &st = statues.items[i];
    if (!st.shape) continue;
    if (snap.prop_count == snap.prop_capacity) {
      snap.prop_capacity = snap.prop_capacity ? 2 * snap.prop_capacity : 64;
      snap.props = (prop_snap *)realloc(snap.props, sizeof(prop_snap) * (size_t)snap.prop_capacity);
    }
    snap.props[snap.prop_count++] = {st.x, st.y, st.z};
  }
  return snap;
}

// The gap a follower keeps behind a bike moving at `speed`.
double follow_gap(double speed) { return 7 + 0.25 * std::fmax(speed, 0); }

// A bike ahead matters while the robot would reach it within a few seconds,
// or while it is close.
// Attacking, a robot wants by the bike it follows: that bike is in its way
// from farther back, where the front guard would otherwise hold it.
bool in_the_way(const other_bike &o, double v, bool attacking, double reach = ATTACK_REACH) {
  if (o.at.ahead < -1) return false;
  const double closing = v - o.at.speed;
  if (o.at.ahead < follow_gap(o.at.speed) + (attacking ? reach : 4)) return true;
  return closing > 0.5 && o.at.ahead / closing < 2.5;
}

// The bikes in front of the robot's front wheel, on the arc it is turning
// along. A front wheel that runs into a bike at riding speed unsettles the
// rider for a couple of seconds (the bump rule), and in a bunch that is a
// fall; so the robot keeps the room to stop short of any bike there, and
// closes the last feet at a crawl below the speed that counts as a bump.
constexpr double GUARD_CLEAR = 2.6;    // ft between the front wheel's track and a bike's centre line
constexpr double GUARD_BRAKING = 8;    // ft/s^2 the guard plans to stop with
constexpr double LEAD_BRAKING = 12;    // ft/s^2 it allows the bike ahead to stop with
constexpr double GUARD_SHORT = 1.5;    // ft short of the bike it stops
constexpr double GUARD_REACH = 80;     // ft: the farthest it looks
// Right at a riding bike's back the speed the room's rule gives as the room
// runs out: the share of its speed from which the robot stops as soon as it.
const double FOLLOW_SHARE = std::sqrt(GUARD_BRAKING / LEAD_BRAKING);

constexpr double ROWS_LEVEL = 1.5;        // ft between two front wheels along the heading: level
constexpr int32_t ROWS_LEVEL_GATES = 2;   // gates passed until which the rule holds

double front_guard(int slot, const bike *me, double v, int *blocker) {
  double limit = 1e300;
  *blocker = -1;
  const dReal *front = dBodyGetPosition(me->front_wheel ? me->front_wheel : me->chassis);
  dVector3 h;
  dBodyVectorToWorld(me->chassis, 0, 0, -1, h);  // the chassis points down its -z axis
  const double hl = std::hypot(h[0], h[2]);
  if (hl < 0.5) return limit;  // on its side or end: no heading to guard
  const double hx = h[0] / hl, hz = h[2] / hl, nx = -hz, nz = hx;
  // The arc: the heading turns at the yaw rate, so the lateral of the track
  // at s ft grows with s^2.
  const double yaw = dBodyGetAngularVel(me->chassis)[1];
  const dReal *my_v = dBodyGetLinearVel(me->chassis);
  const double bend = v > 2 ? clampd(yaw / v, -0.2, 0.2) / 2 : 0;
  const double reach = std::fmin(GUARD_REACH, v * v / (2 * GUARD_BRAKING) + 8);
  const traffic_snapshot &sn = snapshot();
  // Out of a start from rows, two bikes whose lines close in side by side
  // each find the other's front wheel level with their own, and both crawl
  // to a stop, the field stacking up behind: of two bikes level there, the
  // higher slot gives way and the lower one rides on.
  const bool level_rule = sn.rows && robot_gates_passed(slot) < ROWS_LEVEL_GATES;
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    const bike_snap &o = sn.bikes[s];
    if (s == slot || !o.present) continue;
    const double *c = o.pos;
    if (level_rule && s > slot && !o.crashed &&
        std::fabs((o.front[0] - front[0]) * hx + (o.front[2] - front[2]) * hz) < ROWS_LEVEL)
      continue;
    if (std::fabs(c[0] - front[0]) > reach + 8 || std::fabs(c[2] - front[2]) > reach + 8) continue;
    // Every point looked at below lies within o.radius of the centre, so a
    // bike wholly behind the front wheel or beyond the reach is skipped
    // unmeasured (a hundredth of a foot covers the rounding).
    const double centre_fwd = (c[0] - front[0]) * hx + (c[2] - front[2]) * hz;
    if (centre_fwd + o.radius < -0.5 - 0.01 || centre_fwd - o.radius > reach + 0.01) continue;
    const double *fw = o.front, *rw = o.rear;
    // A bike drifting across: where it will be, sideways, by the time the
    // robot gets there (at most a second on).
    const double *ov = o.vel;
    const double drift = (ov[0] - my_v[0]) * nx + (ov[2] - my_v[2]) * nz;
    const double *rp = o.rider;
    double gap = 1e300;
    for (int k = 0; k <= 5; k++) {  // five points from rear wheel to front wheel, then the rider
      const double px = k < 5 ? rw[0] + (fw[0] - rw[0]) * k / 4 : rp[0];
      const double pz = k < 5 ? rw[2] + (fw[2] - rw[2]) * k / 4 : rp[2];
      const double dx = px - front[0], dz = pz - front[2];
      const double fwd = dx * hx + dz * hz;
      if (fwd < -0.5 || fwd > reach) continue;
      const double lat = dx * nx + dz * nz + bend * fwd * fwd;
      const double later = lat + drift * std::fmin(fwd / std::fmax(v, 1.0), 1.0);
      if (std::fabs(lat) < GUARD_CLEAR || std::fabs(later) < GUARD_CLEAR || lat * later < 0)
        gap = std::fmin(gap, std::fmax(fwd, 0.0));
    }
    if (gap > reach) continue;
    const bool down = o.crashed;
    const double u = down ? 0 : std::fmax(0, ov[0] * hx + ov[2] * hz);
    const double room = gap - GUARD_SHORT;
    // Up against it: wait for a fallen bike, keep to the pace of one moving
    // slower than the crawl, and crawl on past one standing (a finished or
    // waiting rider), steering round it: standing still, a bike can't.
    // Out of a start from rows a bike riding on at the front wheel (one
    // merging across from beside) is followed at the share of its pace the
    // room's rule gives as the room runs out: brought down to a crawl behind
    // a bike pulling away, a robot braked hard in a lean for a second and
    // went down in the funnel's neck, the field piling up behind it.
    double close = down ? 0 : u < 1 ? TRAFFIC_CRAWL : std::fmin(u, TRAFFIC_CRAWL);
    if (level_rule && !down) close = std::fmax(close, FOLLOW_SHARE * u);
    // The bike ahead may brake as hard as a robot brakes for its line: the
    // room must cover the difference of the two stopping distances.
    const double l =
        room > 0 ? std::fmax(std::sqrt(2 * GUARD_BRAKING * room + GUARD_BRAKING / LEAD_BRAKING * u * u), close) : close;
    if (l < limit) limit = l, *blocker = s;
  }
  return limit;
}

}  // namespace

bool place_on_path(const robot_state &r, double from, int points, const double pos[3], const double vel[3],
                   path_place *out) {
  if (r.path_count < 2 || from < 0) return false;
  double arc = 0, best = 1e300;
  bool found = false;
  line_point a = robot_path_at(&r, from);
  const int32_t last = (int32_t)std::fmin(r.path_count - 1, std::floor(from) + points);
  for (int32_t i = (int32_t)std::floor(from) + 1; i <= last; i++) {
    const line_point &b = r.path[i];
    double dx = b.x - a.x, dz = b.z - a.z, len = std::hypot(dx, dz);
    if (len > 1e-6) {
      const double lo = found || arc > 0 ? 0 : -TRAFFIC_BEHIND_CHECK;  // the first segment reaches back
      if (place_on_segment(a.x, a.z, dx / len, dz / len, len, arc, lo, pos, vel, &best, out)) found = true;
      arc += len;
    }
    a = b;
  }
  return found;
}

traffic_view traffic_plan(const robot_state &r, int slot, double at, double v) {
  traffic_view view = {0, 1e300, -1};
  const bike *me = bike_slot_bike(slot);
  if (!me || at < 0) return view;
  const dReal *mp = dBodyGetPosition(me->chassis), *mv = dBodyGetLinearVel(me->chassis);
  const double my_pos[3] = {mp[0], mp[1], mp[2]}, my_vel[3] = {mv[0], mv[1], mv[2]};
  // The looked-at stretch measured once for every bike placed on it.
  path_stretch stretch;
  path_stretch_make(r, at, (int)LOOK_POINTS, &stretch);
  auto place = [&](const double pos[3], const double vel[3], path_place *out) {
    return stretch.usable ? path_stretch_place(stretch, pos, vel, out)
                          : place_on_path(r, at, (int)LOOK_POINTS, pos, vel, out);
  };
  path_place self = {0, r.lateral, v};
  place(my_pos, my_vel, &self);
  const double my_lat = self.lateral;

  other_bike others[BIKE_SLOT_COUNT + MAX_PROPS];
  int n = 0;
  const traffic_snapshot &sn = snapshot();
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    const bike_snap &o = sn.bikes[s];
    if (s == slot || !o.present) continue;
    const double *pos = o.pos, *ov = o.vel;
    if (std::fabs(pos[0] - mp[0]) > CULL || std::fabs(pos[2] - mp[2]) > CULL) continue;
    if (path_stretch_wide(stretch, pos[0], pos[2], TRAFFIC_MAX_OFFSET + 2 * WIDTH)) continue;
    other_bike ob;
    if (!place(pos, ov, &ob.at)) continue;
    if (std::fabs(ob.at.lateral) > TRAFFIC_MAX_OFFSET + 2 * WIDTH) continue;
    ob.slot = s;
    ob.width = WIDTH;
    ob.down = o.crashed || std::sqrt(ov[0] * ov[0] + ov[2] * ov[2]) < 3;
    if (ob.down) ob.at.speed = 0;
    others[n++] = ob;
  }
  // The hay bales and tyre stacks along the edge: riding beside its line a
  // robot must not steer into one (a rider striking a placed object at speed
  // falls). They weigh on the choice of offset like a stopped bike, but the
  // line itself passes them, so nobody brakes for one.
  int props = 0;
  double prop_lateral = 0;  // summed: its sign is the side the row lines
  for (int32_t i = 0; i < sn.prop_count && props < MAX_PROPS; i++) {
    const prop_snap &st = sn.props[i];
    if (std::fabs(st.x - mp[0]) > CULL || std::fabs(st.z - mp[2]) > CULL) continue;
    if (path_stretch_wide(stretch, st.x, st.z, TRAFFIC_MAX_OFFSET + 2 * WIDTH)) continue;
    const double pos[3] = {st.x, st.y, st.z}, still[3] = {0, 0, 0};
    other_bike ob;
    if (!place(pos, still, &ob.at)) continue;
    if (std::fabs(ob.at.lateral) > TRAFFIC_MAX_OFFSET + 2 * WIDTH) continue;
    ob.slot = PROP;
    ob.width = PROP_WIDTH;
    ob.down = true;
    others[n++] = ob;
    props++;
    prop_lateral += ob.at.lateral;
  }
  // Distances relative to the robot itself, which may lie a little off `at`.
  for (int i = 0; i < n; i++) others[i].at.ahead -= self.ahead;
  int guarded = -1;
  const double guard = front_guard(slot, me, v, &guarded);
  if (guard < view.speed_limit) view.speed_limit = guard, view.blocker = guarded;
  if (n == 0) return view;

  // The offset changes over about a second of riding.
  const double shift_length = 8 + 0.8 * v;
  // Is the path ahead a fast bend?
  double inside = 0;
  {
    const line_point a = robot_path_at(&r, at), b = robot_path_at(&r, at + 2), c = robot_path_at(&r, at + 4);
    const double ux = b.x - a.x, uz = b.z - a.z, wx = c.x - b.x, wz = c.z - b.z;
    const double la = std::hypot(ux, uz), lb = std::hypot(wx, wz), lc = std::hypot(c.x - a.x, c.z - a.z);
    if (la > 1e-6 && lb > 1e-6 && lc > 1e-6) {
      const double cross = ux * wz - uz * wx;     // > 0: the path turns right
      const double kappa = 2 * cross / (la * lb * lc);
      if (v * v * std::fabs(kappa) > INSIDE_LATERAL) inside = kappa > 0 ? 1 : -1;
    }
  }
  double best_cost = 1e300, best_offset = r.lateral;
  int best_blocker = -1;
  double best_block_ahead = 1e300;
  const bool attacking = sim_tick < r.attack_until;
  // After the opening lap an attacker behind the bike it attacks pulls out
  // of its wheel track even where no offset is free yet: of the offsets that
  // still meet it, the one farther to its side (the room opens as it draws
  // alongside). Without it the robot sits in the other's wheel track, where
  // the front guard holds it a second back.
  const bool later_lap = robot_gates_passed(slot) >= race_course.first_count && !robot_slot_finished(slot);
  // So does one attacking a rider of a lower skill on the opening lap.
  const bool pulling_out = attacking && (later_lap || (r.outclass_attack && !robot_slot_finished(slot)));
  // After the opening lap a robot off its line drifts back onto it once no
  // pass is under way: off it, the turns are ridden round the berms rather
  // than in them, a second a lap lost behind a bike it once pulled out on.
  // It keeps its side while a bike is alongside or just behind (it never
  // cuts back across the front wheel of one it has just passed) and while
  // it closes on one ahead.
  double line_pull = 0.15;
  if (later_lap) {
    line_pull = LATER_LINE_PULL;
    for (int i = 0; i < n; i++) {
      const other_bike &o = others[i];
      if (o.slot == PROP) continue;
      if ((o.at.ahead > -LINE_PULL_BEHIND && o.at.ahead < ALONGSIDE_AHEAD) || in_the_way(o, v, attacking))
        line_pull = 0.15;
    }
  }
  // (A robot set down mid-race, never launched from a gate, has no file to
  // keep; one brought nearly to a stop in a jam may pick its way round.)
  const bool hold_lane = r.launched && v >= LANE_FREE_SPEED && traffic_keeps_file(slot);
  for (double c = -TRAFFIC_MAX_OFFSET; c <= TRAFFIC_MAX_OFFSET + 1e-9; c += OFFSET_STEP) {
    if (hold_lane && std::fabs(c) > START_LANE + 1e-9 && std::fabs(c - r.lateral) > OFFSET_STEP / 2) continue;
    // Through a fast bend the rider holds the offset it has: a change of
    // side there makes the lean swing and the bike fall.
    // Easing back towards the line stays open beside the bales.
    const bool easing = props > 0 && c * r.lateral >= 0 && std::fabs(c) < std::fabs(r.lateral);
    if (inside != 0 && std::fabs(c - r.lateral) > OFFSET_STEP / 2 && !easing) continue;
    // Pulled out just clear of the bike ahead, not to the edge of the
    // variants: the offset is still held through the next fast bend.
    if (pulling_out && std::fabs(c) > PULL_OUT_WIDEST && std::fabs(c) > std::fabs(r.lateral)) continue;
    // Never out towards a row of tuff blocks or bales: a rider off its line
    // that side runs into them on the way out of the next turn.
    if (pulling_out && c * prop_lateral > 0 && std::fabs(c) > std::fabs(r.lateral)) continue;
    double cost = line_pull * std::fabs(c) + 0.4 * std::fabs(c - r.lateral);
    int blocker = -1;
    double block_ahead = 1e300;
    for (int i = 0; i < n; i++) {
      const other_bike &o = others[i];
      const double side = o.at.lateral - my_lat;
      bool conflict = false;
      if (std::fabs(o.at.ahead) < 6 && std::fabs(side) > 1) {
        // Alongside: never lean into it; the way away from it stays open.
        conflict = side > 0 ? c > o.at.lateral - o.width : c < o.at.lateral + o.width;
      } else if (o.at.ahead > 0 &&
                 in_the_way(o, v, attacking, pulling_out && o.slot == r.attacked ? PULL_OUT_REACH : ATTACK_REACH)) {
        const double lat_there = my_lat + (c - my_lat) * clampd(o.at.ahead / shift_length, 0, 1);
        conflict = std::fabs(o.at.lateral - lat_there) < o.width;
      }
      if (!conflict) {
        // Free of the attacked bike on the path, but the front guard looks
        // along the bike's heading, not along the path: an attacker pulled
        // out only just clear of the other's track is still held behind it
        // wherever the two differ (into and out of every turn). It pulls out
        // with a margin.
        if (pulling_out && o.slot == r.attacked && o.at.ahead > 0) {
          const double lat_there = my_lat + (c - my_lat) * clampd(o.at.ahead / shift_length, 0, 1);
          cost += PULL_OUT * std::fmax(0, o.width + PULL_OUT_BERTH - std::fabs(o.at.lateral - lat_there));
        }
        continue;
      }
      cost += 100 + 2 * std::fmax(0, 40 - o.at.ahead);
      if (pulling_out && o.slot == r.attacked && o.at.ahead > 0) {
        const double lat_there = my_lat + (c - my_lat) * clampd(o.at.ahead / shift_length, 0, 1);
        cost -= PULL_OUT * std::fmin(std::fabs(o.at.lateral - lat_there), o.width);
      }
      if (o.slot != PROP && o.at.ahead > 0 && o.at.ahead < block_ahead) block_ahead = o.at.ahead, blocker = i;
    }
    if (cost < best_cost) best_cost = cost, best_offset = c, best_blocker = blocker, best_block_ahead = block_ahead;
  }
  view.offset_goal = best_offset;
  if (best_blocker >= 0) {
    // Boxed in: follow the bike ahead, braking for it in good time.
    const other_bike &o = others[best_blocker];
    const double u = std::fmax(o.at.speed, 0), gap = follow_gap(u);
    const double room = best_block_ahead - gap;
    const double limit = room > 0 ? std::sqrt(u * u + 2 * BRAKING * room) : std::fmax(0, u + room);
    if (limit < view.speed_limit) view.speed_limit = limit, view.blocker = o.slot;
  }
  // Lines that close in on a rider alongside (the start's merge): the one
  // behind, or on a dead level the higher slot, drops back behind it.
  for (int i = 0; i < n; i++) {
    const other_bike &o = others[i];
    if (o.down || std::fabs(o.at.ahead) >= 6 || std::fabs(o.at.lateral - my_lat) >= ALONGSIDE) continue;
    if (o.at.ahead < -1 || (o.at.ahead <= 1 && o.slot > slot)) continue;
    const double limit = std::fmax(0, o.at.speed - 4);
    if (limit < view.speed_limit) view.speed_limit = limit, view.blocker = o.slot;
  }
  return view;
}

void traffic_snapshot_forget() { snap.tick = -1; }

double traffic_front_guard(int slot, double v, int *blocker) {
  if (const bike *me = bike_slot_bike(slot)) return front_guard(slot, me, v, blocker);
  *blocker = -1;
  return 1e300;
}

void traffic_steer_offset(robot_state &r, double goal, double v) {
  const double rate = (1.5 + 0.06 * std::fmax(v, 0)) * H;  // ft per tick
  r.lateral = (float)(r.lateral + clampd(goal - r.lateral, -rate, rate));
}

int lap_turning_side() {
  if (lines.group_count <= 0) return 0;
  double area = 0, px = 0, pz = 0;
  bool have = false, first = true;
  double fx = 0, fz = 0;
  for (int32_t g = lines.first_groups; g < lines.group_count; g++) {
    for (int32_t s = 0; s < LINE_SLOTS; s++) {
      const riding_line *l = line_slot(g, s);
      if (!l || l->n <= 0) continue;
      for (int32_t i = 0; i < l->n; i++) {
        const double x = l->points[i].x, z = l->points[i].z;
        if (first) fx = x, fz = z, first = false;
        if (have) area += px * z - x * pz;
        px = x, pz = z, have = true;
      }
      break;
    }
  }
  if (!have) return 0;
  area += px * fz - fx * pz;
  return area > 0 ? 1 : area < 0 ? -1 : 0;
}

bool traffic_start_in_rows() {
  if (race_course.start_count <= 0) return false;
  int bikes = 0;
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) bikes += bike_slot_bike(s) != nullptr;
  return bikes > race_course.start_count;
}

bool traffic_keeps_file(int slot) { return robot_in_opening(slot, OPENING_GATES, OPENING_SECONDS); }

bool traffic_oncoming(int slot, double x, double z, double seconds) {
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    const bike *o = traffic_other(slot, s);
    if (!o || o->crash_timer > 0 || robot_slot_finished(s)) continue;
    const dReal *p = dBodyGetPosition(o->chassis), *v = dBodyGetLinearVel(o->chassis);
    const double speed = std::hypot(v[0], v[2]);
    if (speed < 10) continue;
    const double dx = x - p[0], dz = z - p[2];
    const double along = (dx * v[0] + dz * v[2]) / speed, across = (dx * -v[2] + dz * v[0]) / speed;
    if (along > -4 && along < speed * seconds && std::fabs(across) < 8) return true;
  }
  return false;
}
