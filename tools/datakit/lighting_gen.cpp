// The kit's "lighting": the same sun and ambient the shading was made with,
// the sky faces named explicitly (the daylight sky or the dusk one), a haze,
// and one lens flare on the sun whose elements line up from the sun through
// the view's centre.
#include <cstring>

#include "datakit.h"
#include "kit_names.h"

// Builds one function-local static from the kit constants on first call, so every caller gets the
// same record and the pointer stays valid for the whole run; these are the values the generated
// shading uses too.
const kit_light *kit_daylight() {
  static const kit_light day = {{KIT_SUN_VECTOR[0], KIT_SUN_VECTOR[1], KIT_SUN_VECTOR[2]},
                                {KIT_SUN_COLOR[0], KIT_SUN_COLOR[1], KIT_SUN_COLOR[2]},
                                {KIT_AMBIENT[0], KIT_AMBIENT[1], KIT_AMBIENT[2]},
                                {KIT_GLOBAL_AMBIENT[0], KIT_GLOBAL_AMBIENT[1], KIT_GLOBAL_AMBIENT[2]},
                                {KIT_FOG_COLOR[0], KIT_FOG_COLOR[1], KIT_FOG_COLOR[2]},
                                KIT_FOG_DENSITY,
                                {KIT_SKY_N, KIT_SKY_E, KIT_SKY_S, KIT_SKY_W, KIT_SKY_U},
                                KIT_SKY_ENV};
  return &day;
}

// The dusk counterpart of kit_daylight with the same static lifetime, naming the dusk sky faces
// and environment map instead of the daylight ones.
const kit_light *kit_dusk() {
  static const kit_light dusk = {{KIT_DUSK_SUN_VECTOR[0], KIT_DUSK_SUN_VECTOR[1], KIT_DUSK_SUN_VECTOR[2]},
                                 {KIT_DUSK_SUN_COLOR[0], KIT_DUSK_SUN_COLOR[1], KIT_DUSK_SUN_COLOR[2]},
                                 {KIT_DUSK_AMBIENT[0], KIT_DUSK_AMBIENT[1], KIT_DUSK_AMBIENT[2]},
                                 {KIT_DUSK_GLOBAL_AMBIENT[0], KIT_DUSK_GLOBAL_AMBIENT[1], KIT_DUSK_GLOBAL_AMBIENT[2]},
                                 {KIT_DUSK_FOG_COLOR[0], KIT_DUSK_FOG_COLOR[1], KIT_DUSK_FOG_COLOR[2]},
                                 KIT_DUSK_FOG_DENSITY,
                                 {KIT_DUSK_SKY_N, KIT_DUSK_SKY_E, KIT_DUSK_SKY_S, KIT_DUSK_SKY_W, KIT_DUSK_SKY_U},
                                 KIT_DUSK_SKY_ENV};
  return &dusk;
}

// A missing design, or one without a light of its own, falls back to daylight.
const kit_light *design_light(const course_design *d) { return d && d->light ? d->light : kit_daylight(); }

// Fills `out` from `light` (daylight when null); out->flares points into `flares`, so that vector
// must outlive `out` and must not be resized while `out` is used.
void lighting_generate(lighting_record *out, std::vector<lens_flare_record> *flares, const kit_light *light) {
  if (!light) light = kit_daylight();
  // Zeroing first leaves every field not set below at zero.
  memset(out, 0, sizeof *out);
  memcpy(out->sun_vector, light->sun_vector, sizeof out->sun_vector);
  memcpy(out->sun_color, light->sun_color, sizeof out->sun_color);
  memcpy(out->ambient, light->ambient, sizeof out->ambient);
  memcpy(out->global_ambient, light->global_ambient, sizeof out->global_ambient);
  for (int k = 0; k < SKY_FACES; k++) out->sky[k] = light->sky[k];
  out->sky_env = light->sky_env;

  // b places an element along the line from the view's centre (0) to the sun (1).
  static const flare_element_record elements[] = {
      {0, 1.0f, {1.0f, 0.95f, 0.85f}, 0.3f, KIT_FLARE_SUN_PICTURE},
      {0, 0.55f, {0.55f, 0.65f, 1.0f}, 0.06f, KIT_FLARE_RING_PICTURE},
      {0, 0.2f, {0.9f, 0.7f, 0.45f}, 0.04f, KIT_FLARE_SPOT_PICTURE},
      {0, -0.35f, {0.5f, 0.85f, 0.6f}, 0.09f, KIT_FLARE_SPOT_PICTURE},
      {0, -0.8f, {0.7f, 0.55f, 0.95f}, 0.16f, KIT_FLARE_RING_PICTURE},
  };
  lens_flare_record sun = {};
  sun.kind = FLARE_VECTOR;
  // The flare sits along the same sun vector that lights the scene, so it lines up with the sun.
  memcpy(sun.position, light->sun_vector, sizeof sun.position);
  // The count comes from the table's size, five elements here.
  sun.element_count = (int32_t)(sizeof elements / sizeof elements[0]);
  for (int k = 0; k < sun.element_count; k++) sun.elements[k] = elements[k];
  // assign(1, ...) drops anything from an earlier call, so `flares` always holds exactly one
  // flare.
  flares->assign(1, sun);
  out->flares = flares->data();
  out->flare_count = 1;

  // Fog is always on; with daylight's density 0.0004, exp(-0.4), about 0.67, of the view is left
  // at 1000 ft.
  out->fog = true;
  memcpy(out->fog_color, light->fog_color, sizeof out->fog_color);
  out->fog_density = light->fog_density;
}
