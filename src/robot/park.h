// Where a finished robot stops. On a short lap the place just after the
// finish is where the back of the field still rides (the start lane joins
// there, the first turn follows), so a robot that stops a fixed distance off
// its line can end up beside the racing line of riders still on their first
// lap. Instead it picks a spot beside the rest of its path that lies well
// clear of every riding line of the course (first lap and normal laps, all
// variants), of placed objects and of the other finished bikes and their
// spots, inside the world and on level enough ground, and rides there.
//
// Reads robot_states, the line store, statues, the terrain and the bikes.
// Deterministic: no random draw. Main thread only.
#pragma once

struct robot_state;

// ft from the nearest riding line a spot must lie.
constexpr double PARK_LINE_CLEAR = 16;
// ft from a placed object's centre, from another finished bike or spot.
constexpr double PARK_PROP_CLEAR = 8, PARK_BIKE_CLEAR = 7;
// ft along the path from the bike to the first spot looked at: the turn off
// the line is a gentle one, ridden before the robot slows.
constexpr double PARK_AHEAD_MIN = 40;
// Offsets to the side of the path tried, ft.
constexpr double PARK_OFFSET_MIN = 18, PARK_OFFSET_MAX = 42, PARK_OFFSET_STEP = 6;

// The distance in the ground plane from (x, z) to the nearest segment of any
// riding line in the store (1e300 when it holds none).
double park_line_distance(double x, double z);
// A spot for the robot in `slot`, riding at (x, z), along the rest of its
// path: the infield side (`side` +1 right, -1 left, 0 unknown: left) first,
// then the other; the farthest along the path and off it first. False when
// none is clear.
bool park_spot_choose(const robot_state &r, int slot, double x, double z, int side, double spot[2]);
