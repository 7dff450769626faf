// The test programs' wiring: every test program's main installs the game's
// tables and hooks (wire_game) before the first test, as the game does at
// start-up. A test that installs a fake on purpose puts the wired entry back
// in its tear-down (e.g. race_events_install(&loop_race_events)).
#pragma once

void wire_tests();
// Empties every table and hook any program's wiring fills, so that a wiring
// test sees only what the wiring under test installs. Call wire_tests after.
void unwire_all();
