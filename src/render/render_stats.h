// Counts the drawing code adds to while a frame is drawn; the world pass
// resets them per frame and the HUD shows them. Main thread only.
#pragma once
#include <cstdint>

struct render_statistics {
  int64_t triangles, vertices;
  int32_t texture_binds;
};
extern render_statistics render_stats;

void render_stats_reset();
