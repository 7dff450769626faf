// Each install names the table of the lower layer first, then what the
// higher layer puts behind it.
#include "app/wiring.h"

#include "app/chat.h"
#include "app/main_loop.h"
#include "app/menu.h"
#include "app/net_wiring.h"
#include "base/message_log.h"
#include "config/controls_hotplug.h"
#include "editor/editor.h"
#include "game/online_ops.h"
#include "net/session.h"
#include "platform/device_hotplug.h"
#include "platform/log.h"
#include "race/race_events.h"
#include "race/results.h"
#include "race/rider_settings.h"
#include "race/timing.h"
#include "race/turn_hooks.h"
#include "render/particles.h"
#include "render/world_pass.h"
#include "replay/demo_net.h"
#include "robot/lines.h"
#include "robot/robot_hooks.h"
#include "robot/robot_race.h"
#include "robot/traffic.h"
#include "robot/turn_target.h"
#include "sim/collisions.h"
#include "sim/ground.h"
#include "sim/rider.h"
#include "sim/visuals.h"
#include "track/particle_sink.h"
#include "track/terrain_render.h"
#include "track/timing_gates.h"
#include "track/track_assets.h"
#include "track/track_load.h"

void wire_game() {
  // base: every posted message is also written to the log file (platform),
  // and the message ring times its lines by the main loop's frame clock (app).
  message_sink_install(&log_message_sink);
  message_log_set_clock(&loop.clock);
  // platform: a pad plugged in later resolves the bindings still missing (config).
  device_added_hook_set(controls_resolve_missing);
  // track: the simulation's ground view follows the loaded terrain (sim).
  track_load_ops_install(&sim_ground_track_ops);
  // track: thrown roost goes to the renderer's particle pool (render).
  particle_sink_install(&render_particle_sink);
  // track: a loaded course sizes the robots' riding-line store (robot).
  timing_lines_prepare_hook = lines_prepare;
  // track: a loaded track opens the editor when enabled; an unload frees it (editor).
  track_editor_init_hook = editor_track_loaded;
  track_editor_free_hook = editor_free;
  // sim: a collision clears the lines the robots were following (robot).
  forget_followed_lines_hook = forget_followed_lines;
  // sim: the turn-on-the-spot assist aims at the robots' line (robot), else
  // the next gate, and asks the race whether turning is allowed (race).
  line_turn_target_hook = line_turn_target;
  gate_turn_target_hook = next_gate_position;
  turn_on_spot_allowed_hook = turn_on_spot_allowed;
  // robot: the robots read gates passed, finish and lead from the timing (race).
  robot_race_install(&timing_robot_ops);
  // robot: online, a remote bike gone silent is not traffic (net).
  traffic_bike_silent_hook = net_bike_silent;
  // replay: a demo records whether the session is online (net).
  demo_net_install(&session_demo_net);
  // race: the server may turn arcade physics off (net).
  arcade_disabled_hook = net_arcade_disabled;
  // race: online, a silent remote rider no longer holds the race open (net).
  results_rider_silent_hook = net_rider_silent;
  // race: set-up and loading tell the view, captions, voices, texture
  // generations and the editor (app, which reaches render, sound, editor).
  race_events_install(&loop_race_events);
  // game: the tick's online steps, the remote bikes and the local bike's
  // collisions (net).
  game_online_install(&net_online_ops);
  // net: the session's clock is the main loop's, its datagrams go over UDP,
  // and it asks the track list and the rider menu (app).
  net_reset();
  net_clock = loop_clock;
  net_transport = &net_udp_transport;
  net_game.track_known = net_track_known;
  net_game.chooser_open = menu_rider_screen_open;
  // app: the chat line starts empty.
  chat_reset();
}

namespace {

struct wired {
  const char *name;
  bool set;
};

template <int N> const char *first_missing(const wired (&list)[N]) {
  for (const wired &w : list)
    if (!w.set) return w.name;
  return nullptr;
}

}  // namespace

const char *wiring_first_missing_game() {
  const net_game_ops &g = net_game;
  const wired list[] = {
      {"message_sink", message_sink_installed() != nullptr},
      {"message_log_clock", message_log_clock() == &loop.clock},
      {"device_added_hook", device_added_hook_installed()},
      {"track_load_ops", track_load_ops_installed() != nullptr},
      {"particle_sink", particle_sink_installed() != nullptr},
      {"timing_lines_prepare_hook", timing_lines_prepare_hook != nullptr},
      {"track_editor_init_hook", track_editor_init_hook != nullptr},
      {"track_editor_free_hook", track_editor_free_hook != nullptr},
      {"forget_followed_lines_hook", forget_followed_lines_hook != nullptr},
      {"line_turn_target_hook", line_turn_target_hook != nullptr},
      {"gate_turn_target_hook", gate_turn_target_hook != nullptr},
      {"turn_on_spot_allowed_hook", turn_on_spot_allowed_hook != nullptr},
      {"robot_race", robot_race_installed() != nullptr},
      {"traffic_bike_silent_hook", traffic_bike_silent_hook != nullptr},
      {"demo_net", demo_net_installed() != nullptr},
      {"arcade_disabled_hook", arcade_disabled_hook != nullptr},
      {"results_rider_silent_hook", results_rider_silent_hook != nullptr},
      {"race_events", race_events == &loop_race_events},
      {"game_online_ops", game_online_installed() == &net_online_ops},
      {"net_clock", net_clock != nullptr},
      {"net_transport", net_transport != nullptr},
      {"net_game.track_known", g.track_known != nullptr},
      {"net_game.setup_race", g.setup_race != nullptr},
      {"net_game.track_digest", g.track_digest != nullptr},
      {"net_game.record_setting", g.record_setting != nullptr},
      {"net_game.arcade_off", g.arcade_off != nullptr},
      {"net_game.arcade_setting", g.arcade_setting != nullptr},
      {"net_game.chooser_open", g.chooser_open != nullptr},
      {"net_game.player_description", g.player_description != nullptr},
  };
  return first_missing(list);
}

const char *wiring_first_missing_render() {
  const track_asset_ops &a = track_assets;
  const terrain_render_ops &t = terrain_render;
  const wired list[] = {
      {"track_caption_hook", track_caption_hook != nullptr},
      {"track_assets.load_texture", a.load_texture != nullptr},
      {"track_assets.normal_map", a.normal_map != nullptr},
      {"track_assets.spec_map", a.spec_map != nullptr},
      {"track_assets.load_model", a.load_model != nullptr},
      {"track_assets.start_animation", a.start_animation != nullptr},
      {"track_assets.stop_animation", a.stop_animation != nullptr},
      {"terrain_render.lod_build", t.lod_build != nullptr},
      {"terrain_render.texture_by_name", t.texture_by_name != nullptr},
      {"terrain_render.low_detail_make", t.low_detail_make != nullptr},
      {"terrain_render.detail_make", t.detail_make != nullptr},
      {"terrain_render.decals_read", t.decals_read != nullptr},
      {"terrain_render.decals_store", t.decals_store != nullptr},
      {"terrain_render.before_deform", t.before_deform != nullptr},
      {"terrain_render.after_deform", t.after_deform != nullptr},
      {"terrain_render.shading_renew", t.shading_renew != nullptr},
      {"terrain_render.lod_resume", t.lod_resume != nullptr},
      {"terrain_render.texture_bytes", t.texture_bytes != nullptr},
      {"terrain_render.free_all", t.free_all != nullptr},
      {"bike_visual_ops.load", bike_visual_ops_table.load != nullptr},
      {"bike_visual_ops.release", bike_visual_ops_table.release != nullptr},
      {"world_ground_drawn", world_ground_drawn},
  };
  return first_missing(list);
}
