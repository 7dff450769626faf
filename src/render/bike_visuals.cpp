/*
 * Builds a bike's drawing record from its bike_spec and the rider's texture choices, and frees it
 * again. Loading resolves each model name to an id and loads four textures with their normal and
 * specular maps. It also renders the rider number into a plate texture. Freeing deletes only that
 * plate texture, and only while a GL context exists.
 */
#include "render/bike_visuals.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "render/model.h"
#include "render/texture.h"
#include "sim/bike.h"

static bool given(const char *name) { return name && *name; }

static void load_texture_part(bike_visuals *v, int part, const char *chosen, const char *spec_name) {
  uint32_t id = given(chosen) ? load_texture(chosen) : 0;
  if (!id) id = load_texture(spec_name);
  v->textures[part] = id;
  // Maps follow the chosen name whenever one was given, even if its texture failed to load, with
  // the spec name as fallback. With no choice, the spec name is searched alone.
  const char *primary = given(chosen) ? chosen : spec_name;
  const char *fallback = primary == spec_name ? nullptr : spec_name;
  v->normal_maps[part] = find_normal_map(primary, fallback, MAP_RULE_PART);
  v->spec_maps[part] = find_spec_map(primary, fallback, MAP_RULE_PART);
}

bike_visuals *bike_visuals_load(const bike *b, const char *graphics_texture, const char *wheel_texture,
                                const char *gear_texture, const char *helmet_texture) {
  bike_visuals *v = (bike_visuals *)calloc(1, sizeof(bike_visuals));
  if (!v) return nullptr;
  const bike_spec &s = b->spec;
  // Listed in bike_model_part order: index k stores the model for enum value k.
  const char *model_names[BIKE_MODEL_COUNT] = {
      s.frame_model,      s.fork_upper_model, s.fork_lower_model,    s.swingarm_model,
      s.front_wheel_model, s.rear_wheel_model, s.rider_head_model,   s.rider_body_model,
      s.rider_body_fp_model, s.side_plates_model, s.front_plate_model, s.rider_plate_model};
  for (int k = 0; k < BIKE_MODEL_COUNT; k++) {
    model *m = given(model_names[k]) ? model_get(model_names[k]) : nullptr;
    v->models[k] = m ? m->id : 0;
  }
  load_texture_part(v, BIKE_TEXTURE_GRAPHICS, graphics_texture, s.graphics_texture);
  load_texture_part(v, BIKE_TEXTURE_WHEELS, wheel_texture, s.wheel_texture);
  load_texture_part(v, BIKE_TEXTURE_RIDER, gear_texture, s.rider_texture);
  load_texture_part(v, BIKE_TEXTURE_HELMET, helmet_texture, s.rider_head_texture);
  v->number_plate = make_text_texture(b->rider_number, NUMBER_PLATE_SIDE, NUMBER_PLATE_SIDE);
  return v;
}

void bike_visuals_free(bike_visuals *v, bool gl) {
  if (!v) return;
  if (gl && v->number_plate) {
    GLuint id = v->number_plate;
    glDeleteTextures(1, &id);
  }
  free(v);
}
