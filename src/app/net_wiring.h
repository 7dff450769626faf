// Joins the multiplayer session to the application: its clock, the track
// list, the command line's server options, and the game tick's online
// collision step.
#pragma once

// After the command line and the track list (start-up): the session's
// clock and track look-up, and "--connect", "--password", "--fake-lag",
// "--fake-loss".
void net_wiring_start();
// The game tick's online collisions: the local bike with the placed objects,
// then (once placed in the race) with every remote bike heard from in the
// last second, fastest first.
void collide_online();
