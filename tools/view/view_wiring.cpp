// Bottom layer first; each install names the lower layer's table, then what
// fills it.
#include "view_wiring.h"

#include "base/message_log.h"
#include "platform/log.h"
#include "platform/video.h"
#include "render/particles.h"
#include "sim/ground.h"
#include "track/particle_sink.h"
#include "track/track_load.h"

void wire_view_tool() {
  // base: posted messages go to the log file (platform).
  message_sink_install(&log_message_sink);
  // platform: the SDL window backend whatever KOBA_OPTIONS says (platform's SDL backend).
  video_install(&sdl_video);
  // track: the simulation's ground view follows the loaded terrain (sim).
  track_load_ops_install(&sim_ground_track_ops);
  // track: the particle pool empties with the track it belongs to (render).
  particle_sink_install(&render_particle_sink);
}

const char *wiring_first_missing_view_tool() {
  if (!message_sink_installed()) return "message_sink";
  if (video_current() != &sdl_video) return "video";
  if (!track_load_ops_installed()) return "track_load_ops";
  if (!particle_sink_installed()) return "particle_sink";
  return nullptr;
}
