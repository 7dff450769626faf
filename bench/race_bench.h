// The race the drawn benchmarks measure: a personal folder in a fresh
// temporary folder, the release data, a w x h window (offscreen unless
// SDL_VIDEODRIVER says otherwise) with the renderer started, and 40 robots
// set up in the gates of the default course on a fixed tick. Roost is dropped
// at set-up, as the game does.
#pragma once
#include <stdlib.h>

#include "base/run_options.h"
#include "config/controls.h"
#include "config/run_options_derive.h"
#include "config/settings.h"
#include "data/data.h"
#include "platform/sdl/video_sdl.h"
#include "platform/video.h"
#include "race/lineup.h"
#include "race/race_events.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "render/frame.h"
#include "render/particles.h"
#include "render/render_assets.h"
#include "sim/world.h"

namespace race_bench {

inline const bool offscreen = setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0;

inline void drop_roost() { particles_clear(); }
inline const race_events_ops events = {nullptr, nullptr, nullptr, nullptr, drop_roost, render_texture_memory,
                                       render_new_generation, render_delete_stale, nullptr, render_prepare_race};

// `folder_pattern` is a mkdtemp pattern; `adjust` (may be null) changes the
// settings before the renderer starts. False when the window, the renderer or
// the race can't be had.
inline bool open(int w, int h, char *folder_pattern, void (*adjust)()) {
  (void)offscreen;
  const char *home = mkdtemp(folder_pattern);
  setenv("KV_HOME", KV_GAME_DIR, 1);
  setenv("XDG_DATA_HOME", home ? home : "/tmp", 1);
  data_reset();
  video_install(&sdl_video);
  settings_defaults();
  if (adjust) adjust();
  run_options_defaults(&run_opts);
  run_options_derive(&run_opts);
  run_opts.learn_lines = false;
  if (!window_open("Korvath", w, h, 32, false) || !render_startup(false)) return false;
  race_events_install(&events);
  controls_resolve();
  session_world_create();
  session_clear_slots();
  sim_tick = 7;
  int32_t lineup[LINEUP_GATES];
  for (int32_t &g : lineup) g = LINEUP_ROBOT;
  race_setup_args a = {};
  a.lineup = lineup, a.laps = 3, a.skill = 1, a.track = "dozavurozu";
  return race_setup(a);
}

}  // namespace race_bench
