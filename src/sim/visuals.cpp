/*
 * Forwards visuals loading and release to the renderer's table; without a load function the bike
 * gets nullptr, and freeing always leaves nullptr.
 */
#include "sim/visuals.h"

#include "sim/bike.h"

bike_visual_ops bike_visual_ops_table = {};

void bike_load_visuals(bike *b, const char *graphics_texture, const char *wheel_texture, const char *gear_texture,
                       const char *helmet_texture) {
  b->visuals = bike_visual_ops_table.load
                   ? bike_visual_ops_table.load(b, graphics_texture, wheel_texture, gear_texture, helmet_texture)
                   : nullptr;
}

void bike_free_visuals(bike *b) {
  if (b->visuals && bike_visual_ops_table.release) bike_visual_ops_table.release(b->visuals);
  b->visuals = nullptr;
}
