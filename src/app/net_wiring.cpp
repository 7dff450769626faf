#include "app/net_wiring.h"

#include "app/game_tick.h"
#include "base/heap_sort.h"
#include "app/main_loop.h"
#include "app/menu.h"
#include "base/run_options.h"
#include "track/track_list.h"
#include "net/session.h"
#include "sim/bike.h"
#include "sim/collisions.h"
#include "sim/world.h"

double loop_clock() { return loop.clock; }
bool net_track_known(const char *folder) { return track_list_find(folder) >= 0; }

namespace {

// Fastest first: 1 when the first bike is slower.
int compare_speed(const void *a, const void *b) {
  double sa = bike_speed(*(bike *const *)a), sb = bike_speed(*(bike *const *)b);
  return sa < sb ? 1 : sa > sb ? -1 : 0;
}

}  // namespace

void net_wiring_start() {
  net_set_options(run_opts.has_password ? run_opts.password : nullptr, run_opts.fake_lag, run_opts.fake_loss);
  if (run_opts.has_server) net_set_address(run_opts.server);
}

void collide_online() {
  const int own = net.slot;
  bike *local = own >= 0 && own < BIKE_SLOT_COUNT ? bike_slot_bike(own) : nullptr;
  // The collected set includes the local bike, so ties sort as on every
  // other client; it is never collided with itself.
  bike *collected[BIKE_SLOT_COUNT];
  int n = 0;
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    bike *b = bike_slot_bike(s);
    if (!b) continue;
    if (b == local || (bike_slot_kind(s) == BIKE_REMOTE && net_slot_collides(s))) collected[n++] = b;
  }
  if (!local) return;
  collide_with_objects(local);
  if (!net_player_placed()) return;
  heap_sort(collected, n, sizeof collected[0], compare_speed);
  for (int i = 0; i < n; i++)
    if (collected[i] != local) bike_collide_pair(local, collected[i]);
}
