// Robots in traffic on a flat test course: placing bikes on a path, a robot
// behind a slower one, two side by side into a bend, a bike lying on the
// line, an expert running wide while passing; the pace from bike and rider;
// a short full race that stays clean and reruns identically.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../sim/world_fixture.h"
#include "robot/autopilot.h"
#include "robot/pace.h"
#include "robot/roster.h"
#include "robot/traffic.h"
#include "sim/bike.h"
#include "sim/contact.h"
#include "sim/crash.h"
#include "sim/rider.h"
#include "sim/step.h"
#include "support/race_runner.h"
#include "support/test_env.h"
#include "track/heightfield.h"
#include "track/shape.h"
#include "track/statues.h"
#include "track/terrain_files.h"
#include "track/timing_gates.h"

namespace {

constexpr float MIDDLE = 1024;

// Points every 0.25 s along a path given by a function of arc length.
template <typename F>
std::vector<line_point> sample(F at, float speed, int n, float s0 = 0) {
  std::vector<line_point> p;
  for (int i = 0; i < n; i++) {
    double x, z;
    at(s0 + i * speed * 0.25, &x, &z);
    p.push_back({(float)x, 0.5f, (float)z, speed, 0});
  }
  return p;
}

struct pack : world_test {
  void SetUp() override {
    world_test::SetUp();
    ASSERT_TRUE(heightfield_create(9, 4, 0));
    lines_prepare_counts(1, 1);
    robot_random_seed(1);
    race_start_tick = -10 * 128;  // the start lies in the past
    sim_tick = 0;
  }
  void TearDown() override {
    autopilot_clear_all();
    lines_clear();
    heightfield_release();
    world_test::TearDown();
  }
  bike *place(int slot, float x, float z, int kind) {
    bike *b = make("crf250(2009)", slot);
    bike_slot_set(slot, b, kind);
    bike_set_option(b, OPTION_AUTO_DAB, true);
    bike_translate(b, x, 0.15, z);
    autopilot_reset(slot, kind == BIKE_ROBOT ? PERSONALITY_VASK : 0);
    return b;
  }
  // The line in both groups (the start's and the lap's).
  template <typename F>
  void add_line(int slot, F at, float speed) {
    std::vector<line_point> a = sample(at, speed, 12), c = sample(at, speed, 400, 12 * speed * 0.25f);
    line_add(0, slot, a.data(), (int)a.size(), 1000, 2000);
    line_add(1, slot, c.data(), (int)c.size(), 1000, 2000);
  }
  void tick() {
    for (int s = 0; s < BIKE_SLOT_COUNT; s++)
      if (bike *b = bike_slot_bike(s)) bike_ground_contacts(b);
    sim_world_step();
    for (int s = 0; s < BIKE_SLOT_COUNT; s++)
      if (bike *b = bike_slot_bike(s)) {
        if (bike_slot_kind(s) == BIKE_ROBOT) autopilot_step(s);
        bike_step(b, true);
      }
    sim_tick++;
  }
  // The test bikes carry no collision shapes: two bikes "touch" when their
  // chassis come within a bike's length along and its width across.
  static bool touching(const bike *a, const bike *b) {
    const dReal *p = dBodyGetPosition(a->chassis), *q = dBodyGetPosition(b->chassis);
    const dReal *v = dBodyGetLinearVel(a->chassis);
    double len = std::hypot(v[0], v[2]), fx = len > 1 ? v[0] / len : 0, fz = len > 1 ? v[2] / len : -1;
    double dx = q[0] - p[0], dz = q[2] - p[2];
    return std::fabs(dx * fx + dz * fz) < 6.5 && std::fabs(dx * -fz + dz * fx) < 2.5;
  }
  // Paces the two robots (slots 0 and 1) to these effective shares of their
  // line whatever the riders' form in the first section.
  // A robot at the middle heading north and another bike `right` ft to its
  // side and `ahead` ft in front, moving north at `speed` and east at `drift`
  // ft/s, its rider off when `fallen`; clear_pair removes both.
  void place_ahead(double right, double ahead, double speed, double drift, bool fallen) {
    place(0, MIDDLE, MIDDLE, BIKE_ROBOT);
    bike *other = place(1, MIDDLE + right, MIDDLE - ahead, BIKE_REMOTE);
    for (dBodyID body : {other->chassis, other->front_wheel, other->rear_wheel, other->rider})
      dBodySetLinearVel(body, drift, 0, -speed);
    if (fallen) crash_rider(other);
  }
  static void clear_pair() {
    autopilot_clear_all();
    for (int slot : {0, 1}) bike_destroy(bike_slot_bike(slot));
  }
  static void set_shares(const bike *rear, const bike *front, double rear_share, double front_share) {
    const int32_t race = race_start_tick;
    robot_states[0].pace = (float)(rear_share / section_form(atoi(rear->rider_number), 0, race));
    robot_states[1].pace = (float)(front_share / section_form(atoi(front->rider_number), 0, race));
  }
  // Rides a robot behind another for `seconds`: how often they touched (either
  // way) and
  // the rear robot's widest offset from its line; prints where they ended.
  struct pair_run {
    int touches = 0;
    double widest = 0, rear_z = 0, front_z = 0;
  };
  pair_run ride_pair(bike *rear, bike *front, int seconds) {
    pair_run run;
    for (int i = 0; i < seconds * 128; i++) {
      tick();
      run.touches += touching(rear, front) || touching(front, rear);
      run.widest = std::fmax(run.widest, std::fabs(robot_states[0].lateral));
    }
    run.rear_z = dBodyGetPosition(rear->chassis)[2], run.front_z = dBodyGetPosition(front->chassis)[2];
    std::printf("rear %.0f ft along, front %.0f ft, widest offset %.1f ft\n", MIDDLE - run.rear_z,
                MIDDLE - run.front_z, run.widest);
    return run;
  }
};

auto north = [](double s, double *x, double *z) { *x = MIDDLE, *z = MIDDLE - s; };

TEST_F(pack, places_bikes_on_the_path_ahead_and_to_the_side) {
  robot_state &r = robot_states[0];
  std::vector<line_point> p = sample(north, 40, 20);
  r.path = (line_point *)calloc(p.size(), sizeof(line_point));
  std::copy(p.begin(), p.end(), r.path);
  r.path_count = r.path_capacity = (int32_t)p.size();
  struct place_case {
    double x, z;  // offset from the path's first point
    bool found;
    double ahead, lateral;
  };
  // North is -z; the rider's right is +x.
  const place_case cases[] = {
      {3, -20, true, 20, 3}, {-2, -55, true, 55, -2}, {0, 5, true, -5, 0}, {0, 30, false, 0, 0}, {0, -200, false, 0, 0}};
  for (const place_case &c : cases) {
    const double pos[3] = {MIDDLE + c.x, 0, MIDDLE + c.z}, vel[3] = {0, 0, -10};
    path_place at;
    ASSERT_EQ(place_on_path(r, 0, 8, pos, vel, &at), c.found) << c.x << " " << c.z;
    if (!c.found) continue;
    EXPECT_NEAR(at.ahead, c.ahead, 0.01);
    EXPECT_NEAR(at.lateral, c.lateral, 0.01);
    EXPECT_NEAR(at.speed, 10, 0.01);
  }
}

// A path north from the middle for robot 0, as its autopilot would hold it.
void give_path(robot_state &r) {
  std::vector<line_point> p = sample(north, 40, 20);
  r.path = (line_point *)calloc(p.size(), sizeof(line_point));
  std::copy(p.begin(), p.end(), r.path);
  r.path_count = r.path_capacity = (int32_t)p.size();
}

TEST_F(pack, the_front_guard_keeps_the_room_to_stop_short_of_a_bike_in_front) {
  // The robot at 30 ft/s on its line; one other bike, placed in its own
  // frame (right and ahead, ft) with a speed along the line. A front wheel
  // that runs into a bike at 5 ft/s or more unsettles the rider, so close to
  // a bike in front the limit is a crawl below that.
  // Up against a standing bike it crawls on (to steer round it); against a
  // fallen one it waits.
  struct guard_case {
    const char *what;
    double right, ahead, speed, drift;  // drift: ft/s to the right
    bool fallen;
    double most, least;  // the speed limit traffic sets lies in [least, most]
  };
  const guard_case cases[] = {
      {"stopped 20 ft ahead", 0, 20, 0, 0, false, 18, 8},
      {"standing at the front wheel", 0, 6.5, 0, 0, false, TRAFFIC_CRAWL, TRAFFIC_CRAWL},
      {"fallen at the front wheel", 0, 6, 0, 0, true, 0, 0},
      {"pulling away at the same speed", 0, 60, 30, 0, false, 1e300, 30},
      {"stopped 4.5 ft to the side", 4.5, 20, 0, 0, false, 1e300, 30},
      {"cutting across from the side", 5, 20, 0, -10, false, 18, 8},
      {"behind", 0, -20, 0, 0, false, 1e300, 1e300},
  };
  for (const guard_case &c : cases) {
    SCOPED_TRACE(c.what);
    place_ahead(c.right, c.ahead, c.speed, c.drift, c.fallen);
    robot_state &r = robot_states[0];
    give_path(r);
    int blocker;
    const double guard = traffic_front_guard(0, 30, &blocker);
    EXPECT_LE(guard, c.most);
    EXPECT_GE(guard, c.least);
    EXPECT_EQ(blocker, guard < 1e300 ? 1 : -1);
    // The plan never lets the robot ride faster than its guard.
    const traffic_view view = traffic_plan(r, 0, 0, 30);
    EXPECT_LE(view.speed_limit, guard);
    if (c.most < 30) {
      EXPECT_EQ(view.blocker, 1);
    }
    clear_pair();
  }
}

TEST_F(pack, out_of_a_start_from_rows_a_bike_riding_on_at_the_front_wheel_is_followed_at_its_pace) {
  // Lined up in rows (more bikes than start places), the files meet in the
  // funnel side by side; a bike merging across the front wheel that rides on
  // is no reason to brake for a crawl in the middle of the bend. One standing
  // there is still crawled past and a fallen one waited for.
  struct rows_case {
    const char *what;
    double right, ahead, speed, drift;
    bool fallen;
    double most, least;
  };
  const rows_case cases[] = {
      {"merging across, faster", 1.5, 6, 25, -3, false, 25, 20},
      {"riding on, a little slower", 0, 6, 18, 0, false, 18, 14},
      {"standing", 0, 6.5, 0, 0, false, TRAFFIC_CRAWL, TRAFFIC_CRAWL},
      {"fallen", 0, 6, 0, 0, true, 0, 0},
  };
  const int32_t saved_starts = race_course.start_count;
  race_course.start_count = 1;
  for (const rows_case &c : cases) {
    SCOPED_TRACE(c.what);
    place_ahead(c.right, c.ahead, c.speed, c.drift, c.fallen);
    ASSERT_TRUE(traffic_start_in_rows());
    int blocker;
    const double guard = traffic_front_guard(0, 20, &blocker);
    EXPECT_LE(guard, c.most);
    EXPECT_GE(guard, c.least);
    EXPECT_EQ(blocker, 1);
    clear_pair();
  }
  race_course.start_count = saved_starts;
}

// In a packed field a bike leant into another can topple over at a walking
// pace without throwing its rider; the robot picks it up, foot down and
// throttle shut, rather than lie there in the way with the throttle open.
TEST_F(pack, a_robot_whose_bike_toppled_over_in_a_packed_field_picks_it_up) {
  add_line(0, north, 40);
  const int32_t saved_starts = race_course.start_count;
  race_course.start_count = 1;  // two bikes, one start place: a field in rows
  bike *b = make("crf250(2009)", 0);
  bike_slot_set(0, b, BIKE_ROBOT);
  bike_set_option(b, OPTION_AUTO_DAB, true);
  bike_rotate(b, 0, 0, 1, 1.35);
  bike_translate(b, MIDDLE, 0.6, MIDDLE);
  autopilot_reset(0, PERSONALITY_VASK);
  robot_states[0].launched = true;
  place(1, MIDDLE + 200, MIDDLE + 200, BIKE_REMOTE);
  ASSERT_TRUE(traffic_start_in_rows());
  int lying = 0, throttle_open = 0, foot_up = 0;
  double least = 10;
  for (int i = 0; i < 4 * 128; i++) {
    tick();
    if (std::fabs(bike_lean_angle(b)) > 1.2) {
      lying++;
      throttle_open += b->controls.throttle > 0;
      foot_up += b->controls.dab <= 0;
    }
    if (i > 64) least = std::fmin(least, std::fabs(bike_lean_angle(b)));
  }
  EXPECT_GT(lying, 0);
  EXPECT_EQ(throttle_open, 0);
  EXPECT_EQ(foot_up, 0);
  EXPECT_LT(least, 1.0);  // up and riding
  EXPECT_FALSE(bike_is_crashed(b));
  race_course.start_count = saved_starts;
}

TEST_F(pack, a_robot_riding_wide_keeps_clear_of_a_bale_and_never_brakes_for_it) {
  // Riding 6 ft right of its line past a slow bike 1 ft left of it; a bale
  // 9.5 ft right of the line 30 ft on. Without the bale the robot keeps its
  // side; with it, it eases towards the line and does not brake.
  collision_sphere ball = {{0, 1, 0}, 1, 1, 1, 1};
  collision_shape bale = {1, &ball, nullptr, 2};
  for (bool with_bale : {false, true}) {
    SCOPED_TRACE(with_bale ? "with the bale" : "without");
    place(0, MIDDLE + 6, MIDDLE, BIKE_ROBOT);
    place(1, MIDDLE - 1, MIDDLE - 30, BIKE_REMOTE);
    if (with_bale) {
      const int k = statue_add(MIDDLE + 9.5f, 0, MIDDLE - 30, 0, "m", "t", nullptr);
      ASSERT_GE(k, 0);
      statues.items[k].shape = shape_copy(&bale);
    }
    robot_state &r = robot_states[0];
    give_path(r);
    r.lateral = 6;
    const traffic_view view = traffic_plan(r, 0, 0, 30);
    if (with_bale) {
      EXPECT_LE(view.offset_goal, 3.5);
      EXPECT_GE(view.offset_goal, 0);
    } else {
      EXPECT_EQ(view.offset_goal, 6);
    }
    EXPECT_EQ(view.speed_limit, 1e300);
    statues_clear();
    clear_pair();
  }
}

TEST_F(pack, after_the_opening_lap_a_robot_off_its_line_heads_back_once_clear) {
  // Riding 4.5 ft right of its line at 10 ft/s, a standing bike on the line
  // 60 ft on (not yet in its way). On the opening lap it keeps its side; after
  // it, it heads back onto its line, unless a bike rides just behind it
  // (whose front wheel it would cut across).
  struct side_case {
    bool later, bike_behind;
    double goal;
  } cases[] = {{false, false, 4.5}, {true, false, 0}, {true, true, 4.5}};
  const int32_t saved_first = race_course.first_count;
  for (const side_case &c : cases) {
    SCOPED_TRACE(std::string(c.later ? "later lap" : "opening lap") + (c.bike_behind ? ", bike behind" : ""));
    race_course.first_count = c.later ? 0 : 1;
    // (A chassis sits 3.6 ft behind the point a bike is placed at.)
    place(0, MIDDLE + 4.5f, MIDDLE - 3.6f, BIKE_ROBOT);
    place(1, MIDDLE, MIDDLE - 60, BIKE_REMOTE);
    if (c.bike_behind) place(2, MIDDLE, MIDDLE + 7 - 3.6f, BIKE_REMOTE);
    robot_state &r = robot_states[0];
    give_path(r);
    r.lateral = 4.5;
    const traffic_view view = traffic_plan(r, 0, 0, 10);
    EXPECT_EQ(view.offset_goal, c.goal);
    autopilot_clear_all();
    for (int slot : {0, 1, 2})
      if (bike *b = bike_slot_bike(slot)) bike_destroy(b);
  }
  race_course.first_count = saved_first;
}

TEST_F(pack, a_robot_behind_a_slower_one_passes_or_waits_without_touching) {
  add_line(0, north, 40);
  bike *rear = place(0, MIDDLE, MIDDLE, BIKE_ROBOT);
  bike *front = place(1, MIDDLE, MIDDLE - 40, BIKE_ROBOT);
  robot_states[0].pace = 1;
  robot_states[1].pace = 0.5f;  // rides its line at half speed
  const pair_run run = ride_pair(rear, front, 20);
  const int touches = run.touches;
  const double widest = run.widest, rear_z = run.rear_z, front_z = run.front_z;
  EXPECT_EQ(touches, 0);
  EXPECT_FALSE(bike_is_crashed(rear));
  EXPECT_FALSE(bike_is_crashed(front));
  EXPECT_GT(MIDDLE - rear_z, 300);     // it did not stop for good behind the slow one
  EXPECT_LT(rear_z, front_z);          // and went by it
  EXPECT_GT(widest, 2.5);              // on a variant beside the line
  EXPECT_LE(widest, TRAFFIC_MAX_OFFSET + 1e-3);
}

// Out of the gate the field rides as a file per line: a robot that launched
// behind a slower one follows it on its own line rather than swinging out
// into the next file (set down mid-race, it goes by: the test above).
TEST_F(pack, out_of_the_gate_a_robot_follows_a_slower_one_on_its_own_line) {
  add_line(0, north, 40);
  race_start_tick = 6 * 128;  // the gate drops 6 s in
  bike *rear = place(0, MIDDLE, MIDDLE, BIKE_ROBOT);
  bike *front = place(1, MIDDLE, MIDDLE - 30, BIKE_ROBOT);
  robot_states[0].pace = 1;
  robot_states[1].pace = 0.5f;
  const pair_run run = ride_pair(rear, front, 20);
  const int touches = run.touches;
  const double widest = run.widest, rear_z = run.rear_z, front_z = run.front_z;
  EXPECT_TRUE(robot_states[0].launched);
  EXPECT_EQ(touches, 0);
  EXPECT_FALSE(bike_is_crashed(rear));
  EXPECT_FALSE(bike_is_crashed(front));
  EXPECT_LT(widest, 0.1);
  EXPECT_GT(rear_z, front_z);            // still behind it
  EXPECT_GT(MIDDLE - rear_z, 150);       // riding on behind it, not stopped
}

TEST_F(pack, a_robot_keeps_its_file_until_the_first_bend_is_behind_it) {
  // Before the first bend's gates a robot launched from the gate stays in
  // file behind a much slower one, even 25 s after the drop; once the
  // opening is over (45 s on) it goes by.
  auto south = [](double s, double *x, double *z) { *x = MIDDLE, *z = MIDDLE + 900 - s; };
  for (int since_drop : {25, 45}) {
    SCOPED_TRACE(testing::Message() << since_drop << " s after the drop");
    TearDown();
    SetUp();
    add_line(0, south, 45);
    race_start_tick = -since_drop * 128;
    bike *rear = place(0, MIDDLE, MIDDLE + 900, BIKE_ROBOT);
    bike *front = place(1, MIDDLE, MIDDLE + 870, BIKE_ROBOT);
    robot_states[0].launched = robot_states[1].launched = true;
    robot_states[0].pace = 1;
    robot_states[1].pace = 0.5f;
    const pair_run run = ride_pair(rear, front, 12);
    const int touches = run.touches;
    const double widest = run.widest, rear_z = run.rear_z, front_z = run.front_z;
    const bool held = since_drop < 40;
    EXPECT_EQ(touches, 0);
    EXPECT_FALSE(bike_is_crashed(rear));
    EXPECT_FALSE(bike_is_crashed(front));
    EXPECT_EQ(widest < 0.1, held) << widest;
    EXPECT_EQ(rear_z > front_z, held) << "rear " << rear_z << " front " << front_z;
  }
}

TEST_F(pack, a_robot_that_caught_a_slightly_slower_one_attacks_and_gets_by) {
  // A long straight north from near the southern edge; the front robot rides
  // it 3 % slower, both on the opening lap. Without the attack (the race
  // only just started) the rear one stays behind; with it, it is by within
  // the same time.
  auto south = [](double s, double *x, double *z) { *x = MIDDLE, *z = MIDDLE + 900 - s; };
  const int32_t saved_first = race_course.first_count;
  race_course.first_count = 1;
  for (bool attack : {false, true}) {
    TearDown();
    SetUp();
    add_line(0, south, 30);
    race_start_tick = attack ? -30 * 128 : 0;
    bike *rear = place(0, MIDDLE, MIDDLE + 900, BIKE_ROBOT);
    bike *front = place(1, MIDDLE, MIDDLE + 880, BIKE_ROBOT);
    set_shares(rear, front, 0.98, 0.95);
    int touches = 0;
    bool attacked = false;
    for (int i = 0; i < 28 * 128; i++) {
      tick();
      touches += touching(rear, front);
      attacked = attacked || sim_tick < robot_states[0].attack_until;
    }
    const double rear_z = dBodyGetPosition(rear->chassis)[2], front_z = dBodyGetPosition(front->chassis)[2];
    EXPECT_EQ(touches, 0) << attack;
    EXPECT_FALSE(bike_is_crashed(rear)) << attack;
    EXPECT_FALSE(bike_is_crashed(front)) << attack;
    EXPECT_EQ(attacked, attack);
    EXPECT_EQ(rear_z < front_z - 3, attack) << "rear " << rear_z << " front " << front_z;
  }
  race_course.first_count = saved_first;
}

TEST_F(pack, on_a_fast_straight_a_faster_robot_pulls_out_of_a_slower_ones_wake_when_it_may_attack) {
  // A long fast straight north, the rear robot 6 % quicker. At this speed the
  // front guard holds a robot right behind a bike about 55 ft back. After the
  // opening lap the attacker pulls out from there and goes by, touching
  // nothing; on the opening lap (gates passed below the first lap's count) it
  // keeps the gentler attack and stays behind, unless it rides a higher skill
  // than the one it caught.
  auto south = [](double s, double *x, double *z) { *x = MIDDLE, *z = MIDDLE + 960 - s; };
  struct wake_case {
    bool later;
    int rear, front;  // skills, -1: the race's
    bool passes;
  };
  const wake_case cases[] = {
      {false, -1, -1, false}, {true, -1, -1, true}, {false, 2, 0, true}, {false, 1, 1, false}, {false, 0, 2, false},
  };
  const int32_t saved_first = race_course.first_count;
  for (const wake_case &k : cases) {
    SCOPED_TRACE(testing::Message() << (k.later ? "later lap" : "opening lap") << ", rear skill " << k.rear
                                    << ", front skill " << k.front);
    TearDown();
    SetUp();
    race_course.first_count = k.later ? 0 : 1;
    add_line(0, south, 56);
    race_start_tick = -30 * 128;
    bike *rear = place(0, MIDDLE, MIDDLE + 960, BIKE_ROBOT);
    bike *front = place(1, MIDDLE, MIDDLE + 900, BIKE_ROBOT);
    if (k.rear >= 0) autopilot_set_skill(0, k.rear);
    if (k.front >= 0) autopilot_set_skill(1, k.front);
    set_shares(rear, front, 0.99, 0.93);
    const pair_run run = ride_pair(rear, front, 30);
    EXPECT_EQ(run.touches, 0);
    EXPECT_FALSE(bike_is_crashed(rear));
    EXPECT_FALSE(bike_is_crashed(front));
    EXPECT_EQ(run.rear_z < run.front_z - 8, k.passes) << "rear " << run.rear_z << " front " << run.front_z;
  }
  race_course.first_count = saved_first;
}

TEST_F(pack, two_robots_side_by_side_both_get_round_a_bend) {
  const double radius = 120, cx = MIDDLE - radius, cz = MIDDLE - 60;
  // Straight for 60 ft, then a left-hand circle; a line 3 ft either side.
  auto line_at = [=](double lateral) {
    return [=](double s, double *x, double *z) {
      if (s < 60) {
        *x = MIDDLE + lateral, *z = MIDDLE - s;
        return;
      }
      double a = (s - 60) / radius, rr = radius + lateral;
      *x = cx + rr * std::cos(a), *z = cz - rr * std::sin(a);
    };
  };
  add_line(0, line_at(-3), 28);
  add_line(1, line_at(3), 28);
  bike *left = place(0, MIDDLE - 3, MIDDLE, BIKE_ROBOT);
  bike *right = place(1, MIDDLE + 3, MIDDLE, BIKE_ROBOT);
  int touches = 0;
  for (int i = 0; i < 16 * 128; i++) {
    tick();
    touches += touching(left, right) || touching(right, left);
  }
  auto angle = [=](const bike *b) {
    const dReal *p = dBodyGetPosition(b->chassis);
    return std::atan2(-(p[2] - cz), p[0] - cx);
  };
  std::printf("round the bend: left %.2f rad, right %.2f rad\n", angle(left), angle(right));
  EXPECT_EQ(touches, 0);
  EXPECT_FALSE(bike_is_crashed(left));
  EXPECT_FALSE(bike_is_crashed(right));
  EXPECT_GT(angle(left), 1.2);  // both well round the bend
  EXPECT_GT(angle(right), 1.2);
}

TEST_F(pack, an_expert_running_wide_while_passing_rolls_off_without_braking) {
  // At 40 ft/s on a 60 ft/s line north, leant left 0.5 rad, after the
  // opening: only an expert pulled out to pass (held offset 3 ft right) that
  // runs 4 ft or more outside that offset (to the right of a left lean)
  // holds its speed on a part throttle; it never brakes for it.
  struct wide_case {
    const char *name;
    int skill;
    float held, right;  // held offset and where the bike is, ft right of the line
    bool rolls_off;
  } cases[] = {{"expert running wide of its pass", SKILL_EXPERT, 3, 9, true},
               {"amateur running wide of its pass", 1, 3, 9, false},
               {"expert on its own line, as wide", SKILL_EXPERT, 0, 6, false},
               {"expert on the inside of its pass", SKILL_EXPERT, 3, -2, false},
               {"expert just outside its pass", SKILL_EXPERT, 3, 6, false}};
  race_start_tick = -60 * 128;  // the files out of the gate are long gone
  add_line(0, north, 60);
  for (const wide_case &c : cases) {
    SCOPED_TRACE(c.name);
    // Leant over about its wheels' contact line, then set down in place.
    bike *b = make("crf250(2009)", 0);
    bike_slot_set(0, b, BIKE_ROBOT);
    bike_rotate(b, 0, 0, 1, 0.5);
    if (bike_lean_angle(b) < 0) bike_rotate(b, 0, 0, 1, -1.0);
    ASSERT_NEAR(bike_lean_angle(b), 0.5, 0.05);
    bike_translate(b, MIDDLE + c.right, 0, MIDDLE);
    autopilot_reset(0, PERSONALITY_VASK);
    autopilot_set_skill(0, c.skill);
    for (dBodyID body : {b->chassis, b->front_wheel, b->rear_wheel, b->rider}) dBodySetLinearVel(body, 0, 0, -40);
    // The wheels rolling, not sliding, at that speed (their hubs stand
    // radius times the lean's cosine above the flat ground).
    for (dBodyID wheel : {b->front_wheel, b->rear_wheel})
      dBodySetAngularVel(wheel, -40 * std::cos(0.5) / dBodyGetPosition(wheel)[1], 0, 0);
    // Half a second of steps with the bike held where it is (the throttle
    // eases by a share a tick).
    for (int i = 0; i < 64; i++, sim_tick++) {
      robot_states[0].lateral = c.held;
      bike_ground_contacts(b);
      autopilot_step(0);
    }
    std::printf("%s: throttle %.2f, brakes %.2f / %.2f\n", c.name, b->controls.throttle, b->controls.front_brake,
                b->controls.rear_brake);
    if (c.rolls_off)
      EXPECT_LT(b->controls.throttle, 0.5);
    else
      EXPECT_GT(b->controls.throttle, 0.9);
    EXPECT_EQ(b->controls.front_brake, 0);
    EXPECT_EQ(b->controls.rear_brake, 0);
    autopilot_clear_all();
    bike_destroy(b);
  }
}

TEST_F(pack, a_robot_lined_up_behind_a_fallen_bike_avoids_it) {
  add_line(0, north, 35);
  bike *robot = place(0, MIDDLE, MIDDLE, BIKE_ROBOT);
  bike *fallen = place(1, MIDDLE, MIDDLE - 150, BIKE_REMOTE);
  crash_rider(fallen);  // the rider off, the bike left standing still on the line
  int touches = 0;
  for (int i = 0; i < 14 * 128; i++) {
    tick();
    touches += touching(robot, fallen);
  }
  const double z = dBodyGetPosition(robot->chassis)[2];
  std::printf("robot %.0f ft along, fallen bike at 150\n", MIDDLE - z);
  EXPECT_EQ(touches, 0);
  EXPECT_FALSE(bike_is_crashed(robot));
  EXPECT_GT(MIDDLE - z, 200);  // went round it
}

TEST(robot_pace, follows_power_and_rider_within_its_range) {
  EXPECT_DOUBLE_EQ(bike_pace(0), 1);  // unknown power: no handicap
  EXPECT_GT(bike_pace(12950), bike_pace(10300));
  EXPECT_DOUBLE_EQ(bike_pace(20000), 1);
  EXPECT_NEAR(bike_pace(10300), 0.96, 0.01);  // a peaky 125 out of corners: a few percent
  for (int number = 20; number <= 99; number++) {
    EXPECT_GT(rider_pace(PERSONALITY_BROM, number), rider_pace(PERSONALITY_VASK, number));
    for (int p = PERSONALITY_VASK; p < PERSONALITY_COUNT; p++) {
      EXPECT_GE(rider_pace(p, number), 0.95);
      EXPECT_LE(rider_pace(p, number), 1.0);
    }
  }
}

TEST(robot_pace, lap_form_and_mistakes_come_after_the_opening_lap_only) {
  // Pure functions of rider, lap and race: the opening lap is never touched;
  // later laps spread over the range, and about MISTAKE_CHANCE of them hold
  // one mistake at a gate of the lap.
  constexpr int GATES = 14;
  int laps = 0, mistakes = 0;
  double lowest = 2, highest = 0;
  for (int race : {0, 1745, 90210}) {
    for (int number = 20; number <= 99; number++) {
      EXPECT_EQ(lap_form(number, 0, race), 1.0);
      EXPECT_EQ(lap_mistake_gate(number, 0, race, GATES), -1);
      EXPECT_EQ(lap_mistake_gate(number, 1, race, 0), -1);
      for (int lap = 1; lap <= 3; lap++) {
        const double form = lap_form(number, lap, race);
        EXPECT_EQ(form, lap_form(number, lap, race));
        EXPECT_GE(form, LAP_FORM_MIN);
        EXPECT_LE(form, LAP_FORM_MAX);
        lowest = std::fmin(lowest, form), highest = std::fmax(highest, form);
        const int gate = lap_mistake_gate(number, lap, race, GATES);
        EXPECT_GE(gate, -1);
        EXPECT_LT(gate, GATES);
        laps++;
        mistakes += gate >= 0;
      }
    }
  }
  const double spread = LAP_FORM_MAX - LAP_FORM_MIN;
  EXPECT_LT(lowest, LAP_FORM_MIN + 0.1 * spread);
  EXPECT_GT(highest, LAP_FORM_MAX - 0.1 * spread);
  EXPECT_NEAR((double)mistakes / laps, MISTAKE_CHANCE, 0.07);
}

// korvath-race from this build; the lines that depend on the machine go.
std::string race(const temp_dir &home, const std::string &args) {
  runner_result r = run_runner(home.path, args);
  EXPECT_EQ(r.status, 0) << r.out;
  std::string out;
  size_t at = 0;
  while (at < r.out.size()) {
    size_t end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    std::string line = r.out.substr(at, end - at);
    if (line.rfind("simulated", 0) != 0 && line.rfind("CPU", 0) != 0) out += line + "\n";
    at = end + 1;
  }
  return out;
}

int count_after(const std::string &out, const std::string &key) {
  size_t at = out.find(key);
  return at == std::string::npos ? -1 : atoi(out.c_str() + at + key.size());
}

TEST(robot_field, a_full_practice_field_races_clean_and_reruns_identically) {
  if (!file_exists(KV_BUILD_DIR "/tools/race/korvath-race")) GTEST_SKIP() << "korvath-race not built";
  temp_dir home;
  // Ten experts from the practice loop's narrow start, the small
  // field; before the pack riding it took 14 crashes and a median first lap
  // 1.8 times the fastest (2.1 on the full course).
  const std::string args = "--track practice --robots 10 --skill 2 --laps 1 --seed 7 --ticks 19200";
  const std::string a = race(home, args), b = race(home, args);
  EXPECT_EQ(a, b);  // every draw from the race's generator
  EXPECT_EQ(count_after(a, "per rider), finished "), 10) << a;
  const int crashes = count_after(a, "\ncrashes ");
  EXPECT_GE(crashes, 0) << a;
  EXPECT_LE(crashes, 8) << a;  // a few tangles, no pile-up
  EXPECT_EQ(count_after(a, "crashes near finished riders "), 0) << a;
  size_t at = a.find("first laps: fastest ");
  ASSERT_NE(at, std::string::npos) << a;
  double fastest = atof(a.c_str() + at + 20);
  double median = atof(a.c_str() + a.find("median ", at) + 7);
  // One crash more or less moves the median of ten a long way, and an
  // optimised and a debug build differ in their last bits (constant folding),
  // so the same seed races differently in each: 1.37 and 1.70 measured.
  EXPECT_LT(median, 1.8 * fastest) << a;
}

}  // namespace
