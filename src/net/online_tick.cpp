// The game tick's network steps for remote bikes: placing them from their
// history or carrying them forward, and keeping their velocities across the
// world step (they are placed by the network, not simulated), and the local
// bike's collisions; handed to the game tick as its online table.
#include "base/heap_sort.h"
#include "game/online_ops.h"
#include "net/session.h"
#include "replay/state_history.h"
#include "sim/assembly.h"
#include "sim/bike.h"
#include "sim/collide_pass.h"
#include "sim/collisions.h"
#include "sim/step.h"
#include "sim/world.h"

namespace {

bool remote(int s) { return bike_slot_bike(s) && bike_slot_kind(s) == BIKE_REMOTE; }

// Fastest first: 1 when the first bike is slower.
int compare_speed(const void *a, const void *b) {
  double sa = bike_speed(*(bike *const *)a), sb = bike_speed(*(bike *const *)b);
  return sa < sb ? 1 : sa > sb ? -1 : 0;
}

// The local bike with the placed objects, then (once placed in the race) with
// every remote bike heard from in the last second, fastest first.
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

}  // namespace

void net_update_remote_bikes() {
  const bool placed = net_player_placed();
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    if (!remote(s)) continue;
    bike *b = bike_slot_bike(s);
    if (!placed) {
      uint8_t state[PACKED_STATE_SIZE];
      history_lookup(s, sim_tick - NET_HISTORY_LAG, state);
      bike_apply_packed_state(b, state, 5, 1);
      continue;
    }
    int64_t k = (int64_t)sim_tick - net_last_state_tick(s);
    if (k > 0) bike_extrapolate(b, k < NET_EXTRAPOLATE_MAX ? (int)k : NET_EXTRAPOLATE_MAX);
  }
}

void net_save_remote_velocities() {
  for (int s = 0; s < BIKE_SLOT_COUNT; s++)
    if (remote(s)) bike_save_velocities(bike_slot_bike(s));
}

void net_restore_remote_velocities() {
  for (int s = 0; s < BIKE_SLOT_COUNT; s++)
    if (remote(s)) bike_restore_velocities(bike_slot_bike(s));
}

bool net_slot_collides(int slot) {
  int64_t age = (int64_t)sim_tick - net_last_state_tick(slot);
  return age * TICK_LENGTH < 1;
}

const game_online_ops net_online_ops = {
    net_session_active, net_update_remote_bikes, collide_online, net_save_remote_velocities,
    net_restore_remote_velocities,
};

bool net_bike_silent(int slot) { return net_session_active() && remote(slot) && !net_slot_collides(slot); }

bool net_rider_silent(int slot) {
  return net_session_active() && slot != net.slot && !net_slot_collides(slot);
}
