// Counts the drawing code adds to while a frame is drawn; the world pass
// resets them per frame and the HUD shows them. Main thread only.
#pragma once
#include <cstdint>

struct render_statistics {
  int64_t triangles, vertices;  // models
  int64_t ground_triangles;     // ground fans' triangles
  int64_t fan_vertices;         // ground
  int32_t decals;               // decals drawn into ground textures composed this frame
  int32_t bikes;                // bikes drawn (each pass a bike is in counts once)
  int32_t texture_binds;
  int32_t program_changes;      // shader program switches
  int32_t billboards;           // billboards and particles drawn
  int32_t draw_calls;           // model meshes, billboard batches, sky faces, flares
};
extern render_statistics render_stats;

void render_stats_reset();
