// Joins the multiplayer session to the application: its clock and track
// look-up (installed by the game's wiring), the command line's server
// options.
#pragma once

// The session's clock: the main loop's frame clock (seconds).
double loop_clock();
// The track list holds the folder.
bool net_track_known(const char *folder);
// After the command line and the track list (start-up): "--connect",
// "--password", "--fake-lag", "--fake-loss".
void net_wiring_start();
