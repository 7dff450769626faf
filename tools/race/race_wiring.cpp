// Bottom layer first; each install names the lower layer's table, then what
// the higher layer puts behind it. The race events stay the race's own empty
// table: nothing is drawn or heard.
#include "race_wiring.h"

#include "base/message_log.h"
#include "game/online_ops.h"
#include "net/session.h"
#include "platform/log.h"
#include "race/results.h"
#include "race/rider_settings.h"
#include "race/timing.h"
#include "race/turn_hooks.h"
#include "render/particles.h"
#include "replay/demo_net.h"
#include "robot/lines.h"
#include "robot/robot_hooks.h"
#include "robot/robot_race.h"
#include "robot/traffic.h"
#include "robot/turn_target.h"
#include "sim/collisions.h"
#include "sim/ground.h"
#include "sim/rider.h"
#include "track/particle_sink.h"
#include "track/timing_gates.h"
#include "track/track_list.h"
#include "track/track_load.h"

static bool track_known(const char *folder) { return track_list_find(folder) >= 0; }

void wire_race_tool() {
  // base: posted messages also go to the log file (platform).
  message_sink_install(&log_message_sink);
  // track: the simulation's ground view follows the loaded terrain (sim).
  track_load_ops_install(&sim_ground_track_ops);
  // track: roost flies in the renderer's pool, drawn or not, so a headless
  // race digs the ground as a drawn one does (render).
  particle_sink_install(&render_particle_sink);
  // track: a loaded course sizes the robots' riding-line store (robot).
  timing_lines_prepare_hook = lines_prepare;
  // sim: a collision clears the lines the robots were following (robot).
  forget_followed_lines_hook = forget_followed_lines;
  // sim: the turn-on-the-spot assist's targets and permission (robot, race).
  line_turn_target_hook = line_turn_target;
  gate_turn_target_hook = next_gate_position;
  turn_on_spot_allowed_hook = turn_on_spot_allowed;
  // robot: the robots read gates passed, finish and lead from the timing (race).
  robot_race_install(&timing_robot_ops);
  // robot: a bot client's remote bike gone silent is not traffic (net).
  traffic_bike_silent_hook = net_bike_silent;
  // replay: a recorded demo asks whether the session is online (net).
  demo_net_install(&session_demo_net);
  // race: a bot client's server may turn arcade physics off, and a silent
  // remote rider no longer holds the race open (net).
  arcade_disabled_hook = net_arcade_disabled;
  results_rider_silent_hook = net_rider_silent;
  // game: the tick's online steps for a bot client (net).
  game_online_install(&net_online_ops);
  // net: an idle session over UDP that knows the track list (the bot client).
  net_reset();
  net_transport = &net_udp_transport;
  net_game.track_known = track_known;
}

const char *wiring_first_missing_race_tool() {
  const struct {
    const char *name;
    bool set;
  } list[] = {
      {"message_sink", message_sink_installed() != nullptr},
      {"track_load_ops", track_load_ops_installed() != nullptr},
      {"particle_sink", particle_sink_installed() != nullptr},
      {"timing_lines_prepare_hook", timing_lines_prepare_hook != nullptr},
      {"forget_followed_lines_hook", forget_followed_lines_hook != nullptr},
      {"line_turn_target_hook", line_turn_target_hook != nullptr},
      {"gate_turn_target_hook", gate_turn_target_hook != nullptr},
      {"turn_on_spot_allowed_hook", turn_on_spot_allowed_hook != nullptr},
      {"robot_race", robot_race_installed() != nullptr},
      {"traffic_bike_silent_hook", traffic_bike_silent_hook != nullptr},
      {"demo_net", demo_net_installed() != nullptr},
      {"arcade_disabled_hook", arcade_disabled_hook != nullptr},
      {"results_rider_silent_hook", results_rider_silent_hook != nullptr},
      {"game_online_ops", game_online_installed() == &net_online_ops},
      {"net_transport", net_transport != nullptr},
      {"net_game.track_known", net_game.track_known != nullptr},
  };
  for (const auto &w : list)
    if (!w.set) return w.name;
  return nullptr;
}
