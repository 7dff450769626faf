// korvath-race's wiring: the tables and hooks a headless race needs (no
// window, no sound, no editor), installed once before anything else runs.
// The bot client mode adds its run-time installs itself: the scaled clock
// around a bot run and the session clock that follows it.
#pragma once

void wire_race_tool();
// The first table or hook wire_race_tool fills that is empty; nullptr when
// all are set.
const char *wiring_first_missing_race_tool();
