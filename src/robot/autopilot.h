// The robot riders' controller: every tick it writes a robot slot's bike
// controls from its working path, built by chaining riding lines section by
// section. It handles the start gate, following the path at the right lean
// and speed, jumps, other bikes in the way and recovery after a crash.
//
// State is one record per slot (robot_states), reset with the bike. Every
// random draw comes from robot_rng, which the race seeds at set-up, so that a
// race replays identically. Main thread only.
#pragma once
#include <cstdint>
#include <random>

#include "base/game_clock.h"

#include "robot/lines.h"
#include "robot/traffic.h"

struct bike;

inline std::mt19937 robot_rng;
inline void robot_random_seed(uint32_t seed) { robot_rng.seed(seed); }
// Uniform in [0, 1): the next output with its top bit cleared, times 2^-31.
inline double robot_uniform() { return (double)(robot_rng() & 0x7fffffffu) * (1.0 / 2147483648.0); }

struct robot_state {
  int32_t personality;  // 0 = not a robot
  line_point *path;     // owned; capacity doubles
  int32_t path_count, path_capacity;
  int32_t path_index;     // next point to reach
  int32_t next_section;   // section of the next line to choose
  int32_t last_progress;  // tick
  int32_t mode;           // 0 following, 1..3 recovering
  float start_timer;      // seconds, 0 = not drawn
  bool launched;          // the launch has handed over to the path
  float throttle_memory;
  int32_t last_limit_tick;
  int32_t followed[4];    // line id per section s mod 4
  int32_t stall_ticks;    // recovering ticks at full throttle without moving
  int32_t back_up_until;  // tick; walking the bike backwards until then
  float lateral;          // ft right of the path the bike rides (traffic, parking)
  float pace;             // share of the lines' speeds ridden (robot/pace.h), 0 = not set yet
  int32_t waiting_since;  // tick a wait behind another bike began, -1 when not waiting
  traffic_view plan;      // the last traffic plan, reused for a few ticks
  int32_t plan_tick;      // tick it was made, -1000000 when none
  float ground_camber, ground_allowed;  // read with the plan (radians)
  int32_t ground_tick;    // tick they were read, -1 none
  int32_t skill;          // lines ridden: 0..2, -1 the race's
  int32_t held_since;     // tick it began to be held up by a slower bike, -1 not held
  int32_t attack_until;   // tick; attacking the bike it caught until then
  int32_t attacked, attack_began;  // that bike's slot, the tick the attack began
  double form;            // section_form of form_section (-1: none yet)
  int32_t form_section;
  int32_t air_tick;       // last tick with both wheels off the ground
  int32_t park_state;     // after the finish: 0 no spot looked for, 1 riding to (park_x, park_z), 2 stopped there, -1 none found
  float park_x, park_z;
  bool outclass_attack;   // the attack is on a rider of a lower skill (robot_outclasses)
};

extern robot_state robot_states[SLOT_COUNT];

// Clears the slot's robot state (path freed) and sets its personality
// (0 for a human bike). Call when the bike is reset or created.
void autopilot_reset(int slot, int personality);
// The skill whose lines the slot's robot rides (-1: the race's); set after
// the reset.
void autopilot_set_skill(int slot, int skill);
// The skill whose lines the slot's robot rides (its own, else the race's);
// -1 for a bike no robot rides.
int robot_skill(int slot);
// True when the robot in `slot` rides a higher skill than the robot in
// `other`, or than the one that robot is held up behind (a queue headed by a
// slower rider, up to three bikes ahead). Never true in a field of one skill.
bool robot_outclasses(int slot, int other);
// Sets the personality by name ("tester" in practice mode); an unknown name
// logs and uses "vask".
void autopilot_set_name(int slot, const char *name);
// One tick of the controller for the bike in `slot` (kind robot).
void autopilot_step(int slot);
// The slot's bike was just set back on the course (Return to Course): it
// follows its path again from the point nearest it.
void autopilot_rejoin(int slot);
// Frees every slot's path (shutdown, race set-up).
void autopilot_clear_all();

// The throttle / clutch / brake law for speed v towards target t. With the
// rear wheel in the air it holds the pitch instead: brakes off, the bike a
// little nose-up from the slope it is heading for, by throttle, rear brake
// and the rider's weight.
void speed_control(bike *b, double v, double t);
