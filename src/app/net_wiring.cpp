#include "app/net_wiring.h"

#include "app/main_loop.h"
#include "app/menu.h"
#include "base/run_options.h"
#include "game/online_ops.h"
#include "net/session.h"
#include "track/track_list.h"

namespace {

double loop_clock() { return loop.clock; }
bool track_known(const char *folder) { return track_list_find(folder) >= 0; }

}  // namespace

void net_wiring_start() {
  net_clock = loop_clock;
  net_game.track_known = track_known;
  // The session holds rider updates back while the player is still choosing.
  net_game.chooser_open = menu_rider_screen_open;
  // The game tick's online steps.
  game_online_install(&net_online_ops);
  net_set_options(run_opts.has_password ? run_opts.password : nullptr, run_opts.fake_lag, run_opts.fake_loss);
  if (run_opts.has_server) net_set_address(run_opts.server);
}
