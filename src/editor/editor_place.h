// The placement tools (timing gates, billboards, statues, tiles, decals):
// what a press on the map, a tick with the button held and the delete and
// copy keys do in tools 11-15, and their overlays' data.
#pragma once
#include <cstdint>

void placement_press(float x, float z);
// `counter`: ticks since the press.
void placement_drag(float x, float z, int32_t counter);
// Delete (127), "x", "d" and "X".
void placement_key(int32_t code);
// "Height" moved: the current billboard follows.
void billboard_height_changed();
// The markers of tools 11-15 on the map (the map's matrix is current).
void placement_overlay();
