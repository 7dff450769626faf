// Riding in a pack: what a robot makes of the other bikes around its path.
// It looks along its own path for the next couple of seconds, places every
// nearby bike on it (how far ahead, how far to the side, how fast along it),
// then picks a lateral offset from its line that is free (a variant beside
// the line), keeping the side it already rides on when that is free so that
// riders side by side keep their lines; when no offset is free it follows the
// bike ahead at a gap it can still brake for. Hay bales and tyre stacks beside
// the path close the offsets that would ride into them. Whatever the plan,
// a front guard keeps the speed from which the robot can stop short of any
// bike in front of its front wheel. After the race it steers off the racing
// line to the infield side and stops there.
//
// Online, a remote bike whose states stopped coming (a rider gone quiet whom
// the server has not yet timed out) is not traffic: it takes part in no
// collision, so robots ride on past it rather than wait behind it.
//
// Reads bike slots, statues and robot_states; writes only the robot's own record.
// Deterministic: no random draw. Main thread only.
#pragma once

#include <cmath>
#include <cstdint>

struct bike;
struct robot_state;

// True for a slot whose bike has gone silent; the session fills it, and
// without it (nullptr) every bike is traffic.
extern bool (*traffic_bike_silent_hook)(int slot);

// Lateral offsets a robot may ride beside its line, ft (right positive).
constexpr double TRAFFIC_MAX_OFFSET = 6.0;
// ft/s: a front wheel touching a bike at this speed unsettles nobody.
constexpr double TRAFFIC_CRAWL = 3.5;
// How far off the line a finished robot parks, ft, towards the infield.
constexpr double TRAFFIC_PARK_OFFSET = 20.0;

struct traffic_view {
  double offset_goal;   // ft right of the path
  double speed_limit;   // ft/s, 1e300 when nothing is in the way
  int blocker;          // slot followed when boxed in, -1 when none
};

// One bike placed on a path: distance ahead along it (negative behind),
// offset to the right of it, speed along it. False when the bike lies
// outside the looked-at stretch (`from` .. `from` + `points`).
// ft behind the first segment of the looked-at stretch a bike is still
// placed (riders alongside).
constexpr double TRAFFIC_BEHIND_CHECK = 8;
struct path_place {
  double ahead, lateral, speed;
};
bool place_on_path(const robot_state &r, double from, int points, const double pos[3], const double vel[3],
                   path_place *out);

// One segment of that stretch, from (ax, az) along the unit (ux, uz) for
// len ft, `arc` ft along the stretch; points closer than `lo` ft before its
// start are not on it. Keeps the placing with the smallest |lateral| so far
// (in *best) and says whether this segment gave it.
inline bool place_on_segment(double ax, double az, double ux, double uz, double len, double arc, double lo,
                             const double pos[3], const double vel[3], double *best, path_place *out) {
  const double px = pos[0] - ax, pz = pos[2] - az;
  const double t = px * ux + pz * uz;
  if (t < lo || t > len) return false;
  const double lateral = px * -uz + pz * ux;
  if (!(std::fabs(lateral) < *best)) return false;
  *best = std::fabs(lateral);
  out->ahead = arc + t;
  out->lateral = lateral;
  out->speed = vel[0] * ux + vel[2] * uz;
  return true;
}

// The traffic plan for the robot in `slot` at fractional path index `at`,
// riding at speed v with its current lateral offset in r.lateral.
traffic_view traffic_plan(const robot_state &r, int slot, double at, double v);
// The speed from which the robot in `slot`, riding at v, can still stop
// short of every bike in front of its front wheel on the arc it is turning
// along (1e300 when none); never below a crawl that unsettles nobody unless
// a bike is right at its wheel. Its slot in *blocker, else -1.
double traffic_front_guard(int slot, double v, int *blocker);
// The plans of one tick share one reading of the bikes and placed objects;
// a bike reset or a new field (at the same tick) must drop it.
void traffic_snapshot_forget();
// Moves r.lateral towards `goal` at a rate a rider can follow at speed v
// over one tick.
void traffic_steer_offset(robot_state &r, double goal, double v);
// +1 when the lap's lines run clockwise seen from above (the infield on the
// rider's right), -1 anticlockwise; from the lap's line groups (0 when none).
int lap_turning_side();
// True when the field has more bikes than the course has start places, so
// that it lines up in rows (the rows' launch and merge rules apply).
bool traffic_start_in_rows();
// True while the slot's robot still keeps its file out of the gate: the first
// four gates or 40 s of the race, whichever ends first.
bool traffic_keeps_file(int slot);
// True when a racing bike (not finished, not crashed, faster than 10 ft/s)
// is heading for the point (x, z) from within `seconds` of riding, so that a
// recovering robot should wait before riding back onto its line.
bool traffic_oncoming(int slot, double x, double z, double seconds);
