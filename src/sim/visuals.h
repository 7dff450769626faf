// The drawing side of a bike (models, textures, the number-plate texture),
// loaded when the bike is created and released with it. The renderer fills
// `bike_visual_ops`; while it is empty (no GL) a bike has no visuals.
// Main thread only.
#pragma once

struct bike;

struct bike_visual_ops {
  // Returns the renderer's record for the bike (owned by the renderer).
  void *(*load)(const bike *b, const char *graphics_texture, const char *wheel_texture, const char *gear_texture,
                const char *helmet_texture);
  void (*release)(void *visuals);
};
extern bike_visual_ops bike_visual_ops_table;

// Texture names may be nullptr or empty for the bike_spec defaults.
void bike_load_visuals(bike *b, const char *graphics_texture, const char *wheel_texture, const char *gear_texture,
                       const char *helmet_texture);
void bike_free_visuals(bike *b);
