/*
 * Encodes each gate's lineup value as a kind plus an optional skill carried in multiples of
 * LINEUP_SKILL_STEP, converts values to and from the New Race menu choices, and turns a caller's
 * lineup into the working lineup that race set-up uses. lineup_kind is the base the other decoders
 * build on: a value counts as carrying a skill only when removing the multiple leaves a robot
 * kind. personality_take uses up the shuffled order from the front, advancing `taken` once per
 * call, and fits checks the robot roster for a bike-type or rider-number request.
 */
#include "race/lineup.h"

#include <cstring>

#include "robot/lines.h"
#include "robot/roster.h"

int32_t race_lineup[LINEUP_GATES];

// Robot kinds are 2, 3, 4 and the rider-number range 1000 to 1999, which covers rider numbers 0 to
// 999.
static bool robot_kind(int32_t v) {
  return v == LINEUP_ROBOT || v == LINEUP_ROBOT_2T || v == LINEUP_ROBOT_4T ||
         (v >= LINEUP_ROBOT_NUMBER && v < LINEUP_ROBOT_NUMBER + 1000);
}

int32_t lineup_kind(int32_t v) {
  // Example: 21003 % 10000 is 1003, a robot number, so its kind is 1003; 10001 leaves 1, a human,
  // so 10001 is returned unchanged as having no skill.
  if (v < LINEUP_SKILL_STEP || v >= (SKILL_COUNT + 1) * LINEUP_SKILL_STEP) return v;
  const int32_t k = v % LINEUP_SKILL_STEP;
  return robot_kind(k) ? k : v;
}

int32_t lineup_skill(int32_t v) {
  // A value whose kind is itself carries no skill; otherwise 31003 / 10000 - 1 gives skill 2.
  if (lineup_kind(v) == v) return -1;
  return v / LINEUP_SKILL_STEP - 1;
}

int32_t lineup_with_skill(int32_t v, int32_t skill) {
  const int32_t k = lineup_kind(v);
  // Non-robot kinds and out-of-range skills come back stripped, so skill -1 puts a robot back on
  // the race's skill.
  if (!robot_kind(k) || skill < 0 || skill >= SKILL_COUNT) return k;
  return k + (skill + 1) * LINEUP_SKILL_STEP;
}

int32_t lineup_from_choice(int32_t choice) {
  if (choice >= LINEUP_CHOICE_SKILLED && choice < LINEUP_CHOICE_COUNT)
    return lineup_with_skill(LINEUP_ROBOT, choice - LINEUP_CHOICE_SKILLED);
  return choice >= LINEUP_EMPTY && choice <= LINEUP_ROBOT_4T ? choice : LINEUP_EMPTY;
}

int32_t lineup_choice_of(int32_t v) {
  const int32_t skill = lineup_skill(v), k = lineup_kind(v);
  if (skill >= 0) return LINEUP_CHOICE_SKILLED + skill;
  // A rider-number robot without a skill has no menu choice, so it shows as empty.
  return k >= LINEUP_EMPTY && k <= LINEUP_ROBOT_4T ? k : LINEUP_EMPTY;
}

static bool known_value(int32_t v) {
  v = lineup_kind(v);
  return (v >= LINEUP_HUMAN && v <= LINEUP_DEMO) ||
         (v >= LINEUP_ROBOT_NUMBER && v < LINEUP_ROBOT_NUMBER + 1000);
}

bool lineup_is_robot(int32_t v) { return robot_kind(lineup_kind(v)); }

working_lineup lineup_working(const int32_t *lineup, bool demo_playing) {
  working_lineup w;
  memset(w.gates, 0, sizeof w.gates);
  w.viewed_slot = -1;
  if (!lineup) {
    w.gates[0] = LINEUP_HUMAN;
    w.viewed_slot = 0;
    return w;
  }
  // Unknown values are replaced before the viewed-slot search, so that search sees only entries
  // that will be used.
  for (int i = 0; i < LINEUP_GATES; i++) w.gates[i] = known_value(lineup[i]) ? lineup[i] : LINEUP_EMPTY;
  for (int i = 0; i < LINEUP_GATES && w.viewed_slot < 0; i++)
    if (w.gates[i] != LINEUP_EMPTY) w.viewed_slot = i;
  // While a demo plays, an all-empty lineup stays empty with viewed_slot -1, because the demo's
  // bikes fill the slots.
  if (w.viewed_slot < 0 && !demo_playing) {
    w.gates[0] = LINEUP_ROBOT;
    w.viewed_slot = 0;
  }
  int human = -1;
  // Only the first human gate keeps its value; later ones become empty, and that first human gate
  // overrides the viewed slot chosen above.
  for (int i = 0; i < LINEUP_GATES; i++) {
    if (w.gates[i] != LINEUP_HUMAN) continue;
    if (human < 0)
      human = i;
    else
      w.gates[i] = LINEUP_EMPTY;
  }
  if (human >= 0) w.viewed_slot = human;
  return w;
}

void lineup_rotate(int32_t *lineup, int count) {
  int32_t old[LINEUP_GATES];
  // The old order is copied first because the writes land on other positions of the same array.
  memcpy(old, lineup, sizeof old);
  int c = count % LINEUP_GATES;
  // Negative counts wrap: count -1 gives c = 39, so gate 0 moves to gate 39.
  if (c < 0) c += LINEUP_GATES;
  for (int i = 0; i < LINEUP_GATES; i++) lineup[(i + c) % LINEUP_GATES] = old[i];
}

static bool fits(int32_t roster_index, int32_t value) {
  value = lineup_kind(value);
  const robot_rider *r = robot_roster_at(roster_index);
  if (!r) return false;
  // A bike name that is null never fits a 2T or 4T request.
  if (value == LINEUP_ROBOT_2T) return r->bike && strstr(r->bike, "125");
  if (value == LINEUP_ROBOT_4T) return r->bike && strstr(r->bike, "250");
  if (value >= LINEUP_ROBOT_NUMBER) return r->number == value - LINEUP_ROBOT_NUMBER;
  return true;
}

int32_t personality_take(personality_draw *d, int32_t value) {
  if (d->taken < 0 || d->taken >= PERSONALITY_ORDER_SIZE) return -1;
  // A plain robot value, with or without a skill, takes the front entry as it stands.
  if (lineup_kind(value) != LINEUP_ROBOT) {
    for (int i = d->taken; i < PERSONALITY_ORDER_SIZE; i++) {
      if (!fits(d->order[i], value)) continue;
      // Moved up to the front; the rest keep their order.
      int32_t chosen = d->order[i];
      // Example: with taken 2 and a match at i 5, entries 2 to 4 shift to 3 to 5 and the match
      // lands at 2. When nothing fits, the front entry is taken unchanged.
      memmove(d->order + d->taken + 1, d->order + d->taken, sizeof(int32_t) * (i - d->taken));
      d->order[d->taken] = chosen;
      break;
    }
  }
  return d->order[d->taken++];
}
