// Bottom layer first; each install names the lower layer's table, then what
// the higher layer puts behind it.
#include "server_wiring.h"

#include "base/message_log.h"
#include "platform/log.h"
#include "robot/lines.h"
#include "sim/ground.h"
#include "track/timing_gates.h"
#include "track/track_load.h"

void wire_server() {
  // base: posted messages (a track that fails to load) go to the log file (platform).
  message_sink_install(&log_message_sink);
  // track: the simulation's ground view follows the loaded terrain (sim).
  track_load_ops_install(&sim_ground_track_ops);
  // track: a loaded course sizes the riding-line store, as in the game (robot).
  timing_lines_prepare_hook = lines_prepare;
}

const char *wiring_first_missing_server() {
  if (!message_sink_installed()) return "message_sink";
  if (!track_load_ops_installed()) return "track_load_ops";
  if (!timing_lines_prepare_hook) return "timing_lines_prepare_hook";
  return nullptr;
}
