/*
 * Updates the flaggers with the current tick: the start flagger whenever gates exist, then, with
 * active timing and a lap of at least one gate, the lap board from the leader's gates passed and
 * each flagger's alert.
 */
#include "race/flaggers_update.h"

#include "race/timing.h"
#include "sim/contact.h"
#include "sim/world.h"
#include "track/flaggers.h"
#include "track/timing_gates.h"

int32_t lap_board_leader_lap(int32_t gates_passed) {
  int32_t first = race_course.first_count, normal = race_course.normal_count;
  if (normal < 1) return 0;
  // Example with first 3 and normal 4: gates_passed 1 gives g 2 and lap 0, 2 gives g 3 and lap 1,
  // 6 gives g 7 and lap 2.
  int32_t g = gates_passed + 1;
  return g < first ? 0 : (g - first) / normal + 1;
}

int32_t lap_board_picture(int32_t leader_lap, int32_t race_laps, int32_t halfway_lap) {
  // The order matters: in a one-lap race with halfway 0, leader lap 0 gets picture 2, not 1.
  if (leader_lap >= race_laps) return 3;
  if (leader_lap == race_laps - 1) return 2;
  if (leader_lap == halfway_lap) return 1;
  return 0;
}

static void update_board(lap_board &l, int32_t tick) {
  if (l.billboard < 0) return;
  int32_t leader = race_timing.standings_count > 0 ? race_timing.standings[0].gates_passed : 0;
  int32_t p = lap_board_picture(lap_board_leader_lap(leader), track_flaggers.race_laps, track_flaggers.halfway_lap);
  // Only a change of picture is shown, so the billboard is not sent again every tick.
  if (p != l.picture) {
    l.picture = p;
    flagger_show(l.billboard, l.pictures[p], tick);
  }
}

static void update_alerts(flagger_state &f, int32_t tick) {
  // Each gate reached by a downed rider is marked, so a flagger alerts when any of its gates is
  // marked.
  bool marked[TIMING_GATE_MAX] = {};
  for (int32_t i = 0; i < race_timing.standings_count; i++) {
    const standings_entry &e = race_timing.standings[i];
    const bike *b = bike_slot_bike(e.slot);
    if (!b || !bike_is_down(b)) continue;
    int32_t gate = sequence_gate(e.gates_passed < 0 ? 0 : e.gates_passed);
    if (gate >= 0 && gate < TIMING_GATE_MAX) marked[gate] = true;
  }
  for (int32_t i = 0; i < f.count; i++) {
    flagger &fl = f.items[i];
    bool alert = false;
    for (int k = 0; k < FLAGGER_GATES; k++)
      if (fl.gates[k] >= 0 && marked[fl.gates[k]]) alert = true;
    flagger_show(fl.billboard, alert ? fl.alert : fl.normal, tick);
    fl.alerted = alert;
  }
}

void update_flaggers(int32_t tick) {
  if (race_course.gate_count <= 0) return;
  flagger_state &f = track_flaggers;
  update_start_flagger(tick);
  if (!race_course.active || race_course.normal_count < 1) return;
  update_board(f.board, tick);
  update_alerts(f, tick);
}
