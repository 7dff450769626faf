/*
 * Forwards the track loader's asset requests to the renderer's operation table; a null entry, or a
 * null name for textures and models, yields handle 0.
 */
#include "track/track_assets.h"

track_asset_ops track_assets = {};

texture_handle track_texture_load(const char *name) {
  return track_assets.load_texture && name ? track_assets.load_texture(name) : 0;
}

texture_handle track_normal_map(const char *texture_name, const char *model_name) {
  return track_assets.normal_map ? track_assets.normal_map(texture_name, model_name) : 0;
}

texture_handle track_spec_map(const char *texture_name, const char *model_name) {
  return track_assets.spec_map ? track_assets.spec_map(texture_name, model_name) : 0;
}

model_handle track_model_load(const char *name) {
  return track_assets.load_model && name ? track_assets.load_model(name) : 0;
}

void track_texture_switch(texture_handle from, texture_handle to, int32_t tick) {
  // An unchanged handle leaves its animation running; a 0 on either side skips that side's call.
  if (from == to) return;
  if (from && track_assets.stop_animation) track_assets.stop_animation(from);
  if (to && track_assets.start_animation) track_assets.start_animation(to, tick);
}
