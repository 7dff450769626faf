/*
 * Holds the terrain view the simulation reads: flat at zero by default, replaced with the loaded
 * terrain's extent, lowest height and height function when a track loads.
 */
#include "sim/ground.h"

#include "track/heightfield.h"
#include "track/track_load.h"

sim_ground_view sim_ground = {0, 0, nullptr};

float ground_height_at(float x, float z) { return sim_ground.height_at ? sim_ground.height_at(x, z) : 0.0f; }

void sim_ground_reset() { sim_ground = {0, 0, nullptr}; }

// The ground view follows the loaded track's terrain.
static void terrain_loaded() { sim_ground = sim_ground_view{terrain.extent, terrain.min_height, height_at}; }
const track_load_ops sim_ground_track_ops = {terrain_loaded, sim_ground_reset};
