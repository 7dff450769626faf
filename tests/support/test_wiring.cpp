/*
 * wire_tests installs the game's own wiring; unwire_all clears a fixed list of tables and hooks,
 * some by installing nullptr and the rest by assigning nullptr to hook variables, including the
 * network clock, the transport and two net_game callbacks. A wiring test calls unwire_all,
 * installs what it tests, and then calls wire_tests to restore the full set.
 */
#include "support/test_wiring.h"

#include "app/wiring.h"
#include "base/message_log.h"
#include "game/online_ops.h"
#include "net/session.h"
#include "platform/device_hotplug.h"
#include "platform/video.h"
#include "race/race_events.h"
#include "race/results.h"
#include "race/rider_settings.h"
#include "replay/demo_net.h"
#include "robot/robot_race.h"
#include "robot/traffic.h"
#include "sim/collisions.h"
#include "sim/rider.h"
#include "track/particle_sink.h"
#include "track/timing_gates.h"
#include "track/track_load.h"

void wire_tests() { wire_game(); }

void unwire_all() {
  message_sink_install(nullptr);
  message_log_set_clock(nullptr);
  device_added_hook_set(nullptr);
  video_install(nullptr);
  track_load_ops_install(nullptr);
  particle_sink_install(nullptr);
  // These hooks are plain variables, so they are cleared by assignment rather than through an
  // install call.
  timing_lines_prepare_hook = nullptr;
  track_editor_init_hook = nullptr;
  track_editor_free_hook = nullptr;
  forget_followed_lines_hook = nullptr;
  line_turn_target_hook = nullptr;
  gate_turn_target_hook = nullptr;
  turn_on_spot_allowed_hook = nullptr;
  robot_race_install(nullptr);
  traffic_bike_silent_hook = nullptr;
  demo_net_install(nullptr);
  arcade_disabled_hook = nullptr;
  results_rider_silent_hook = nullptr;
  race_events_install(nullptr);
  game_online_install(nullptr);
  net_clock = nullptr;
  net_transport = nullptr;
  net_game.track_known = nullptr;
  net_game.chooser_open = nullptr;
}
