// The game tick's network steps for remote bikes: placing them from their
// history or carrying them forward, and keeping their velocities across the
// world step (they are placed by the network, not simulated).
#include "net/session.h"
#include "replay/state_history.h"
#include "sim/assembly.h"
#include "sim/bike.h"
#include "sim/step.h"
#include "sim/world.h"

namespace {

bool remote(int s) { return bike_slot_bike(s) && bike_slot_kind(s) == BIKE_REMOTE; }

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

bool net_rider_silent(int slot) {
  return net_session_active() && slot != net.slot && !net_slot_collides(slot);
}
