/*
 * Forwards each terrain render step to the matching entry of the global operations table, so the
 * terrain code never checks for nulls itself. A missing entry does nothing, gives 0 for a texture
 * handle or the memory figure, and gives true for the detail and decal steps, so a load or save
 * without a renderer still succeeds.
 */
#include "track/terrain_render.h"

// Zero-initialised, so every wrapper takes its null branch until the renderer fills the table.
terrain_render_ops terrain_render = {};

void terrain_build_lod(heightfield *hf) {
  if (terrain_render.lod_build) terrain_render.lod_build(hf);
}

uint32_t terrain_load_texture(const char *name) {
  return terrain_render.texture_by_name ? terrain_render.texture_by_name(name) : 0;
}

bool terrain_create_low_detail(heightfield *hf) {
  // True rather than false: an absent renderer must not fail the load.
  return terrain_render.low_detail_make ? terrain_render.low_detail_make(hf) : true;
}

bool terrain_create_detail(heightfield *hf) {
  return terrain_render.detail_make ? terrain_render.detail_make(hf) : true;
}

bool terrain_load_decals(heightfield *hf, const char *folder) {
  return terrain_render.decals_read ? terrain_render.decals_read(hf, folder) : true;
}

bool terrain_save_decals(const heightfield *hf, const char *folder) {
  return terrain_render.decals_store ? terrain_render.decals_store(hf, folder) : true;
}

void terrain_shading_before(int i, int j) {
  if (terrain_render.before_deform) terrain_render.before_deform(i, j);
}

void terrain_shading_after(int i, int j, float weight) {
  if (terrain_render.after_deform) terrain_render.after_deform(i, j, weight);
}

void terrain_shading_refresh(int count) {
  if (terrain_render.shading_renew) terrain_render.shading_renew(count);
}

unsigned long terrain_texture_memory() {
  return terrain_render.texture_bytes ? terrain_render.texture_bytes() : 0;
}

void terrain_render_release(heightfield *hf) {
  if (terrain_render.free_all) terrain_render.free_all(hf);
}
