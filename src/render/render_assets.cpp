/*
 * Fills the operation tables of the track, terrain and bike layers with the texture and model
 * managers' functions, and clears them again. `installed` records which of the two states holds.
 * The small static wrappers adapt manager calls to the tables' signatures.
 */
#include "render/render_assets.h"

#include "render/bike_visuals.h"
#include "render/ground.h"
#include "render/model.h"
#include "render/texture.h"
#include "render/world_pass.h"
#include "platform/log.h"
#include "sim/visuals.h"
#include "track/terrain_render.h"
#include "track/track_assets.h"

interface_picture_set interface_pictures;
static bool installed;

static texture_handle object_normal_map(const char *texture_name, const char *model_name) {
  return find_normal_map(texture_name, model_name, MAP_RULE_OBJECT);
}
static texture_handle object_spec_map(const char *texture_name, const char *model_name) {
  return find_spec_map(texture_name, model_name, MAP_RULE_OBJECT);
}
// 0 stands for no model when the name does not load.
static model_handle load_model(const char *name) {
  model *m = model_get(name);
  return m ? m->id : 0;
}
unsigned long render_texture_memory() { return (unsigned long)textures.texture_memory; }
void render_new_generation() {
  texture_new_generation();
  model_new_generation();
}
// Models first: their own clean-up comes before the textures'.
void render_delete_stale() {
  delete_stale_models();
  delete_stale_textures();
}
static unsigned long texture_memory() { return render_texture_memory(); }
static void *load_visuals(const bike *b, const char *graphics, const char *wheels, const char *gear,
                          const char *helmet) {
  return bike_visuals_load(b, graphics, wheels, gear, helmet);
}
// Whether GL objects are released along with the record follows `installed`.
static void release_visuals(void *v) { bike_visuals_free((bike_visuals *)v, installed); }


void render_assets_install() {
  models.gl = true;
  track_assets.load_texture = load_texture;
  track_assets.normal_map = object_normal_map;
  track_assets.spec_map = object_spec_map;
  track_assets.load_model = load_model;
  track_assets.start_animation = start_texture_animation;
  track_assets.stop_animation = stop_texture_animation;
  terrain_render.texture_by_name = load_texture;
  terrain_render.texture_bytes = texture_memory;
  ground_install();
  world_ground_drawn = true;
  bike_visual_ops_table.load = load_visuals;
  bike_visual_ops_table.release = release_visuals;
  installed = true;
}

// Does nothing before install or after release, when no ground or bikes are wired.
void render_prepare_race() {
  if (!installed) return;
  int blocks = ground_textures_prepare();
  if (blocks > 0) log_printf("%d ground blocks composed before the first frame\n", blocks);
  world_warm_up_bikes();
}

void render_assets_release() {
  if (!installed) return;
  // Cleared first, so release runs only once and visuals freed from now on skip GL work.
  installed = false;
  // Value-initialising resets every track asset hook to empty.
  track_assets = {};
  terrain_render.texture_by_name = nullptr;
  terrain_render.texture_bytes = nullptr;
  world_ground_drawn = false;
  ground_uninstall();
  // Bikes released later still free their records, without GL.
  bike_visual_ops_table.load = nullptr;
  models_release_all();
  textures_release_all();
  // These picture handles name textures that were just deleted, so they go back to 0.
  interface_pictures = {};
}
