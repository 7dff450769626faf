#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/command_line.h"
#include "app/frame_stats.h"
#include "game/game_tick.h"
#include "sim/world.h"
#include "app/main_loop.h"
#include "app/menu.h"
#include "base/message_log.h"
#include "base/run_options.h"
#include "config/run_options_derive.h"
#include "app/net_wiring.h"
#include "app/screenshot.h"
#include "app/video_mode_list.h"
#include "app/wiring.h"
#include "track/track_list.h"
#include "config/config_file.h"
#include "config/controls.h"
#include "config/controls_hotplug.h"
#include "config/settings.h"
#include "config/texture_variants.h"
#include "data/data.h"
#include "net/session.h"
#include "platform/devices.h"
#include "platform/log.h"
#include "platform/script.h"
#include "platform/video.h"
#include "race/lineup.h"
#include "race/race_session.h"
#include "render/frame.h"
#include "game/demo_seek.h"
#include "sound/engine_sound.h"

static const char DEFAULT_TRACK[] = "dozavurozu";

[[noreturn]] static void out_of_memory() {
  std::set_new_handler(nullptr);
  sound_stop();
  window_close();
  message_box("Error", "Out of virtual memory");
  std::_Exit(1);
}

static bool wait_for_drawable_size() {
  int w, h;
  for (int i = 0; i < 162; i++) {
    if (window_drawable_size(&w, &h)) return true;
    window_pump_events();
    sleep_seconds(1.0 / 16);
  }
  return false;
}

static void shutdown_all() {
  screenshot_finish();  // a picture being saved is finished, never cut off
  net_drop();
  session_shutdown();
  controls_release();
  devices_close_all();
  sound_stop();
  render_shutdown();
  window_close();
  config_write();
}

static int program_run(int argc, char **argv, const char *release_digest) {
  // Every table and hook first: anything below may post, load or time.
  wire_game();
  std::set_new_handler(out_of_memory);
  if (parse_info_options(argc, argv) != PARSE_CONTINUE) return 0;
  install_quit_signals();

  // 1. Tables and local defaults.
  action_table_reset();
  main_loop_defaults();
  run_options_defaults(&run_opts);
  settings_defaults();

  // 3. Game data (the check also names the default log file).
  if (!check_game_data(release_digest)) {
    message_box("Problem starting Korvath", "Can't find game data\n");
    return 0;
  }

  // 4.-8. Histories and messages, video modes, texture variants, configuration.
  memset(settings.server_history, 0, sizeof settings.server_history);
  message_log_clear();
  build_video_mode_list();
  texture_variants_build_all();
  config_read();

  // 9. Slots, derived render settings, then the command line over them.
  session_clear_slots();
  run_options_derive(&run_opts);
  int status = parse_command_line(argc, argv, &run_opts);
  if (status != PARSE_CONTINUE) return status;
  if (debug_level >= 1)
    log_printf("Render settings: texture detail %d, ground texture drop %d, ground texture size %d, "
               "terrain detail %f, lod scale %f, lod bias %f, roost frequency %d\n",
               (int)run_opts.texture_detail, (int)run_opts.ground_texture_drop, (int)run_opts.ground_texture_size,
               run_opts.terrain_detail, run_opts.lod_scale, run_opts.lod_bias, (int)run_opts.roost_frequency);

  // 10.-14. The server picks the track; track, demo and series lists.
  if (run_opts.has_server) run_opts.has_track = false;
  if (!track_list_build()) {
    fprintf(stderr, "No tracks found\n");
    return 1;
  }
  settings.track.names = track_list.display;
  settings.track.data_names = track_list.names;
  settings.track.count = track_list.count;
  demo_list_build();
  series_list_build(demo_list.count);
  int start = track_list_find(run_opts.has_track ? run_opts.track : DEFAULT_TRACK);
  if (start >= 0) settings.track.selected = start;

  // 15.-16. Window and sound.
  bool windowed = settings.video_mode.selected == 1;
  int width = settings.xres, height = settings.yres;
  if (!windowed) video_mode_size(settings.video_mode.selected, &width, &height);
  if (!window_open("Korvath", width, height, run_opts.depth, !windowed)) return 1;
  if (!script_start_from_option()) log_printf("Input script not started\n");
  if (sound_start(run_opts.has_record_audio ? run_opts.record_audio : nullptr, run_opts.no_sound) ==
      SOUND_RECORD_FILE_FAILED)
    post_messagef("Can't open \"%s\"", run_opts.record_audio);

  // 17. Without a drawable size the loop is skipped.
  if (wait_for_drawable_size()) {
    // 18.-22. GL, controls, physics world, a demo named on the command line.
    render_startup(run_opts.flat_shading);
    controls_resolve();
    session_world_create();
    bool demo = false;
    if (run_opts.has_demo) {
      char track[RUN_TEXT_CAPACITY];
      demo = demo_open_playback(run_opts.demo, track, sizeof track);
      if (demo) {
        snprintf(run_opts.track, sizeof run_opts.track, "%s", track);
        run_opts.has_track = true;
      }
    }
    // 23.-24. A robot rides on the title screen unless a demo plays.
    session_clear_slots();
    if (!demo) lineup_set(0, GATE_ROBOT);
    // A demo races its own riders; a named track races the configured lineup.
    if (run_opts.has_track && demo)
      race_setup_startup(run_opts.track, demo);
    else if (run_opts.has_track) {
      // The warp's next races rotate on from the configured lineup.
      for (int g = 0; g < LINEUP_GATES; g++) lineup_set(g, lineup_from_choice(settings.gates[g].selected));
      if (!configured_race_start(run_opts.track)) post_messagef("Can't set up a race on '%s'", run_opts.track);
    }

    // 25.
    net_wiring_start();
    main_loop_begin(run_opts.has_server, run_opts.has_track);
    log_printf("Main loop started\n");
    script_restart_clock(input_time());
    if (run_opts.has_frame_stats) frame_stats_open(run_opts.frame_stats);
    main_loop_run();
    frame_stats_close();
    log_printf("Main loop ended after %lld frames, %d ticks\n", (long long)loop.frames, (int)sim_tick);
  }
  shutdown_all();
  return 0;
}

// Whatever path start-up or shutdown ends on, the lists built from the data
// names and the file index are released before the process exits.
int program_main(int argc, char **argv, const char *release_digest) {
  int status = program_run(argc, argv, release_digest);
  name_list_free(&track_list);
  name_list_free(&demo_list);
  texture_variants_release_all();
  data_reset();
  return status;
}
