// Joins the multiplayer session to the application: its clock, the track
// list, the command line's server options, and the game tick's online steps.
#pragma once

// After the command line and the track list (start-up): the session's
// clock and track look-up, the game tick's online table, and "--connect",
// "--password", "--fake-lag", "--fake-loss".
void net_wiring_start();
