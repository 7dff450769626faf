// Recording, the down state, credits and fails, and learning new lines.
#include "race/line_learning.h"

#include "race/race_setup.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/game_clock.h"
#include "platform/log.h"
#include "race/timing.h"
#include "track/timing_gates.h"
#include "robot/autopilot.h"
#include "robot/path.h"
#include "base/alloc.h"
#include "sim/bike.h"
#include "sim/drivetrain.h"
#include "sim/rider.h"
#include "sim/world.h"

learn_state learn_states[40];
learn_counters learning_counters;
bool learning_enabled = true;

namespace {

constexpr double DOWN_SPEED = 5;              // ft/s
constexpr double DOWN_AFTER_DROP = 2;         // s
constexpr double ON_LINE = 4;                 // ft
constexpr double SPEED_TOLERANCE = 15.0 / 16;
constexpr double SAME_SPEED = 0.0625;         // ft/s
constexpr double SAME_PLACE_SQ = 1.0 / 256;   // ft^2
constexpr int32_t SECOND = 128;               // ticks

bool valid_slot(int slot) { return slot >= 0 && slot < 40; }
int parity(int32_t s) { return (int)(s & 1); }  // s mod 2, also for s = -1

// A robot's credits and fails go to the lines of its own skill: that store
// is `lines` while this lives.
struct skill_lines {
  int restore;
  bool swapped;
  explicit skill_lines(int slot) : restore(lines.skill), swapped(lines_use_skill(robot_states[slot].skill)) {}
  ~skill_lines() {
    if (swapped) lines_use_skill(restore);
  }
};

bool is_robot(int slot) { return bike_slot_kind(slot) == BIKE_ROBOT && robot_states[slot].personality != 0; }

void buffer_empty(learn_buffer *b) {
  b->n = 0;
  b->tainted = false;
}

void buffer_append(learn_buffer *b, const line_point &p) {
  if (b->n >= LINE_POINTS_MAX) {
    b->tainted = true;  // the store can't hold a longer line: the section is canceled
    return;
  }
  if (b->n == b->capacity) {
    int32_t cap = b->capacity ? b->capacity * 2 : LEARN_BUFFER_START;
    if (cap > LINE_POINTS_MAX) cap = LINE_POINTS_MAX;
    line_point *grown = (line_point *)sim_calloc((size_t)cap, sizeof(line_point));
    if (b->n) memcpy(grown, b->points, sizeof(line_point) * (size_t)b->n);
    free(b->points);
    b->points = grown;
    b->capacity = cap;
  }
  b->points[b->n++] = p;
}

// Crossing tick of gate k; the start (k < 0) is tick 0; -1 when missing.
int32_t crossing_at(int slot, int32_t k) { return k < 0 ? 0 : crossing_tick(slot, k); }

bool all_crossed(int slot, int32_t from, int32_t to) {
  for (int32_t k = from < 0 ? 0 : from; k <= to; k++)
    if (!has_crossing(slot, k)) return false;
  return true;
}

// The line gate before gate k (going back over gates that are no line
// gates), or -1 for the start.
int32_t previous_line_gate(int32_t k) {
  for (int32_t g = k - 1; g >= 0; g--)
    if (sequence_is_line_gate(g)) return g;
  return -1;
}

riding_line *followed_line(int slot, int32_t section, int32_t **entry) {
  *entry = nullptr;
  if (section < 0) return nullptr;
  int32_t &id = robot_states[slot].followed[section & 3];
  *entry = &id;
  if (id == 0) return nullptr;
  int32_t g = line_group_of_section(section);
  for (int32_t i = 0; i < LINE_SLOTS; i++) {
    riding_line *l = line_slot(g, i);
    if (l && l->n > 0 && l->line_id == id) return l;
  }
  return nullptr;
}

void forget_followed(int slot) { memset(robot_states[slot].followed, 0, sizeof robot_states[slot].followed); }

bool same_points(const riding_line &l, const learn_buffer &b) {
  if (l.n != b.n) return false;
  for (int32_t i = 0; i < b.n; i++) {
    const line_point &p = l.points[i], &q = b.points[i];
    if (std::fabs(p.speed - q.speed) > SAME_SPEED) return false;
    double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    if (dx * dx + dy * dy + dz * dz > SAME_PLACE_SQ) return false;
  }
  return true;
}

double seconds(int32_t ticks) { return ticks * TICK_LENGTH; }

// Distance in the ground plane from (x, z) to the line through a and b, or
// to a when the two points coincide (short lines are padded with repeats).
double distance_to_path(const line_point &a, const line_point &b, double x, double z) {
  double dx = b.x - a.x, dz = b.z - a.z, len = std::hypot(dx, dz);
  if (len < 1e-6) return std::hypot(x - a.x, z - a.z);
  return std::fabs((x - a.x) * dz - (z - a.z) * dx) / len;
}

// Step 5.2: the robot's report at a line gate.
void robot_arrival(int slot, const bike *b, int32_t S, int32_t k0, int32_t k1, int32_t k2) {
  const robot_state &r = robot_states[slot];
  if (S > 0 && lines.group_count > 0) {
    const dReal *p = dBodyGetPosition(b->chassis);
    bool on_line = false;
    if (r.path && r.path_count >= 2) {
      double at = robot_path_locate(&r, p[0], p[2]);
      int32_t i = (int32_t)std::lround(at);
      if (i < 1) i = 1;
      if (i >= r.path_count) i = r.path_count - 1;
      const line_point &pa = r.path[i - 1], &pb = r.path[i];
      double v = bike_speed(b);
      on_line = distance_to_path(pa, pb, p[0], p[2]) <= ON_LINE &&
                (std::fabs(pa.speed) >= SPEED_TOLERANCE * v || std::fabs(pb.speed) >= SPEED_TOLERANCE * v);
    }
    if (on_line) {
      int32_t missing = -1;
      for (int32_t k = (k0 < 0 ? 0 : k0 + 1); k <= k1 && missing < 0; k++)
        if (!has_crossing(slot, k)) missing = k;
      if (missing >= 0) {
        learning_charge_fail(slot, segment_index(missing));
        forget_followed(slot);
      } else if (all_crossed(slot, k0, k2)) {
        int32_t t0 = crossing_at(slot, k0);
        learning_credit(slot, S - 1, crossing_at(slot, k1) - t0, crossing_at(slot, k2) - t0);
      }
    } else {
      learning_charge_fail(slot, S);
      forget_followed(slot);
    }
  }
  buffer_empty(&learn_states[slot].buffers[0]);
  buffer_empty(&learn_states[slot].buffers[1]);
}

// Step 9: a robot that has just finished slows toward a quarter of its path's speeds.
void slow_down_after_finish(int slot) {
  robot_state &r = robot_states[slot];
  bike *b = bike_slot_bike(slot);
  if (!b || !r.path || r.path_count <= 0) return;
  const dReal *p = dBodyGetPosition(b->chassis);
  double at = robot_path_locate(&r, p[0], p[2]);
  int32_t m = at < 0 ? 0 : (int32_t)std::lround(at);
  const int32_t e = r.path_count;
  if (e - m <= 0) return;  // nothing left to scale
  for (int32_t j = m; j < e; j++) r.path[j].speed *= (float)(0.75 * (e - j) / (e - m) + 0.25);
}

}  // namespace

void learning_counters_reset() { learning_counters = {}; }

void learning_charge_fail(int slot, int32_t section) {
  if (!valid_slot(slot)) return;
  int32_t *entry;
  riding_line *l = followed_line(slot, section, &entry);
  if (!entry || *entry == 0) return;
  if (l) {
    l->fails++;
    learning_counters.fails++;
  }
  *entry = 0;
}

void learning_credit(int slot, int32_t section, int32_t c1, int32_t c2) {
  if (!valid_slot(slot)) return;
  int32_t *entry;
  riding_line *l = followed_line(slot, section, &entry);
  if (!l) return;
  l->count++;
  if (c1 < l->best1) l->best1 = c1;
  if (c2 < l->best2) l->best2 = c2;
  l->sum1 += c1;
  l->sum2 += c2;
  learning_counters.credits++;
}

int32_t learning_learn_section(int slot, int32_t j, int32_t k0, int32_t k1, int32_t k2) {
  if (!valid_slot(slot) || lines.group_count <= 0) return 0;
  const int32_t g = line_group_of_section(j);
  if (g < 0 || !all_crossed(slot, k0, k2)) return 0;
  const int32_t t0 = crossing_at(slot, k0);
  const int32_t t1 = crossing_at(slot, k1) - t0, t2 = crossing_at(slot, k2) - t0;
  const learn_buffer &b = learn_states[slot].buffers[parity(j)];
  if (b.n == 0 || b.tainted) {
    if (debug_level >= 1) log_printf("auto pilot: %d canceled\n", (int)g);
    learning_counters.canceled++;
    return 0;
  }
  // Only a section ridden about as fast as the best known way through it
  // is worth a line: a crawling lap would fill a slot robots then copy.
  const int32_t best = best_known_time(g);
  if (best < LINE_NO_TIME && (int64_t)t1 * 100 > (int64_t)best * (100 + LEARN_WITHIN_PERCENT)) {
    if (debug_level >= 1) log_printf("auto pilot: %d rejected (too slow)\n", (int)g);
    learning_counters.too_slow++;
    return 0;
  }
  int32_t slot_index = -1;
  for (int32_t i = 0; i < LINE_SLOTS; i++) {
    const riding_line *l = line_slot(g, i);
    if (l->n > 0 && same_points(*l, b)) {
      if (debug_level >= 1) log_printf("auto pilot: %d rejected (duplicate)\n", (int)g);
      learning_counters.duplicates++;
      return 0;
    }
    if (l->n <= 0 && slot_index < 0) slot_index = i;
  }
  // A group at its cap (or full) takes a new line only in place of its weakest.
  if (lines_in_group(g) >= LEARN_GROUP_CAP) slot_index = -1;
  if (slot_index < 0) slot_index = lines_in_group(g) >= LINE_SLOTS ? pick_line_to_evict(g) : pick_line_to_replace(g);
  if (slot_index < 0) return 0;  // no slot may be given up
  riding_line *old = line_slot(g, slot_index);
  if ((int64_t)line_score(old) < (int64_t)t2 * 5 / 4) {
    if (debug_level >= 1) log_printf("auto pilot: %d rejected (too slow)\n", (int)g);
    learning_counters.too_slow++;
    return 0;
  }
  if (old->n > 0) learning_counters.evicted++;
  if (debug_level >= 1) {
    double avg1 = old->count > 0 ? seconds(old->sum1) / old->count : 0;
    double avg2 = old->count > 0 ? seconds(old->sum2) / old->count : 0;
    log_printf("auto pilot: evicting %d (times: %.2f %.2f tested (%d %d): %.2f %.2f repl: %f %f)\n", (int)g,
               seconds(old->t1), seconds(old->t2), (int)old->count,
               (int)old->fails, avg1, avg2, seconds(t1), seconds(t2));
  }
  int32_t id = line_add(g, slot_index, b.points, b.n, t1, t2);
  if (id) learning_counters.learned++;
  return id;
}

void learning_before_crossing(int slot) {
  if (!learning_enabled || !valid_slot(slot) || !race_course.active) return;
  bike *b = bike_slot_bike(slot);
  const bike_timing &t = race_timing.bikes[slot];
  if (!b || !t.present || t.finished) return;
  const bool robot = is_robot(slot);
  const int32_t section = segment_index(t.gates_passed);
  // 1. Recording.
  if (!robot && sim_tick % LEARN_POINT_TICKS == 0) {
    const dReal *p = dBodyGetPosition(b->chassis);
    double v = bike_speed(b);
    if (!wheel_touches(b, 0) && !wheel_touches(b, 1)) v = -v;
    line_point q = {(float)p[0], (float)p[1], (float)p[2], (float)v, (float)bike_lean_angle(b)};
    buffer_append(&learn_states[slot].buffers[parity(section)], q);
  }
  // 2. Going down: stopped, from 2 s after the drop.
  if (b->down_flag == 0 && sim_tick * TICK_LENGTH > race_start_tick * TICK_LENGTH + DOWN_AFTER_DROP &&
      bike_speed(b) < DOWN_SPEED)
    b->down_flag = 1;
  // 3. Counting a fall.
  if (b->down_flag == 1) {
    b->down_flag = 2;
    if (robot) {
      const skill_lines own(slot);
      learning_charge_fail(slot, section);
      const int32_t k = t.gates_passed;
      // Only when gate k - 1 exists and was crossed: a fall before the first gate charges one line.
      if (k >= 1 && has_crossing(slot, k - 1) && sim_tick - crossing_tick(slot, k - 1) < SECOND)
        learning_charge_fail(slot, segment_index(k - 1));
      forget_followed(slot);
    }
  }
}

void learning_after_crossing(int slot, int32_t previous_gates_passed, bool was_down) {
  if (!learning_enabled || !valid_slot(slot) || !race_course.active) return;
  bike *b = bike_slot_bike(slot);
  if (!b) return;
  learn_state &ls = learn_states[slot];
  // 4. A fall in this section taints it, even when the gate is a checkpoint.
  if (was_down) ls.buffers[parity(segment_index(previous_gates_passed))].tainted = true;
  const int32_t u = race_timing.bikes[slot].gates_passed - 1;
  const bool robot = is_robot(slot);
  // 9. (the caller only reports crossings of bikes that were still racing)
  if (robot && race_timing.bikes[slot].finished) slow_down_after_finish(slot);
  if (u < 0 || !sequence_is_line_gate(u)) return;
  // 5.
  const int32_t S = segment_index(u);
  const int32_t k2 = u, k1 = previous_line_gate(k2), k0 = k1 < 0 ? -1 : previous_line_gate(k1);
  if (robot) {
    const skill_lines own(slot);
    robot_arrival(slot, b, S, k0, k1, k2);
    return;
  }
  if (u != previous_gates_passed) {  // a gate was skipped: nothing around it is learned
    buffer_empty(&ls.buffers[0]);
    buffer_empty(&ls.buffers[1]);
    return;
  }
  if (S >= 1 && lines.group_count > 0) learning_learn_section(slot, S - 1, k0, k1, k2);
  buffer_empty(&ls.buffers[parity(S - 1)]);
}

void learning_forget_bike(int slot) {
  if (!valid_slot(slot)) return;
  buffer_empty(&learn_states[slot].buffers[0]);
  buffer_empty(&learn_states[slot].buffers[1]);
}

void learning_reset_all() {
  for (int s = 0; s < 40; s++) learning_forget_bike(s);
}

void learning_free_all() {
  for (learn_state &ls : learn_states)
    for (learn_buffer &b : ls.buffers) {
      free(b.points);
      b = learn_buffer{};
    }
}

