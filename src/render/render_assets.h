// Connects the texture and model managers to the layers below, which reach
// them only through operation tables: the track's assets, the terrain's
// texture loads and memory figure, the race set-up's generation and clean-up
// hooks, and the bikes' visuals. Installed once a GL context exists and its
// capabilities are final; without GL nothing is installed and every load
// below returns 0. Main thread only.
#pragma once
#include <cstdint>

// The start-up pictures, permanent (stamp 0), loaded by hud_load_pictures;
// 0 where a file is missing.
struct interface_picture_set {
  uint32_t tach, shifter, pitboard, title;
};
extern interface_picture_set interface_pictures;

// Fills the operation tables.
void render_assets_install();
// What a track load asks of the managers (the application passes these on
// from the race's events): bytes of texture memory in use; a new generation
// of textures and models before a load; deleting what the load left unused.
unsigned long render_texture_memory();
void render_new_generation();
void render_delete_stale();
// After a race's set-up, outside a frame: composes the ground textures still
// waiting, so the first racing frame draws without building them.
void render_prepare_race();
// Empties the tables and deletes every texture and model.
void render_assets_release();
