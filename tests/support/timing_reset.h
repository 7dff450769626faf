// Race timing as a fresh process has it, for fixtures: timing_bikes_reset
// clears what a race restart clears and keeps each slot's presence, which
// belongs to the rider; a test's riders must not stay present in the next test.
#pragma once

void timing_reset_all();
