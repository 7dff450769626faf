// race_setup in its fixed order, and releasing the field.
#include "race/race_setup.h"
#include "race/return_to_course.h"
#include "race/race_events.h"

#include <cstdio>
#include <cstring>

#include "base/game_clock.h"
#include "base/message_log.h"
#include "base/run_options.h"
#include "config/settings.h"
#include "platform/log.h"
#include "race/line_learning.h"
#include "race/results.h"
#include "race/rider_settings.h"
#include "race/series.h"
#include "race/time_trial.h"
#include "race/timing.h"
#include "race/timing_bike.h"
#include "replay/demo.h"
#include "robot/autopilot.h"
#include "robot/lines.h"
#include "robot/roster.h"
#include "sim/assembly.h"
#include "sim/bike_spec.h"
#include "sim/ground.h"
#include "sim/world.h"
#include "track/flaggers.h"
#include "track/track_load.h"

// Shared state written by the set-up steps and read by the session wrappers: slot personalities,
// race length, time-trial and demo flags, and the viewed slot.
race_session_state race_session;


namespace {

// Passed to flaggers_race_set together with the race and halfway lap counts.
constexpr float FLAGGER_CUE_SECONDS = 5;

// Captions go to the installed hook; without one they are logged only at debug level 1 or above.
void caption(const char *text) {
  // The caption screen logs what it shows; each caption reaches the log once.
  if (race_events->caption) race_events->caption(text);
  else if (debug_level >= 1)
    log_printf("%s\n", text);
}

// Texture choice of a settings item as a data name, nullptr for "default".
const char *variant(const choice_item &item) {
  // A missing name table or an out-of-range selection gives nullptr; nonempty then passes that to
  // bike_create as no texture.
  if (!item.data_names || item.selected < 0 || item.selected >= item.count) return nullptr;
  return item.data_names[item.selected];
}

// Both null and "" become nullptr, so bike_create sees a single form for none.
const char *nonempty(const char *s) { return s && *s ? s : nullptr; }

// snprintf truncates to the field size; a null source is written as an empty string.
void copy_text(char *dst, size_t size, const char *src) { snprintf(dst, size, "%s", src ? src : ""); }

// The "Track" choice's folder, or nullptr.
const char *menu_track() {
  const choice_item &t = settings.track;
  if (!t.data_names || t.selected < 0 || t.selected >= t.count) return nullptr;
  return t.data_names[t.selected];
}

// The description a recording writes for a bike we made ourselves.
void describe(int slot, const char *model, const char *number, const char *graphics, const char *wheels,
              const char *gear, const char *helmet) {
  // The record is zeroed first, so every byte not set below is zero in the demo's slot
  // description.
  demo_rider r;
  memset(&r, 0, sizeof r);
  copy_text(r.model, sizeof r.model, model);
  copy_text(r.plate, sizeof r.plate, number);
  copy_text(r.graphics_texture, sizeof r.graphics_texture, graphics);
  copy_text(r.wheel_texture, sizeof r.wheel_texture, wheels);
  copy_text(r.gear_texture, sizeof r.gear_texture, gear);
  copy_text(r.helmet_texture, sizeof r.helmet_texture, helmet);
  demo_set_slot_rider(slot, &r);
}

bike *create_described(int slot, const char *model, const char *number, const char *graphics,
                       const char *wheels, const char *gear, const char *helmet) {
  // The renamed model is both created and recorded, so playback asks for the same model name.
  const char *name = bike_spec_rename(model);
  bike *b = bike_create(name, slot, number, nonempty(graphics), nonempty(wheels), nonempty(gear), nonempty(helmet));
  // A description is recorded only when the bike was created.
  if (b) describe(slot, name, number, graphics, wheels, gear, helmet);
  return b;
}

bike *create_human(int slot, bool playing) {
  demo_rider r;
  // During playback the human slot rebuilds the bike the demo describes; otherwise, or when the
  // demo has no entry, the menu settings supply model, plate and textures.
  if (playing && demo_slot_rider(slot, &r))
    return create_described(slot, r.model, r.plate, r.graphics_texture, r.wheel_texture, r.gear_texture,
                            r.helmet_texture);
  return create_described(slot, choice_name(&settings.bike), settings.number.text, variant(settings.bike_texture),
                          variant(settings.wheel_texture), variant(settings.rider_texture),
                          variant(settings.head_texture));
}

bike *create_robot(int slot, int32_t value) {
  // Each call takes the next personality from the draw, so robots get their personalities in gate
  // order; when no roster entry comes back the gate stays empty.
  int32_t p = personality_take(&race_session.personalities, value);
  const robot_rider *r = robot_roster_at(p);
  if (!r) return nullptr;
  race_session.slot_personality[slot] = p;
  return create_described(slot, r->bike, r->number_text, r->graphics, r->wheels, r->rider_body, r->rider_head);
}

// Step 10 for one gate: the bike and its kind; nullptr leaves the slot empty.
bike *create_for_gate(int j, int32_t value, bool playing, const demo_rider *riders, int *kind) {
  if (value == LINEUP_HUMAN) {
    *kind = BIKE_LOCAL;
    return create_human(j, playing);
  }
  if (lineup_is_robot(value)) {
    *kind = BIKE_ROBOT;
    return create_robot(j, value);
  }
  *kind = BIKE_REMOTE;
  // Explicit rider descriptions in the set-up arguments take precedence over the playing demo's
  // own bikes for demo gates.
  if (value == LINEUP_DEMO && riders) {
    bike *b = demo_create_described(&riders[j], j);
    if (b) demo_set_slot_rider(j, &riders[j]);
    return b;
  }
  // While a demo plays, an empty gate within the demo's bike count still gets the demo's bike.
  if (value == LINEUP_DEMO || (value == LINEUP_EMPTY && playing && j < demo_bike_count()))
    return demo_create_bike(j, j);
  return nullptr;
}

// The personality is reset to -1 for every gate, so skipped or failed gates read -1 when the
// autopilot is set up.
void create_field(const working_lineup &w, bool playing, const demo_rider *riders) {
  caption("Loading bikes...");
  for (int j = 0; j < LINEUP_GATES; j++) {
    race_session.slot_personality[j] = -1;
    if (w.gates[j] == LINEUP_EMPTY && !(playing && j < demo_bike_count())) continue;
    int kind;
    bike *b = create_for_gate(j, w.gates[j], playing, riders, &kind);
    // A failed creation leaves the slot empty and remote.
    if (!b) {
      bike_slot_set(j, nullptr, BIKE_REMOTE);
      continue;
    }
    bike_slot_set(j, b, kind);
    if (race_events->voice_setup) race_events->voice_setup(j);

    grid_spot g = race_grid_spot(j, sim_ground.extent);
    race_place_bike(b, g.x, g.z, g.heading);

    // Only the local bike resets the false-start penalty and stores its starting chassis position.
    if (kind == BIKE_LOCAL) {
      race_session.false_start_penalty = 0;
      const dReal *p = dBodyGetPosition(b->chassis);
      for (int i = 0; i < 3; i++) race_session.false_start_position[i] = (float)p[i];
    }
    // Remote bikes, which come from demos, are disabled; local and robot bikes are enabled.
    if (kind == BIKE_REMOTE)
      bike_disable(b);
    else
      bike_enable(b);
    int32_t p = race_session.slot_personality[j];
    // Every created bike resets its autopilot; bikes that are not robots, and robots without a
    // roster entry, get personality 0.
    autopilot_reset(j, kind == BIKE_ROBOT && robot_roster_at(p) ? robot_roster_at(p)->personality : 0);
    if (kind == BIKE_ROBOT) {
      autopilot_set_name(j, run_opts.practice_mode ? "tester" : personality_name(robot_roster_at(p)->personality));
      // Skill -1 when the gate carries none, which means the race's skill.
      autopilot_set_skill(j, lineup_skill(w.gates[j]));
    }
  }
}

// Folder precedence: the argument, then the playing demo's folder, then the menu's Track choice.
bool choose_track(const race_setup_args &a, bool playing) {
  const char *folder = a.track;
  if (!folder && playing) folder = nonempty(demo_track_folder());
  if (!folder) folder = menu_track();
  if (!folder) {
    post_message("No track chosen");
    return false;
  }
  bool changed = race_events->editor_changed && race_events->editor_changed();
  // The loaded track is kept only for the same folder when neither the editor nor the track files
  // report a change.
  if (track_loaded() && !changed && !track_state.files_changed && strcmp(track_state.folder, folder) == 0)
    return true;
  // The track copies the name before it is released.
  char name[TRACK_NAME_SIZE];
  snprintf(name, sizeof name, "%s", folder);
  track_unload();
  // Called between unload and load, so the generations rise only on a real reload.
  if (race_events->new_generation) race_events->new_generation();
  if (track_load(name)) return true;
  post_messagef("Can't load track '%s'", name);
  return false;
}

void set_race_length() {
  if (race_session.time_limit > 0) {
    race_timing.race_laps = RACE_NO_LIMIT_LAPS;
    race_session.halfway_lap = RACE_NO_LIMIT_LAPS;
  } else {
    race_timing.race_laps = race_session.laps;
    // The halfway lap rounds up: 5 laps give 3, 4 laps give 2.
    race_session.halfway_lap = (race_session.laps + 1) / 2;
  }
  flaggers_race_set(FLAGGER_CUE_SECONDS, race_timing.race_laps, race_session.halfway_lap);
}

// Step 18.
void choose_view() {
  int v = race_session.viewed_slot;
  // Fallback order: the lineup's viewed slot if it holds a bike, then the standings leader, then
  // slot 0 when the slot is still -1.
  if (!bike_slot_bike(v) && race_timing.standings_count > 0) v = race_timing.standings[0].slot;
  if (v < 0) v = 0;
  race_session.viewed_slot = v;
  dJointGroupEmpty(sim.contact_group);
  bike *b = bike_slot_bike(v);
  const float *trackside = nullptr;
  float start[3];
  if (b) {
    if (bike_slot_kind(v) == BIKE_LOCAL) apply_rider_settings(b);
    const dReal *p = dBodyGetPosition(b->chassis);
    start[0] = (float)p[0];
    // The trackside start is 5 units above the viewed bike's chassis.
    start[1] = (float)p[1] + 5;
    start[2] = (float)p[2];
    trackside = start;
  }
  if (race_events->view_chosen) race_events->view_chosen(v, trackside);
}

}  // namespace

// Every slot is handled whether filled or not: voice released, bike destroyed, slot cleared to
// remote and its demo description dropped.
void race_release_bikes() {
  log_printf("Deallocating bikes\n");
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    if (race_events->voice_release) race_events->voice_release(s);
    bike_destroy(bike_slot_bike(s));
    bike_slot_set(s, nullptr, BIKE_REMOTE);
    demo_set_slot_rider(s, nullptr);
  }
  log_printf("Finished deallocating bikes\n");
}

// Returns false only when no track can be chosen or loaded. The step order matters because each
// step reads what earlier ones set: lines need the loaded folder, bikes need the lines and ground,
// and the view needs the standings.
bool race_setup(const race_setup_args &a) {
  // 1.
  series_record();
  caption("Resetting...");
  // 2. (the gate drop of step 5 is the generator's next output)
  int32_t drop;
  // The shuffle is seeded from sim_tick before step 5 zeroes it, so set-ups at the same tick give
  // the same personality order and drop.
  race_shuffle_and_drop((uint32_t)sim_tick, race_session.personalities.order, &drop);
  // taken returns to 0, so personality_take starts from the front of the new order.
  race_session.personalities.taken = 0;

  // 3.-4.
  caption("Remembering lines...");
  // The previous track's lines are saved and cleared before step 7 may change the folder; this is
  // skipped when no track is loaded.
  if (track_loaded()) {
    lines_release_skills(run_opts.learn_lines);
    if (run_opts.learn_lines) lines_save(track_state.folder);
    lines_clear();
  }
  // Playback continues only when requested and a demo is actually playing; recording always stops
  // here, and a new recording starts at step 13.
  const bool playing = a.play_demo && demo_is_playing();
  if (!playing) demo_stop_playback();
  demo_stop_recording();
  caption("Cleaning up...");
  race_release_bikes();
  autopilot_clear_all();
  timing_bikes_reset();
  return_to_course_reset();

  // 5.-6.
  sim_tick = 0;
  // A non-positive time limit means none, and laps are at least 1.
  race_session.time_limit = a.time_limit > 0 ? a.time_limit : 0;
  race_session.laps = a.laps > 0 ? a.laps : 1;
  race_session.skill = a.skill;
  // The caller's gate-drop tick when given, otherwise the drawn one; a playing demo then overrides
  // the drop, the limit and the laps with its own.
  race_start_tick = a.has_gate_drop ? a.gate_drop_tick : drop;
  if (playing) {
    race_start_tick = demo_gate_drop_tick();
    race_session.time_limit = demo_time_limit_ticks() > 0 ? demo_time_limit_ticks() : 0;
    if (demo_laps() > 0) race_session.laps = demo_laps();
  }
  race_session.time_trial = a.lineup == nullptr;
  race_session.demo_played = playing;
  // The given lineup becomes race_lineup, so a later rotation starts from it; the copy is skipped
  // when it already is race_lineup.
  if (a.lineup && a.lineup != race_lineup) memcpy(race_lineup, a.lineup, sizeof race_lineup);

  // 7.
  if (!choose_track(a, playing)) return false;
  if (debug_level >= 1) log_printf("Race set up on '%s', gate drop at tick %d\n", track_state.folder, (int)race_start_tick);

  // 8.
  if (race_session.time_trial) {
    race_session.last_lap_time = race_session.best_lap_time = 0;
    // A time trial starts its clock at 300 seconds' worth of ticks.
    sim_tick = (int32_t)(300 / TICK_LENGTH);
  }
  working_lineup w = lineup_working(a.lineup, playing);
  race_session.viewed_slot = w.viewed_slot;

  // 9.
  lines_load(track_state.folder, a.skill);
  // Each robot gate with its own skill also loads that skill's lines.
  for (int j = 0; j < LINEUP_GATES; j++)
    if (lineup_is_robot(w.gates[j]) && lineup_skill(w.gates[j]) >= 0)
      lines_load_skill(track_state.folder, lineup_skill(w.gates[j]));
  caption("Analyzing lines...");

  // 10.-12.
  create_field(w, playing, a.riders);

  // 13.
  if (a.record_demo) {
    // The recording header gets the time limit, laps, drop tick and time-trial flag as finally
    // chosen, including any demo overrides.
    demo_race r = {race_session.time_limit, race_session.laps, race_start_tick, race_session.time_trial};
    if (!demo_start_recording(track_state.folder, &r)) post_message("Can't record the demo");
  }
  if (race_events->roost_reset) race_events->roost_reset();
  learning_reset_all();
  unsigned long bytes = race_events->texture_memory ? race_events->texture_memory() : 0;
  // Shifting by 20 converts bytes to whole megabytes, rounded down.
  post_messagef("%d MB texture memory used\n", (int)(bytes >> 20));
  if (race_events->delete_stale) race_events->delete_stale();

  // 14.-16.
  set_race_length();
  for (int k = 0; k < START_POSITION_MAX; k++) race_session.start_gate_raise[k] = 1;
  // Both the per-position raise entries and the track's gate objects start raised.
  for (int k = 0; k < track_state.start_gate_count; k++) start_gate_object_set_raise(k, 1);
  // The time-trial attempt begins only after the race length is set.
  if (race_session.time_trial) time_trial_attempt();

  // 17.
  if (demo_is_recording()) demo_record_tick();
  if (playing) demo_play_block();
  race_timing.results_final = false;
  timing_sync_present();
  // Standings are built before choose_view, which falls back to the leader.
  standings_update();

  choose_view();
  // Called last, once the view is chosen, so the first frame's ground textures are made behind the
  // loading captions.
  if (race_events->prepared) race_events->prepared();
  return true;
}
