// korvath-race: sets up one race and runs its ticks with no window and no
// sound, as fast as the machine allows, then prints each rider's gates, lap
// times and finishing position, and the simulated and wall-clock seconds.
#include <algorithm>
#include <chrono>
#include <set>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/run_options.h"
#include "game/game_tick.h"
#include "game/rider_actions.h"
#include "track/track_list.h"
#include "config/controls.h"
#include "config/settings.h"
#include "data/safe_write.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/script.h"
#include "platform/video.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "race/series.h"
#include "race/timing.h"
#include "track/timing_gates.h"
#include "race_options.h"
#include "soak_report.h"
#include "bot_client.h"
#include "race_wiring.h"
#include "robot/autopilot.h"
#include "robot/pace.h"
#include "robot/path.h"
#include "robot/traffic.h"
#include "race/line_learning.h"
#include "robot/lines.h"
#include "race/turn_hooks.h"
#include "robot/turn_target.h"
#include "sim/drivetrain.h"
#include "sim/rider.h"
#include "sim/bike.h"
#include "sim/test_rider.h"
#include "sim/world.h"
#include "track/track_load.h"

// The human's drivers, shared with the bot client.
// The script's keys, due by `seconds` into the run, through the bindings,
// and the script pad's axes as a pad a rider would steer with: axis 0 the
// steering (-1 full left .. 1 full right, as the Left and Right keys), axis 1
// the throttle (0..1), axis 2 the front brake and axis 3 the rear (0..1).
void drive_by_script(bike *b, double seconds) {
  kv_time now = time_from_seconds(seconds);
  script_pump(now);
  input_event e;
  const int slot = b->slot;
  while (input_next_event(now, &e)) {
    action_table_key(e.code, e.pressed);
    rider_command_key(slot, e.code, e.pressed);
  }
  float values[ACTION_COUNT] = {};
  action_table_sum(values);
  if (const input_device *pad = device_find(SCRIPT_PAD_NAME)) {
    auto axis = [pad](int n) { return pad->axes[n] / 32767.0f; };
    values[ACTION_STEER] -= axis(0);
    values[ACTION_THROTTLE] += std::fmax(axis(1), 0.0f);
    values[ACTION_FRONT_BRAKE] += std::fmax(axis(2), 0.0f);
    values[ACTION_REAR_BRAKE] += std::fmax(axis(3), 0.0f);
  }
  apply_actions(b, values);
}

// Along the fastest riding line about a second ahead, else towards the next
// gate expected, at the wanted speed (no faster than the line was ridden).
void drive_by_test_rider(int slot, bike *b, double speed) {
  test_rider_goal goal = {speed, bike_heading(b)};
  const dReal *p = dBodyGetPosition(b->front_wheel);
  double target[3];
  if (line_ahead_target(slot, p[0], p[2], target) || next_gate_position(b, target))
    goal.heading = std::atan2(-(target[0] - p[0]), -(target[2] - p[2]));
  // Slow for a sharp turn: a wide exit misses the gate in a hairpin.
  const double off = std::fabs(std::remainder(goal.heading - bike_heading(b), 2 * M_PI));
  goal.speed *= std::fmax(0.4, 1 - off / 1.2);
  if (race_start_tick > sim_tick) goal.speed = 0;  // behind the gate until it drops
  bike_apply_controls(b, test_rider_controls(b, goal));
}

namespace {

bool read_text(const std::string &path, std::string *out) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0 && out->size() < (16u << 20)) out->append(buf, n);
  fclose(f);
  return true;
}

int human_slot() {
  for (int s = 0; s < BIKE_SLOT_COUNT; s++)
    if (bike_slot_bike(s) && bike_slot_kind(s) == BIKE_LOCAL) return s;
  return -1;
}

bool everyone_finished() {
  if (race_timing.standings_count == 0) return false;
  for (int i = 0; i < race_timing.standings_count; i++)
    if (!rider_finished(race_timing.standings[i].slot)) return false;
  return true;
}

// Per rider, until it finishes: collisions (ticks of contact with another bike
// that follow a tick without one) and crashes (the rider coming off).
struct incident_counts {
  int collisions, crashes;
  bool colliding, crashed;
  std::vector<int32_t> crash_ticks;  // tick each crash began
  int32_t place, gates;              // standings place and gates passed at the last look
  int32_t air_ticks;                 // both wheels off the ground, riding (not crashed)
  std::vector<int32_t> air_by_lap;   // the same per lap, lap 1 first
};
incident_counts incidents[BIKE_SLOT_COUNT];
// Race-wide: crashes by the nearest gate, crashes beside a finished rider,
// places gained at gate crossings (lap 1 and later).
struct race_counts {
  std::vector<int> crashes_by_gate;  // per checkpoint
  int crashes_near_finished;
  int passes_first_lap, passes_later;
};
race_counts race_tally;
bool print_crashes;

int nearest_gate(double x, double z) {
  int best = -1;
  double best_d = 1e300;
  for (int g = 0; g < race_course.gate_count; g++) {
    const double d = std::hypot(race_course.gates[g].position[0] - x, race_course.gates[g].position[2] - z);
    if (d < best_d) best_d = d, best = g;
  }
  return best;
}

// A crash within 30 ft of a rider who has finished the race.
bool near_finished_rider(int slot, const double *p) {
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    bike *o = s == slot ? nullptr : bike_slot_bike(s);
    if (!o || !rider_finished(s)) continue;
    const dReal *q = dBodyGetPosition(o->chassis);
    if (std::hypot(q[0] - p[0], q[2] - p[2]) < 30) return true;
  }
  return false;
}
// (group, line id) pairs the robots chose this race.
std::set<std::pair<int32_t, int32_t>> chosen_lines;

void count_incidents() {
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    bike *b = bike_slot_bike(s);
    if (!b || rider_finished(s)) continue;
    incident_counts &c = incidents[s];
    bool colliding = b->last_collision_tick == sim_tick - 1, crashed = b->crash_timer > 0;
    if (colliding && !c.colliding) c.collisions++;
    if (crashed && !c.crashed) {
      c.crashes++;
      c.crash_ticks.push_back(sim_tick);
      const dReal *p = dBodyGetPosition(b->chassis);
      const double at[3] = {p[0], p[1], p[2]};
      const int g = nearest_gate(at[0], at[2]);
      if (g >= 0) {
        if ((int)race_tally.crashes_by_gate.size() < race_course.gate_count)
          race_tally.crashes_by_gate.assign(race_course.gate_count, 0);
        race_tally.crashes_by_gate[g]++;
      }
      if (near_finished_rider(s, at)) race_tally.crashes_near_finished++;
      if (print_crashes) {
        int near = -1;
        double near_d = 1e300;
        for (int o = 0; o < BIKE_SLOT_COUNT; o++) {
          bike *ob = o == s ? nullptr : bike_slot_bike(o);
          if (!ob) continue;
          const dReal *q = dBodyGetPosition(ob->chassis);
          const double d = std::hypot(q[0] - at[0], q[2] - at[2]);
          if (d < near_d) near_d = d, near = o;
        }
        printf("crash t %.2f slot %d at (%.1f, %.1f) speed %.1f lean %.2f, last bike contact %.2f s before, gate %d "
               "gates passed %d, nearest slot %d at %.1f ft (speed %.1f, crash %d)\n",
               sim_tick * TICK_LENGTH, s, at[0], at[2], bike_speed(b), bike_lean_angle(b),
               b->last_collision_tick < 0 ? 99.0 : (sim_tick - b->last_collision_tick) * TICK_LENGTH, g,
               (int)race_timing.bikes[s].gates_passed,
               near, near_d, near >= 0 ? bike_speed(bike_slot_bike(near)) : 0.0,
               near >= 0 ? bike_slot_bike(near)->crash_timer : 0);
      }
    }
    c.colliding = colliding;
    c.crashed = crashed;
    // Airtime counts from the gate drop: the bikes settle onto the pad before it.
    if (sim_tick >= race_start_tick && !crashed && !wheel_touches(b, 0) && !wheel_touches(b, 1)) {
      c.air_ticks++;
      const size_t lap = (size_t)laps_completed(s);
      if (c.air_by_lap.size() <= lap) c.air_by_lap.resize(lap + 1, 0);
      c.air_by_lap[lap]++;
    }
    // Places gained when crossing a gate: a pass shows at the next gate.
    const int32_t gates = race_timing.bikes[s].gates_passed, place = standings_index(s);
    if (gates != c.gates && c.gates > 0 && place < c.place) {
      if (gates <= race_course.first_count)
        race_tally.passes_first_lap += c.place - place;
      else
        race_tally.passes_later += c.place - place;
    }
    if (gates != c.gates || c.gates == 0) c.place = place;
    c.gates = gates;
  }
}

void note_chosen_lines() {
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    if (!bike_slot_bike(s) || bike_slot_kind(s) != BIKE_ROBOT) continue;
    const robot_state &r = robot_states[s];
    int32_t section = r.next_section - 1, id = section >= 0 ? r.followed[section & 3] : 0;
    if (id) chosen_lines.insert({line_group_of_section(section), id});
  }
}

// A completed lap from lap 2 on with every gate crossed and no crash in it.
bool clean_lap(int s, int32_t lap, float *seconds) {
  const int32_t f = race_course.first_count, n = race_course.normal_count;
  const int32_t first = f + n * (lap - 2), last = f + n * (lap - 1) - 1;
  for (int32_t k = first - 1; k <= last; k++)
    if (!has_crossing(s, k)) return false;
  const int32_t from = crossing_tick(s, first - 1), to = crossing_tick(s, last);
  for (int32_t t : incidents[s].crash_ticks)
    if (t >= from && t <= to) return false;
  *seconds = lap_time(s, lap);
  return *seconds > 0;
}

// One line per race: how the field rode and what the lines learned.
void print_learning_summary(int race) {
  std::vector<float> laps;
  int rider_laps = 0, crashes = 0;
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    if (!bike_slot_bike(s)) continue;
    int32_t done = laps_completed(s);
    rider_laps += done;
    crashes += incidents[s].crashes;
    for (int32_t lap = 2; lap <= done; lap++)
      if (float t; clean_lap(s, lap, &t)) laps.push_back(t);
  }
  std::sort(laps.begin(), laps.end());
  double median = laps.empty() ? 0 : laps.size() % 2 ? laps[laps.size() / 2]
                                                       : 0.5 * (laps[laps.size() / 2 - 1] + laps[laps.size() / 2]);
  int rule0 = 0, groups_chosen = 0;
  for (int32_t g = 0; g < lines.group_count; g++) {
    if (recommended_line(0, g) != 0) rule0++;
    auto it = chosen_lines.lower_bound({g, INT32_MIN});
    if (it != chosen_lines.end() && it->first == g) groups_chosen++;
  }
  const learn_counters &c = learning_counters;
  printf("race %d: median clean lap %.3f s (%d laps), crashes per rider-lap %.3f, learned %d, canceled %d, rejected %d "
         "(%d duplicate, %d too slow), evicted %d, credits %d, fails %d, rule-0 groups %d/%d, distinct lines per "
         "group %.2f\n",
         race, median, (int)laps.size(), rider_laps ? (double)crashes / rider_laps : 0.0, c.learned, c.canceled,
         c.duplicates + c.too_slow, c.duplicates, c.too_slow, c.evicted, c.credits, c.fails, rule0,
         (int)lines.group_count, groups_chosen ? (double)chosen_lines.size() / groups_chosen : 0.0);
}

// One line of a slot's state, for following a rider through a race.
void trace_slot(int s) {
  bike *b = bike_slot_bike(s);
  if (!b) return;
  const dReal *p = dBodyGetPosition(b->chassis), *v = dBodyGetLinearVel(b->chassis);
  printf("t %7.2f slot %d at (%.1f, %.1f, %.1f) speed %.1f lean %.2f wheels %d%d gates %d crash %d", sim_tick * TICK_LENGTH,
         s, p[0], p[1], p[2], std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), bike_lean_angle(b),
         wheel_touches(b, 0), wheel_touches(b, 1), (int)race_timing.bikes[s].gates_passed, b->crash_timer);
  const robot_state &r = robot_states[s];
  if (bike_slot_kind(s) == BIKE_ROBOT && r.path_index < r.path_count) {
    const line_point &q = r.path[r.path_index];
    printf(" mode %d point %d/%d (%.1f, %.1f) v %.1f", (int)r.mode, (int)r.path_index, (int)r.path_count, q.x, q.z, q.speed);
    // The robot's own last plan: planning afresh here would read the bikes
    // into the tick's shared snapshot at another moment than the robots do,
    // and a traced race would ride differently from an untraced one.
    const traffic_view &tv = r.plan;
    printf(" offset %.1f goal %.1f limit %.1f behind %d", r.lateral, tv.offset_goal,
           tv.speed_limit > 1e6 ? -1.0 : tv.speed_limit, tv.blocker);
  } else if (double aim[3]; bike_slot_kind(s) != BIKE_ROBOT && line_ahead_target(s, p[0], p[2], aim)) {
    printf(" line aim (%.1f, %.1f)", aim[0], aim[2]);
  }
  printf(" thr %.2f steer %.2f\n", b->controls.throttle, b->controls.steer);
}

double median_of(std::vector<float> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// The race in figures: crashes by course feature (the nearest gate), passes,
// clean laps by bike, first and later laps against the fastest.
void print_race_report() {
  std::string by_gate;
  for (size_t g = 0; g < race_tally.crashes_by_gate.size(); g++)
    if (race_tally.crashes_by_gate[g]) by_gate += " gate " + std::to_string(g) + ": " + std::to_string(race_tally.crashes_by_gate[g]);
  int crashes = 0, riders = 0, finished = 0;
  std::vector<float> first_laps, later_laps, clean;
  std::vector<std::pair<std::string, float>> by_bike;
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    bike *b = bike_slot_bike(s);
    if (!b) continue;
    riders++;
    crashes += incidents[s].crashes;
    if (rider_finished(s)) finished++;
    if (laps_completed(s) >= 1) first_laps.push_back(lap_time(s, 1));
    for (int32_t lap = 2; lap <= laps_completed(s); lap++) {
      later_laps.push_back(lap_time(s, lap));
      if (float t; clean_lap(s, lap, &t)) clean.push_back(t), by_bike.push_back({b->spec.name, t});
    }
  }
  printf("crashes %d (%.2f per rider), finished %d of %d, crashes near finished riders %d\n", crashes,
         riders ? (double)crashes / riders : 0.0, finished, riders, race_tally.crashes_near_finished);
  printf("crashes by gate:%s\n", by_gate.empty() ? " none" : by_gate.c_str());
  printf("passes: lap 1 %d, later %d\n", race_tally.passes_first_lap, race_tally.passes_later);
  if (!first_laps.empty()) {
    const float fastest = *std::min_element(first_laps.begin(), first_laps.end());
    printf("first laps: fastest %.2f s, median %.2f s (%.3f of the fastest)\n", fastest, median_of(first_laps),
           median_of(first_laps) / fastest);
  }
  if (!later_laps.empty() && !clean.empty()) {
    const float fastest = *std::min_element(clean.begin(), clean.end());
    printf("laps from lap 2: median %.2f s, fastest clean %.2f s (%.3f of it)\n", median_of(later_laps), fastest,
           median_of(later_laps) / fastest);
  }
  // Clean laps by bike model and by engine (two-strokes against four-strokes).
  std::set<std::string> names;
  for (auto &e : by_bike) names.insert(e.first);
  float lo = 1e30f, hi = 0;
  std::string line;
  for (const std::string &n : names) {
    std::vector<float> t;
    for (auto &e : by_bike)
      if (e.first == n) t.push_back(e.second);
    const float m = (float)median_of(t);
    lo = std::min(lo, m), hi = std::max(hi, m);
    char buf[160];
    snprintf(buf, sizeof buf, " %s %.2f (%d)", n.c_str(), m, (int)t.size());
    line += buf;
  }
  if (!names.empty()) printf("clean laps by bike:%s; spread %.1f %%\n", line.c_str(), 100.0 * (hi / lo - 1));
  std::vector<float> two, four;
  for (auto &e : by_bike) (e.first.find("125") != std::string::npos ? two : four).push_back(e.second);
  if (!two.empty() && !four.empty())
    printf("clean laps by engine: two-stroke %.2f s (%d), four-stroke %.2f s (%d), differ %.1f %%\n", median_of(two),
           (int)two.size(), median_of(four), (int)four.size(),
           100.0 * (std::max(median_of(two), median_of(four)) / std::min(median_of(two), median_of(four)) - 1));
}

const char *kind_name(int kind) { return kind == BIKE_LOCAL ? "human" : kind == BIKE_ROBOT ? "robot" : "replayed"; }

void print_results() {
  printf("track %s, %d gates per lap, race laps %d\n", track_state.folder, (int)race_course.normal_count,
         (int)race_timing.race_laps);
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    bike *b = bike_slot_bike(s);
    if (!b) continue;
    int place = standings_index(s);
    const dReal *p = dBodyGetPosition(b->chassis);
    printf("slot %d %s #%s %s: gates %d, laps %d, position %d%s, at (%.2f, %.2f), collisions %d, crashes %d, air %.1f s",
           s, kind_name(bike_slot_kind(s)), b->rider_number, b->spec.name, (int)race_timing.bikes[s].gates_passed,
           (int)laps_completed(s), place < race_timing.standings_count ? place + 1 : 0,
           rider_finished(s) ? ", finished" : "", p[0], p[2], incidents[s].collisions, incidents[s].crashes,
           incidents[s].air_ticks * TICK_LENGTH);
    if (bike_slot_kind(s) == BIKE_ROBOT) {
      printf(", pace %.3f (bike %.3f)", robot_pace(b, robot_states[s].personality),
             bike_pace(bike_power_to_mass(b->spec, b->total_mass)));
      if (robot_states[s].skill >= 0) printf(", %s lines", lines_file_name(robot_states[s].skill) + 6);
    }
    printf("\n");
    for (int lap = 1; lap <= laps_completed(s); lap++) printf("  lap %d %.3f s\n", lap, lap_time(s, lap));
    // Airtime per completed lap and its share of the lap; "c" marks a clean lap.
    const std::vector<int32_t> &air = incidents[s].air_by_lap;
    if (laps_completed(s) > 0) {
      printf("  air by lap:");
      for (int lap = 1; lap <= laps_completed(s); lap++) {
        const double t = lap_time(s, lap), a = (size_t)lap - 1 < air.size() ? air[lap - 1] * TICK_LENGTH : 0.0;
        float clean_t;
        printf(" %.1f s (%.1f %%)%s", a, t > 0 ? 100 * a / t : 0.0, lap >= 2 && clean_lap(s, lap, &clean_t) ? " c" : "");
      }
      printf("\n");
    }
  }
}

// The game tick's CPU time per tick and each phase's share of it.
void print_phase_shares() {
  const tick_profile &p = game_tick_profile;
  double total = 0;
  for (double t : p.seconds) total += t;
  if (p.ticks <= 0 || !(total > 0)) return;
  printf("game tick CPU %.3f ms per tick\n", 1e3 * total / (double)p.ticks);
  for (int k = 0; k < PHASE_COUNT; k++)
    printf("  %-16s %5.1f %%  %.3f ms\n", tick_phase_name(k), 100 * p.seconds[k] / total,
           1e3 * p.seconds[k] / (double)p.ticks);
}

void print_series_list() {
  for (int32_t i = 0; i < series_table.count; i++) {
    const series &x = series_table.items[i];
    static const char *const skills[] = {"Novice", "Amateur", "Expert"};
    printf("%s \"%s\" skill %s, %d opponents, %d events, %d completed\n", x.data_name, x.title,
           skills[x.skill < 0 || x.skill > 2 ? 2 : x.skill], (int)x.opponents, (int)x.event_count, (int)x.completed);
  }
}

void print_series_standings(const series &x) {
  series_screen screen;
  for (int32_t page = 0;; page++) {
    series_standings_screen(x, page, &screen);
    printf("%s\n%4s %6s", screen.title, "No.", "Total");
    for (int32_t c = 0; c < screen.page_rounds; c++) printf(" | %-16s", screen.headers[c]);
    printf("\n");
    for (int32_t r = 0; r < screen.rows; r++) {
      const series_screen_row &row = screen.row[r];
      printf("%4s %6s", row.number, row.total);
      for (int32_t c = 0; c < screen.page_rounds; c++) printf(" | %-16s", row.cells[c]);
      printf("%s\n", row.player ? "  (you)" : "");
    }
    if ((page + 1) * SERIES_ROUNDS_PER_PAGE >= screen.round_count) break;
  }
}

// Runs the set-up race to its end or the tick limit; prints the results.
void run_race(const race_tool_options &o) {
  for (incident_counts &c : incidents) c = {};
  race_tally = {};
  print_crashes = o.print_crashes;
  chosen_lines.clear();
  learning_counters_reset();
  printf("gate drop at %.3f s\n", race_start_tick * TICK_LENGTH);
  game_tick_profile = {};
  game_tick_profile.enabled = o.debug != 0;
  const double cpu_start = thread_cpu_seconds();
  auto wall_start = std::chrono::steady_clock::now();
  int64_t ticks = 0;
  for (; ticks < o.tick_limit && !everyone_finished() && !quit_requested(); ticks++) {
    int h = human_slot();
    if (bike *b = bike_slot_bike(h)) {
      if (o.human == HUMAN_SCRIPT) drive_by_script(b, ticks * TICK_LENGTH);
      if (o.human == HUMAN_TEST_RIDER) drive_by_test_rider(h, b, o.rider_speed);
    }
    game_tick();
    count_incidents();
    if (o.soak) soak_report_tick();
    if (o.learn || o.races > 1) note_chosen_lines();
    if (o.trace_slot >= 0 && sim_tick % o.trace_ticks == 0) trace_slot(o.trace_slot);
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  double cpu = thread_cpu_seconds() - cpu_start;
  double simulated = ticks * TICK_LENGTH;
  print_results();
  print_race_report();
  printf("simulated %.3f s, wall clock %.3f s, ratio %.1f\n", simulated, wall, wall > 0 ? simulated / wall : 0.0);
  printf("CPU %.3f s, simulated / CPU %.2f\n", cpu, cpu > 0 ? simulated / cpu : 0.0);
  if (game_tick_profile.enabled) print_phase_shares();
}

// Shuts the session down (which saves the lines and ends the demo) and says
// which saves failed: a failed save is a failed run (status 3).
int finish(int status) {
  session_shutdown();
  controls_release();
  script_stop();
  name_list_free(&track_list);
  for (int i = 0; data_save_failure(i); i++) fprintf(stderr, "korvath-race: %s\n", data_save_failure(i));
  if (data_save_failure_count() > 0 && status == 0) status = 3;
  return status;
}

// --list-series, --reset-series and --series: 0, or 1 for an unknown or
// complete series.
int run_series(const race_tool_options &o) {
  if (o.list_series) {
    print_series_list();
    return 0;
  }
  int32_t i = series_find(o.series.c_str());
  if (i < 0) {
    fprintf(stderr, "korvath-race: no series '%s'\n", o.series.c_str());
    return 1;
  }
  if (o.reset_series) {
    series_reset(i);
    print_series_list();
    return 0;
  }
  for (int e = 0; e < o.events; e++) {
    const series &x = series_table.items[i];
    if (x.completed >= x.event_count) {
      fprintf(stderr, "korvath-race: series '%s' is complete\n", o.series.c_str());
      return 1;
    }
    printf("event %d: %s\n", (int)x.completed + 1, x.events[x.completed].name);
    if (!series_start_event(i, o.practice_event)) {
      fprintf(stderr, "korvath-race: can't set up the event\n");
      return 1;
    }
    run_race(o);
    series_record();  // the live standings when the race didn't end
    print_series_standings(series_table.items[i]);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  wire_race_tool();
  race_tool_options o;
  int status = race_options_parse(argc, argv, &o);
  if (status) return status == 1 ? 0 : 2;
  const bool series_mode = o.list_series || !o.series.empty();
  int32_t lineup[LINEUP_GATES];
  if (!race_options_lineup(o, lineup) && !series_mode && !o.list_tracks && o.connect.empty()) {
    fprintf(stderr, "korvath-race: nobody in the lineup (use --robots, --lineup, --script or --test-rider)\n");
    return 2;
  }
  setenv("KV_HOME", KV_DEFAULT_GAME_DIR, 0);
  debug_level = o.debug;

  action_table_reset();
  run_options_defaults(&run_opts);
  // As the game, robots learn for the run; only --learn saves (benchmark runs
  // leave the lines files alone), and --no-learning keeps the store as loaded.
  run_opts.learn_lines = o.learn && !o.no_learning;
  learning_enabled = !o.no_learning;
  settings_defaults();
  controls_resolve();
  if (o.human == HUMAN_SCRIPT) {
    std::string text;
    if (!read_text(o.script, &text)) {
      fprintf(stderr, "korvath-race: can't read script '%s'\n", o.script.c_str());
      return 2;
    }
    if (!script_load_text(text.c_str(), time_from_seconds(0))) return 2;
  }

  if (o.list_tracks) {
    if (!track_list_build()) {
      fprintf(stderr, "korvath-race: no tracks found\n");
      return finish(1);
    }
    for (int i = 0; i < track_list.count; i++) printf("%s \"%s\"\n", track_list.names[i], track_list.display[i]);
    return finish(0);
  }
  if (!o.connect.empty()) return finish(bot_client_run(o));
  session_world_create();
  session_clear_slots();
  if (o.has_seed) sim_tick = (int32_t)o.seed;  // the set-up seeds its generator with the tick count
  if (series_mode) {
    track_list_build();
    series_list_build(0);
    return finish(run_series(o));
  }
  race_setup_args a = {lineup, false, o.record, (int32_t)(o.minutes * 60 / TICK_LENGTH), o.laps, o.skill,
                       o.track.c_str(), nullptr, false, 0};
  for (int race = 1; race <= o.races; race++) {
    // Each set-up saves and reloads the lines and seeds itself with the ticks so far.
    if (!race_setup(a)) {
      fprintf(stderr, "korvath-race: can't set up a race on '%s'\n", o.track.c_str());
      return finish(1);
    }
    run_race(o);
    if (o.learn || o.races > 1) print_learning_summary(race);
  }
  return finish(0);
}
