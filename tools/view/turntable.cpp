// korvath-view --turntable: every bike (one per graphics prefix, assembled at
// rest with its rider, the riders in turn wearing each gear and helmet
// variant) and every statue of the kit, each drawn by the world pass from 8
// angles round it, one row per model, saved as one PNG. No ground: the sky is
// the default track's and below the horizon is its fog colour.
#include "turntable.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "image/image.h"
#include "kit_names.h"
#include "render/camera.h"
#include "render/world_pass.h"
#include "sim/assembly.h"
#include "sim/bike.h"
#include "sim/bike_spec.h"
#include "sim/world.h"
#include "track/lighting.h"
#include "track/statues.h"

namespace {

constexpr int ANGLES = 8;

// One frame of the cell's size, read back into the mosaic at (column, row).
void draw_cell(const float target[3], float distance, float height, int angle, int w, int h, int column, int row,
               int mosaic_w, std::vector<unsigned char> *mosaic) {
  float a = (float)(2 * M_PI * angle / ANGLES);
  // Angle 0 looks at the model's left side (the bike faces -z).
  float eye[3] = {target[0] - distance * std::cos(a), target[1] + height, target[2] + distance * std::sin(a)};
  float rotation[9];
  look_at_rotation(eye, target, rotation);
  set_projection(w, h);
  world_pass(eye, rotation, world_view{-1, false, false});
  glFinish();
  std::vector<unsigned char> rgb((size_t)w * h * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  for (int y = 0; y < h; y++) {
    // Read-backs start at the bottom row; the picture's rows run from the top.
    const unsigned char *src = &rgb[(size_t)(h - 1 - y) * w * 3];
    unsigned char *dst = &(*mosaic)[(((size_t)row * h + y) * mosaic_w + (size_t)column * w) * 3];
    memcpy(dst, src, (size_t)w * 3);
  }
}

// The default track's light, sky and environment picture; no fog, no flares.
void kit_light() {
  lighting_load("@" KIT_DEFAULT_TRACK "/" KIT_LIGHTING_FILE);
  lighting_clear();
  track_lighting.fog_density = 0;
}

}  // namespace

int turntable_draw(const char *out, int w, int h) {
  kit_light();
  world_ground_drawn = false;
  settings.fov.value = 40;  // close enough to see the riders' gear
  if (!sim_world_create()) {
    fprintf(stderr, "korvath-view: no physics world\n");
    return 1;
  }
  // One bike per graphics prefix.
  std::vector<const bike_spec *> bikes;
  for (int i = 0; i < BIKE_SPEC_COUNT; i++) {
    const bike_spec *s = bike_spec_at(i);
    bool seen = false;
    for (const bike_spec *b : bikes) seen = seen || strcmp(b->graphics_texture, s->graphics_texture) == 0;
    if (!seen) bikes.push_back(s);
  }
  struct statue_view {
    const char *model, *texture;
    float distance, height, target_y;
  } statues_shown[] = {
      {KIT_STARTGATE_MODEL, KIT_STARTGATE_PICTURE, 9, 4, 1},
      {KIT_HAYBALE_MODEL, KIT_HAYBALE_PICTURE, 9, 3, 1},
      {KIT_TYRESTACK_MODEL, KIT_TYRESTACK_PICTURE, 9, 3, 1.5f},
      {KIT_ARCH_MODEL, KIT_ARCH_PICTURE, 60, 12, 10},
  };
  int rows = (int)bikes.size() + (int)(sizeof statues_shown / sizeof statues_shown[0]);
  int mosaic_w = w * ANGLES;
  std::vector<unsigned char> mosaic((size_t)mosaic_w * h * rows * 3);
  int row = 0;
  for (size_t k = 0; k < bikes.size(); k++, row++) {
    char gear[64] = "", helmet[64] = "", number[8];
    int variant = (int)(k % 4);
    if (variant) {
      snprintf(gear, sizeof gear, "@rider_body-alt%d.png", variant);
      snprintf(helmet, sizeof helmet, "@rider_head-alt%d.png", variant);
    }
    snprintf(number, sizeof number, "%d", (int)(k * 17 + 3));
    bike *b = bike_create(bikes[k]->name, 0, number, nullptr, nullptr, variant ? gear : nullptr,
                          variant ? helmet : nullptr);
    if (!b) continue;
    bike_slot_set(0, b, BIKE_LOCAL);
    const float target[3] = {0, 3.55f, 3.6f};
    for (int a = 0; a < ANGLES; a++) draw_cell(target, 13.0f, 1.2f, a, w, h, a, row, mosaic_w, &mosaic);
    bike_slot_set(0, nullptr, BIKE_REMOTE);
    bike_destroy(b);
  }
  for (const statue_view &v : statues_shown) {
    statues_clear();
    // Upright, facing +z: a heading at or below -2 pi keeps it level.
    statue_add(0, 0, 0, (float)(-2 * M_PI), v.model, v.texture, nullptr);
    const float target[3] = {0, v.target_y, 0};
    for (int a = 0; a < ANGLES; a++) draw_cell(target, v.distance, v.height, a, w, h, a, row, mosaic_w, &mosaic);
    row++;
  }
  statues_clear();
  sim_world_destroy();
  // The writer takes rows from the bottom, as GL reads them back.
  std::vector<unsigned char> flipped(mosaic.size());
  size_t stride = (size_t)mosaic_w * 3;
  for (int y = 0; y < h * row; y++) memcpy(&flipped[(size_t)y * stride], &mosaic[(size_t)(h * row - 1 - y) * stride], stride);
  if (!write_png_rgb(out, flipped.data(), mosaic_w, h * row)) {
    fprintf(stderr, "korvath-view: can't write '%s'\n", out);
    return 1;
  }
  printf("turntable: %d models from %d angles in '%s'\n", row, ANGLES, out);
  return 0;
}
