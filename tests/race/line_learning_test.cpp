// Line learning over a small course driven by hand: crossings are recorded
// directly and the learning runs around them as in the game tick.
#include "race/line_learning.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "../sim/world_fixture.h"
#include "game/game_tick.h"
#include "race/timing.h"
#include "track/timing_gates.h"
#include "robot/autopilot.h"
#include "robot/path.h"
#include "robot/robot_hooks.h"
#include "robot/roster.h"
#include "sim/bike.h"
#include "support/timing_reset.h"

namespace {

// First lap: line gate 0. Each later lap: line gate, checkpoint, line gate,
// line gate. Gate indices 0, 1, 3, 4, 5, 7 ... are line gates; 2, 6 ... are not.
void small_course() {
  timing_gates_reset();
  for (int g = 0; g < 5; g++) {
    timing_gate &c = race_course.gates[race_course.gate_count++];
    c.position[0] = 1000.0f + 100 * g;
    c.direction[0] = 1;
    c.radius = 2;
  }
  race_course.sequence[race_course.first_count++] = 0;
  const int32_t normal[] = {1, 2 + GATE_NO_SEGMENT, 3, 4};
  for (int32_t e : normal) race_course.sequence[race_course.first_count + race_course.normal_count++] = e;
  race_course.first_segments = 1;
  race_course.normal_segments = 3;
  race_course.active = true;
}

struct learning : world_test {
  bike *b = nullptr;
  void SetUp() override {
    world_test::SetUp();
    small_course();
    lines_prepare_counts(1, 3);
    timing_reset_all();
    b = make();
    timing_set_present(0, true);
    race_start_tick = 1 << 20;  // no stop test unless a case asks for it
    sim_tick = 0;
    learning_enabled = true;
    learning_counters_reset();
    learning_reset_all();
  }
  void TearDown() override {
    learning_free_all();
    autopilot_clear_all();
    lines_clear();
    timing_reset_all();
    timing_gates_reset();
    race_start_tick = 0;
    world_test::TearDown();
  }
  // The learning steps of every tick up to `to` (exclusive).
  void ride(int32_t to) {
    for (; sim_tick < to; sim_tick++) learning_before_crossing(0);
  }
  // Rides to `tick` and crosses gate k there.
  void cross(int32_t k, int32_t tick) {
    ride(tick);
    learning_before_crossing(0);
    const int32_t before = race_timing.bikes[0].gates_passed;
    const bool was_down = b->down_flag != 0;
    timing_set_crossing(0, k, tick);
    b->down_flag = 0;
    learning_after_crossing(0, before, was_down);
    sim_tick++;
  }
  void make_robot() {
    bike_slot_set(0, b, BIKE_ROBOT);
    autopilot_reset(0, PERSONALITY_VASK);
  }
  // A robot path through the chassis (offset sideways by `off` feet) at
  // `speed`; with `length` 0 its two points coincide (a padded short line).
  void robot_path(double off, float speed, float length = 10) {
    const dReal *p = dBodyGetPosition(b->chassis);
    line_point pts[2] = {{(float)(p[0] + off), 0, (float)p[2] + length, speed, 0},
                         {(float)(p[0] + off), 0, (float)p[2] - length, speed, 0}};
    robot_path_append(&robot_states[0], pts, 2);
  }
  int32_t add_line(int32_t section, int32_t t2) {
    line_point pts[3] = {{0, 0, 0, 30, 0}, {0, 0, -5, 30, 0}, {0, 0, -10, 30, 0}};
    int32_t g = line_group_of_section(section);
    for (int32_t i = 0; i < LINE_SLOTS; i++)
      if (line_slot(g, i)->n == 0) return line_add(g, i, pts, 3, t2 / 2, t2);
    return 0;
  }
  riding_line *line_by_id(int32_t section, int32_t id) {
    int32_t g = line_group_of_section(section);
    for (int32_t i = 0; i < LINE_SLOTS; i++)
      if (line_slot(g, i)->line_id == id) return line_slot(g, i);
    return nullptr;
  }
};

}  // namespace

TEST_F(learning, riders_sections_learned_canceled_or_skipped) {
  struct {
    const char *what;
    int32_t drop;        // race_start_tick
    int down_before;     // gate index before whose crossing the rider is down, -1 none
    int skip;            // gate index never crossed, -1 none
    int learned, canceled;
  } cases[] = {
      {"clean", 1 << 20, -1, -1, 3, 0},
      {"stopped below 5 ft/s", 0, -1, -1, 0, 3},
      {"fall before a checkpoint", 1 << 20, 2, -1, 2, 1},
      {"skipped gate", 1 << 20, -1, 2, 1, 0},
  };
  for (const auto &c : cases) {
    TearDown();
    SetUp();
    race_start_tick = c.drop;
    for (int32_t k = 0; k <= 4; k++) {
      if (k == c.skip) continue;
      if (k == c.down_before) b->down_flag = 1;
      cross(k, 640 * (k + 1));
    }
    EXPECT_EQ(learning_counters.learned, c.learned) << c.what;
    EXPECT_EQ(learning_counters.canceled, c.canceled) << c.what;
    if (c.learned == 3) {
      // Section 0 at line gate 1, timed from tick 0 (the wait for the drop included).
      const riding_line *l = line_slot(0, 0);
      EXPECT_EQ(l->t1, 640);
      EXPECT_EQ(l->t2, 1280);
      EXPECT_EQ(l->n, 21);  // ticks 0, 32, ... 640
      EXPECT_EQ(l->count, 0);
      // Section 1 (gates 1 to 3, the checkpoint inside) at line gate 4.
      const riding_line *m = line_slot(1, 0);
      EXPECT_EQ(m->t1, 3 * 640 - 640 - 640);
      EXPECT_EQ(m->t2, 640 * 4 - 640);
    }
  }
}

TEST_F(learning, the_same_run_twice_is_a_duplicate) {
  for (int run = 0; run < 2; run++) {
    timing_bike_clear(0);
    learning_forget_bike(0);
    sim_tick = 0;
    for (int32_t k = 0; k <= 1; k++) cross(k, 640 * (k + 1));
  }
  EXPECT_EQ(learning_counters.learned, 1);
  EXPECT_EQ(learning_counters.duplicates, 1);
}

TEST_F(learning, a_full_group_gives_way_only_to_a_line_125_percent_faster) {
  // Every slot holds a line of two-section time t (score t * 5 / 4); the new
  // line's two-section time is 1280 ticks (10 s).
  for (int32_t t2 : {1280, 1279}) {
    TearDown();
    SetUp();
    for (int32_t i = 0; i < LINE_SLOTS; i++) ASSERT_NE(add_line(0, t2), 0);
    for (int32_t k = 0; k <= 1; k++) cross(k, 640 * (k + 1));
    EXPECT_EQ(learning_counters.learned, t2 == 1280 ? 1 : 0) << t2;
    EXPECT_EQ(learning_counters.too_slow, t2 == 1280 ? 0 : 1) << t2;
    EXPECT_EQ(learning_counters.evicted, t2 == 1280 ? 1 : 0) << t2;
  }
}

TEST_F(learning, robots_report_credits_and_fails) {
  struct {
    const char *what;
    double off;       // ft beside the path at the line gate
    float length;     // of the path segment around the robot
    bool followed;    // the robot follows lines in sections 1 and 2
    int credits, fails;
  } cases[] = {{"on the line", 0, 10, true, 1, 0},
               {"5 ft off", 5, 10, true, 0, 1},
               {"nothing followed", 5, 10, false, 0, 0},
               {"on coincident path points", 3, 0, true, 1, 0},
               {"5 ft from coincident path points", 5, 0, true, 0, 1}};
  for (const auto &c : cases) {
    TearDown();
    SetUp();
    make_robot();
    robot_path(c.off, 0, c.length);
    int32_t id1 = add_line(1, 900), id2 = add_line(2, 900);
    for (int32_t k = 0; k <= 2; k++) cross(k, 100 * (k + 1));
    learning_counters_reset();
    if (c.followed) robot_states[0].followed[1] = id1, robot_states[0].followed[2] = id2;
    cross(3, 400);  // line gate 2
    EXPECT_EQ(learning_counters.credits, c.credits) << c.what;
    EXPECT_EQ(learning_counters.fails, c.fails) << c.what;
    if (c.credits) {
      const riding_line *l = line_by_id(1, id1);
      EXPECT_EQ(l->count, 1);
      EXPECT_EQ(l->best1, 100);  // gate 0 to gate 1
      EXPECT_EQ(l->best2, 300);  // gate 0 to gate 3
      EXPECT_EQ(l->sum2, 300);
    }
    if (c.fails) {
      EXPECT_EQ(line_by_id(2, id2)->fails, 1) << "the section just ridden";
    }
  }
}

TEST_F(learning, robot_falls_charge_the_sections_around_them) {
  // Before the first gate: only section 0 (no crossing k - 1 to read).
  make_robot();
  int32_t id0 = add_line(0, 900);
  robot_states[0].followed[0] = id0;
  b->down_flag = 1;
  sim_tick = 50;
  learning_before_crossing(0);
  EXPECT_EQ(line_by_id(0, id0)->fails, 1);
  EXPECT_EQ(b->down_flag, 2);

  // Within 1 s after line gate 1: the section it ended and the one begun.
  TearDown();
  SetUp();
  make_robot();
  int32_t id1 = add_line(1, 900), id2 = add_line(2, 900);
  cross(0, 100);
  cross(1, 200);
  robot_states[0].followed[1] = id1;
  robot_states[0].followed[2] = id2;
  b->down_flag = 1;
  sim_tick = 300;
  learning_before_crossing(0);
  EXPECT_EQ(line_by_id(1, id1)->fails, 1);
  EXPECT_EQ(line_by_id(2, id2)->fails, 1);
  for (int32_t id : robot_states[0].followed) EXPECT_EQ(id, 0);
}

TEST_F(learning, a_jump_in_time_empties_the_buffers) {
  ride(200);
  ASSERT_GT(learn_states[0].buffers[0].n, 0);
  timing_rewind(0, 0);
  EXPECT_EQ(learn_states[0].buffers[0].n, 0);
  EXPECT_EQ(learn_states[0].buffers[1].n, 0);
}

TEST_F(learning, a_finishing_robot_slows_toward_a_quarter_of_its_path_speeds) {
  make_robot();
  const dReal *p = dBodyGetPosition(b->chassis);
  std::vector<line_point> pts;
  for (int i = 0; i < 5; i++) pts.push_back({(float)p[0], 0, (float)p[2] + 10 - 10 * i, 40, 0});
  robot_path_append(&robot_states[0], pts.data(), 5);
  race_timing.bikes[0].finished = true;  // this crossing completes its race
  timing_set_crossing(0, 0, 100);
  learning_after_crossing(0, 0, false);
  const float expected[] = {40, 40, 32.5f, 25, 17.5f};  // from the nearest point (1) to the end
  for (int i = 0; i < 5; i++) EXPECT_FLOAT_EQ(robot_states[0].path[i].speed, expected[i]) << i;
}

TEST_F(learning, only_sections_near_the_best_known_time_are_learned_up_to_the_cap) {
  // Section 0 ends at gate 0 (tick t1); the group's best known time is 640
  // ticks: a recorded t1 of 700 elsewhere and a robot best of 640.
  struct {
    const char *what;
    int held;        // lines already in group 0
    int32_t t1;      // the new section's time
    int learned, too_slow, evicted, after;  // counters, then lines in group 0
  } cases[] = {
      {"empty group takes even a crawl", 0, 6400, 1, 0, 0, 1},
      {"within 10 % of the best", 1, 704, 1, 0, 0, 2},
      {"just over 10 %", 1, 705, 0, 1, 0, 1},
      {"a crawl never fills a free slot", 1, 1900, 0, 1, 0, 1},
      {"below the cap a free slot", LEARN_GROUP_CAP - 1, 640, 1, 0, 0, LEARN_GROUP_CAP},
      {"at the cap it replaces the weakest", LEARN_GROUP_CAP, 640, 1, 0, 1, LEARN_GROUP_CAP},
  };
  for (const auto &c : cases) {
    TearDown();
    SetUp();
    for (int i = 0; i < c.held; i++) {
      const int32_t id = add_line(0, 2000);  // t1 1000: recorded slower than the robots ride it
      riding_line *l = line_by_id(0, id);
      l->count = 1, l->best1 = i == 0 ? 640 : 900, l->sum1 = 900, l->sum2 = 2000;
    }
    cross(0, c.t1);
    cross(1, c.t1 + 640);
    EXPECT_EQ(learning_counters.learned, c.learned) << c.what;
    EXPECT_EQ(learning_counters.too_slow, c.too_slow) << c.what;
    EXPECT_EQ(learning_counters.evicted, c.evicted) << c.what;
    EXPECT_EQ(lines_in_group(0), c.after) << c.what;
  }
}

TEST_F(learning, robots_never_record_and_a_fast_riders_section_is_learned) {
  // Two races on one store: a robot rides section 0 fast and leaves no
  // line; a rider without a robot personality then rides it as fast and
  // its line is kept.
  add_line(0, 1280);
  make_robot();
  cross(0, 600);
  cross(1, 1200);
  EXPECT_EQ(learning_counters.learned, 0);
  EXPECT_EQ(lines_in_group(0), 1);

  bike_slot_set(0, b, BIKE_LOCAL);
  autopilot_reset(0, 0);
  timing_bike_clear(0);
  learning_forget_bike(0);
  sim_tick = 0;
  cross(0, 600);
  cross(1, 1200);
  EXPECT_EQ(learning_counters.learned, 1);
  EXPECT_EQ(lines_in_group(0), 2);
}

TEST_F(learning, a_fast_robot_run_sets_the_bar_for_riders_sections) {
  // Section 0 holds one recorded line of t1 1000 ticks. A robot that rides
  // it in 640 ticks makes 640 the best known time: a rider's section within
  // 10 % of 1000 but not of 640 is then too slow, one within 10 % of 640 is
  // learned. Without the robot run the recorded 1000 is the bar.
  struct {
    const char *what;
    bool robot_run;
    int32_t t1;  // the rider's section time
    int learned, too_slow;
  } cases[] = {
      {"the recorded time is the bar", false, 1050, 1, 0},
      {"the robot's time is the bar: too slow", true, 1050, 0, 1},
      {"the robot's time is the bar: 10 % over it", true, 704, 1, 0},
      {"the robot's time is the bar: just over", true, 705, 0, 1},
  };
  for (const auto &c : cases) {
    TearDown();
    SetUp();
    const int32_t id = add_line(0, 2000);
    if (c.robot_run) {
      make_robot();
      robot_path(0, 0);
      robot_states[0].followed[0] = id;
      cross(0, 640);
      cross(1, 1280);
      ASSERT_EQ(line_by_id(0, id)->best1, 640) << c.what;
      EXPECT_EQ(best_known_time(0), 640) << c.what;
      EXPECT_EQ(learning_counters.learned, 0) << c.what;  // a robot records nothing
      bike_slot_set(0, b, BIKE_LOCAL);
      autopilot_reset(0, 0);
      timing_bike_clear(0);
      learning_forget_bike(0);
      learning_counters_reset();
      sim_tick = 0;
    }
    cross(0, c.t1);
    cross(1, c.t1 + 640);
    EXPECT_EQ(learning_counters.learned, c.learned) << c.what;
    EXPECT_EQ(learning_counters.too_slow, c.too_slow) << c.what;
  }
}
