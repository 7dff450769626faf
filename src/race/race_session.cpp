/*
 * Entry points the game layers call into the race: thin wrappers over timing, time-trial and
 * lineup state, plus the sequences for restarting, starting up and shutting down a session.
 * Shutdown saves learned lines while the track folder is still loaded, then releases bikes and
 * autopilot before the track is unloaded and the physics world is destroyed. Learning buffers are
 * freed last. timing_and_learning_update ties line learning to one bike's timing step each tick.
 */
#include "race/race_session.h"

#include "base/message_log.h"
#include "base/object_grid.h"
#include "base/run_options.h"
#include "track/track_list.h"
#include "config/settings.h"
#include "platform/log.h"
#include "race/lineup.h"
#include "race/race_setup.h"
#include "race/series.h"
#include "race/time_trial.h"
#include "race/timing.h"
#include "race/timing_bike.h"
#include "track/timing_gates.h"
#include "replay/demo.h"
#include "robot/autopilot.h"
#include "race/line_learning.h"
#include "robot/lines.h"
#include "sim/assembly.h"
#include "sim/world.h"
#include "track/track_load.h"

bool track_is_loaded() { return track_loaded(); }
bool timing_is_active() { return race_course.active; }

bool race_leader_finished() {
  if (race_timing.standings_count <= 0) return false;
  // standings[0] is the leader. When a time limit is set, race_laps is RACE_NO_LIMIT_LAPS, so the
  // leader only finishes after that many laps.
  return laps_completed(race_timing.standings[0].slot) >= race_timing.race_laps;
}

// A time-trial attempt counts as running while slot 0 holds a bike.
bool time_trial_attempt_running() { return race_session.time_trial && bike_slot_bike(0) != nullptr; }
void time_trial_abort_attempt() { time_trial_attempt(); }
int standings_neighbour(int slot, int direction) { return standings_step(slot, direction); }

static int32_t configured_time_limit() {
  // The minutes setting is converted to seconds and then divided by TICK_LENGTH to give ticks.
  return (int32_t)(settings.minutes.value * 60 / TICK_LENGTH);
}

void race_restart_rotated() {
  // Each gate's choice moves one gate along, wrapping 39 to 0. Recording is on when the record
  // setting's index is 1, and no track folder is given, so set-up falls back to the menu's Track
  // choice.
  lineup_rotate(race_lineup, 1);
  race_setup_args a = {race_lineup, false, settings.record.selected == 1, configured_time_limit(),
                       (int32_t)settings.laps.value, settings.skill.selected, nullptr, nullptr, false, 0};
  if (!race_setup(a)) post_message("Can't start the next race");
}

void session_world_create() {
  object_grid_clear(1);
  if (!sim_world_create()) log_printf("Can't create the physics world\n");
}

void session_shutdown() {
  series_record();
  // Skills are released and lines saved only when a track is loaded and learning is on; lines_save
  // reads track_state.folder, so it must come before track_unload.
  lines_release_skills(track_loaded() && run_opts.learn_lines);
  if (track_loaded() && run_opts.learn_lines) lines_save(track_state.folder);
  lines_clear();
  race_release_bikes();
  autopilot_clear_all();
  demo_stop_playback();
  demo_stop_recording();
  timing_bikes_reset();
  track_unload();
  sim_world_destroy();
  object_grid_free();
  series_free_all();
  learning_free_all();
}

void session_clear_slots() {
  // Every slot is emptied and marked remote, and every gate of the start-up lineup is set to
  // empty.
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) bike_slot_set(s, nullptr, BIKE_REMOTE);
  for (int g = 0; g < LINEUP_GATES; g++) race_lineup[g] = LINEUP_EMPTY;
}

void lineup_set(int gate, int kind) {
  // Out-of-range gates and negative kinds are ignored; any other value is stored as given, and
  // lineup_working later treats unknown values as empty.
  if (gate < 0 || gate >= LINEUP_GATES || kind < LINEUP_EMPTY) return;
  race_lineup[gate] = kind;
}

bool race_setup_startup(const char *folder, bool demo_playing) {
  // The start-up race has no time limit, 1000 laps and no recording; a null folder lets track
  // choice fall back to the demo's track or the menu's.
  race_setup_args a = {race_lineup, demo_playing, false, 0, 1000, settings.skill.selected, folder, nullptr, false, 0};
  if (race_setup(a)) return true;
  post_messagef("Can't set up a race on '%s'", folder ? folder : "");
  return false;
}

void series_list_build(int demo_count) {
  series_load_all(demo_count, {track_list.display, track_list.names, track_list.count});
}
void time_trial_before_tick() { time_trial_note_laps(); }
void time_trial_after_tick() { time_trial_lap_bookkeeping(); }
void false_start_check(int slot) { race_false_start_check(slot); }
void timing_and_learning_update(int slot) {
  learning_before_crossing(slot);
  const bike *b = bike_slot_bike(slot);
  // The gate count and down state are read before timing_update_bike changes them; an out-of-range
  // slot reads entry 0 instead of indexing outside the table.
  const int32_t before = race_timing.bikes[slot < 0 || slot >= TIMING_SLOTS ? 0 : slot].gates_passed;
  const bool was_down = b && b->down_flag != 0;
  timing_update_bike(slot);
  // A crossing always changes the count (the gate just passed is never tried again).
  if (b && race_timing.bikes[slot].gates_passed != before) learning_after_crossing(slot, before, was_down);
}
void start_gate_step() { start_gate_update(); }
