// The bot client of korvath-race ("--connect"): joins a race server with the
// game's own session, pacing and game tick, no window and no sound. The
// auto-pilot rides the local bike (or the test rider or a script) while the
// session sees a local human, so states and crossings flow as from a player.
// A race the bot joins running is ridden in warm-up and not counted: its
// races are those it is placed in. Each ends for the bot when the server
// closes it (with its order), or moves on, or, from a server that sends no
// order, 10 s after every rider has finished or been silent for a second; it
// then prints "race: N", "order:" with the slots in the server's order (its
// own standings order without one) and every rider's lap times. Posted
// messages go to standard output. Main thread only.
#pragma once
#include "race_options.h"

struct bike;

// Runs the bot for o.races races. Exit status: 0 after the races and the
// disconnect, 3 when refused (the server's error, an unknown track, a digest
// mismatch, no race before the timeout).
int bot_client_run(const race_tool_options &o);

// The human's drivers (korvath_race.cpp).
void drive_by_script(bike *b, double seconds);
void drive_by_test_rider(int slot, bike *b, double speed);
