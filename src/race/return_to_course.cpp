/*
 * Puts a rider's bike back on the course after a countdown. A request stores the delay in ticks
 * for its slot. return_to_course_step runs each tick: it holds the bike braked with the throttle
 * shut and, when the count reaches zero, places the bike at the spot from return_to_course_spot.
 * Before the first gate, or without an active course, that spot is the slot's grid position. Once
 * a gate has been passed, it is the nearest riding-line point whose segment runs the way that gate
 * faces.
 */
#include "race/return_to_course.h"

#include <cmath>

#include "base/game_clock.h"
#include "base/message_log.h"
#include "platform/log.h"
#include "race/line_learning.h"
#include "race/race_setup.h"
#include "race/timing.h"
#include "robot/autopilot.h"
#include "robot/lines.h"
#include "sim/assembly.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "track/heightfield.h"
#include "track/timing_gates.h"

namespace {

// Ticks left for each slot; 0 means no return is under way.
int32_t pending[SLOT_COUNT];

int32_t delay_ticks() { return (int32_t)std::lround(RETURN_DELAY_SECONDS / TICK_LENGTH); }

// Inverts the return_spot convention that heading h faces (-sin h, -cos h). For example, the
// direction (0, -1) gives atan2(0, 1) = 0.
double heading_of(double dx, double dz) { return std::atan2(-dx, -dz); }

// The riding-line point nearest (x, z) whose line runs the way the gate
// faces (any way when the gate gives none); false when there is no line.
bool nearest_line_point(double x, double z, double dir_x, double dir_z, return_spot *out) {
  double best = 1e300;
  bool found = false;
  const bool directed = dir_x * dir_x + dir_z * dir_z > 1e-12;
  for (int32_t g = 0; g < lines.group_count; g++)
    for (int32_t s = 0; s < LINE_SLOTS; s++) {
      const riding_line &l = lines.groups[g].slots[s];
      for (int32_t i = 0; i + 1 < l.n; i++) {
        const line_point &p = l.points[i], &q = l.points[i + 1];
        const double ax = q.x - p.x, az = q.z - p.z;
        // Segments shorter than 0.001 give no direction and are skipped. The point kept is the
        // segment's first point, measured by its own distance, and its heading follows the
        // segment.
        if (!(ax * ax + az * az > 1e-6)) continue;
        if (directed && ax * dir_x + az * dir_z <= 0) continue;
        const double d = (p.x - x) * (p.x - x) + (p.z - z) * (p.z - z);
        if (d < best) {
          best = d;
          found = true;
          *out = {p.x, p.z, heading_of(ax, az)};
        }
      }
    }
  return found;
}

}  // namespace

bool return_to_course_spot(int slot, return_spot *out) {
  if (!bike_slot_bike(slot)) return false;
  const int32_t passed = race_timing.bikes[slot].gates_passed;
  if (!race_course.active || passed <= 0) {
    if (!terrain.loaded) return false;
    // The slot number serves as the gate index for race_grid_spot.
    const grid_spot g = race_grid_spot(slot, terrain.extent);
    *out = {g.x, g.z, g.heading};
    return true;
  }
  // Gate passed - 1 in the sequence is the last one crossed.
  const timing_gate &c = race_course.gates[sequence_gate(passed - 1)];
  if (nearest_line_point(c.position[0], c.position[2], c.direction[0], c.direction[2], out)) return true;
  // When no line fits, the spot is the gate itself, facing along its direction, or heading 0 when
  // it has none.
  const bool directed = c.direction[0] * c.direction[0] + c.direction[2] * c.direction[2] > 1e-12;
  *out = {c.position[0], c.position[2], directed ? heading_of(c.direction[0], c.direction[2]) : 0};
  return true;
}

bool return_to_course_request(int slot) {
  // A countdown that is already running rejects the request, so repeated requests do not restart
  // it.
  if (slot < 0 || slot >= SLOT_COUNT || !bike_slot_bike(slot) || pending[slot] > 0) return false;
  if (sim_tick <= race_start_tick || rider_finished(slot)) return false;
  pending[slot] = delay_ticks();
  if (bike_slot_kind(slot) == BIKE_LOCAL) post_messagef("Returning to the course in %.0f seconds", RETURN_DELAY_SECONDS);
  return true;
}

int32_t return_to_course_pending(int slot) { return slot >= 0 && slot < SLOT_COUNT ? pending[slot] : 0; }

void return_to_course_step(int slot) {
  if (slot < 0 || slot >= SLOT_COUNT || pending[slot] <= 0) return;
  bike *b = bike_slot_bike(slot);
  // A remote bike's countdown is dropped without moving the bike.
  if (!b || bike_slot_kind(slot) == BIKE_REMOTE) {
    pending[slot] = 0;
    return;
  }
  // The rider waits: no riding on meanwhile.
  bike_set_throttle(b, 0);
  bike_set_front_brake(b, 1);
  bike_set_rear_brake(b, 1);
  // The bike is set down on the tick the count reaches 0. If no spot is found then, the request
  // ends without a move.
  if (--pending[slot] > 0) return;
  return_spot at;
  if (!return_to_course_spot(slot, &at)) return;
  const dReal *from = dBodyGetPosition(b->chassis);
  log_printf("Slot %d back on the course at (%.1f, %.1f) from (%.1f, %.1f), %d gates passed\n", slot, at.x, at.z,
             from[0], from[2], (int)race_timing.bikes[slot].gates_passed);
  race_place_bike(b, at.x, at.z, at.heading);
  b->down_flag = 0;
  b->bump_timer = 0;
  // The jump is no riding: nothing of it is learned as a line.
  learning_forget_bike(slot);
  // A robot is handed back to its autopilot at the new place.
  if (bike_slot_kind(slot) == BIKE_ROBOT) autopilot_rejoin(slot);
}

void return_to_course_reset() {
  for (int32_t &p : pending) p = 0;
}
