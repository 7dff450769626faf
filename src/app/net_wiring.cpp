/*
 * Answers the session's clock and track queries from the main loop and the track list, and hands
 * the command line's password, lag, loss and server options to the session.
 */
#include "app/net_wiring.h"

#include "app/main_loop.h"
#include "app/menu.h"
#include "base/run_options.h"
#include "game/online_ops.h"
#include "net/session.h"
#include "track/track_list.h"

double loop_clock() { return loop.clock; }
bool net_track_known(const char *folder) { return track_list_find(folder) >= 0; }

namespace {

}  // namespace

void net_wiring_start() {
  net_set_options(run_opts.has_password ? run_opts.password : nullptr, run_opts.fake_lag, run_opts.fake_loss);
  if (run_opts.has_server) net_set_address(run_opts.server);
}
