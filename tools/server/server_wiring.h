// korvath-server's wiring: the server reads tracks (for their digests and
// gate counts) and nothing else of the game, so it installs only what a
// track load reaches. Called once at the top of main.
#pragma once

void wire_server();
// The first table or hook wire_server fills that is empty; nullptr when all
// are set.
const char *wiring_first_missing_server();
