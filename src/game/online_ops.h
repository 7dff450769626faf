// The game tick's online steps, filled in by the multiplayer session, which
// sits above the tick: whether a session is running, and the remote bikes'
// part of the tick. With no table installed (or `active` unset) every tick
// runs offline. Main thread only.
#pragma once

struct game_online_ops {
  // Connected: the tick takes its online path this tick.
  bool (*active)();
  // Remote bikes carried forward to the current tick from their last states.
  void (*update_remote_bikes)();
  // The local bike's collisions: placed objects, then the remote bikes.
  void (*collide)();
  // Remote bikes keep their velocities across the world step.
  void (*save_remote_velocities)();
  void (*restore_remote_velocities)();
};

// The table must outlive its use; nullptr removes it. Returns the one it replaces.
const game_online_ops *game_online_install(const game_online_ops *ops);
const game_online_ops *game_online_installed();
