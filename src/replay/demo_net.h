// What recording needs of the network session: whether one is active and
// whether the player has a place in it. Filled in by the session module; with
// no table (or an empty entry) the game is offline.
#pragma once

struct demo_net_ops {
  bool (*session_active)();
  bool (*player_placed)();
};
// The table must outlive its use; nullptr removes it.
void demo_net_install(const demo_net_ops *ops);
const demo_net_ops *demo_net_installed();
