// The lineup handed to a race set-up (one value per gate position), the
// working lineup the set-up derives from it, its rotation between races, and
// drawing robot personalities from the shuffled order.
//
// Pure functions over caller-owned tables of LINEUP_GATES entries; the one
// global is `race_lineup`, the lineup start-up and the warp rotation use.
// Main thread only.
#pragma once
#include <cstdint>

enum {
  LINEUP_GATES = 40,
  PERSONALITY_ORDER_SIZE = 80,
  // Lineup values.
  LINEUP_EMPTY = 0,
  LINEUP_HUMAN = 1,
  LINEUP_ROBOT = 2,
  LINEUP_ROBOT_2T = 3,  // a personality riding a bike whose name contains "125"
  LINEUP_ROBOT_4T = 4,  // ... "250"
  LINEUP_DEMO = 5,      // the bike a played demo describes for that slot
  LINEUP_ROBOT_NUMBER = 1000,  // + n: the personality whose rider number is n
  // A robot value plus (skill + 1) times this rides that skill's lines
  // (0 novice, 1 amateur, 2 expert); without it the race's skill.
  LINEUP_SKILL_STEP = 10000,
};

// The value without its skill, and the skill it carries (-1: the race's).
int32_t lineup_kind(int32_t value);
int32_t lineup_skill(int32_t value);
// A robot value riding `skill` (-1: the race's); other values unchanged.
int32_t lineup_with_skill(int32_t value, int32_t skill);
// New Race gate choices: 0..4 are lineup values, 5..7 a robot of skill 0..2.
enum { LINEUP_CHOICE_SKILLED = 5, LINEUP_CHOICE_COUNT = 8 };
int32_t lineup_from_choice(int32_t choice);
int32_t lineup_choice_of(int32_t value);  // the choice a value shows as

// The lineup of start-up and of the warp rotation (values as above).
extern int32_t race_lineup[LINEUP_GATES];

// What the working lineup gives the set-up: the entries (a copy of the
// given lineup, or a human alone in gate 1 for a time trial), and the slot
// that becomes the viewed one (-1 when every gate is empty).
struct working_lineup {
  int32_t gates[LINEUP_GATES];
  int32_t viewed_slot;
};
// lineup nullptr means a time trial. When every gate is empty and no demo is
// played, gate 1 becomes a robot; only the first human entry stays human
// (one local rider) and becomes the viewed slot. Values outside the known
// ones count as empty.
working_lineup lineup_working(const int32_t *lineup, bool demo_playing);

// The choice of gate i moves to gate (i + count) mod 40 (any count).
void lineup_rotate(int32_t *lineup, int count);

// A lineup value a robot takes its personality for (2, 3, 4, 1000 + n, each
// with or without a skill).
bool lineup_is_robot(int32_t value);

// The shuffled personality order and how many entries were taken.
struct personality_draw {
  int32_t order[PERSONALITY_ORDER_SIZE];
  int32_t taken;
};
// Takes the next personality (roster index) for a robot lineup value: the
// front of the order for 2; for 3 and 4 the first entry further down whose
// bike name contains "125" or "250" is moved up to the front first; for
// 1000 + n the entry whose rider number is n. When no entry fits the front
// one is taken; -1 when the order is used up.
int32_t personality_take(personality_draw *d, int32_t value);
