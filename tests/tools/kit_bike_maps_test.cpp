// The bikes' companion maps read back through the game's picture reader: a
// normal and a specular map beside every graphics picture a bike names and
// beside the wheels, in the picture's size; normals of unit length pointing
// out of the surface, flat on the plastics and raised on the seat, fins and
// knobs; specular exponents below the "material's own" marker, the seat duller
// than the plastics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "bike_atlas.h"
#include "image/image.h"
#include "kit_pictures.h"
#include "sim/bike_spec.h"
#include "support/test_env.h"

namespace {

struct map_pic {
  unsigned char *px = nullptr;
  int w = 0, h = 0, channels = 0;
  ~map_pic() { free(px); }
  const unsigned char *at(int x, int y) const { return px + ((size_t)y * w + x) * channels; }
};

std::string companion(const std::string &root, const char *picture, const char *suffix) {
  std::string n = picture;
  size_t dot = n.rfind('.');
  return kit_file(root, (n.substr(0, dot) + suffix + n.substr(dot)).c_str());
}

const atlas_region &region(const atlas_region *atlas, int count, const char *part) {
  for (int k = 0; k < count; k++)
    if (std::string(atlas[k].part) == part) return atlas[k];
  return atlas[0];
}

// Unit length and facing out everywhere; returns how many texels of the
// region lean away from straight out.
int bent_texels(const map_pic &n, const atlas_region &r) {
  int bent = 0;
  for (int y = r.y0; y < r.y1; y++)
    for (int x = r.x0; x < r.x1; x++) {
      const unsigned char *q = n.at(x, y);
      float v[3];
      for (int k = 0; k < 3; k++) v[k] = q[k] / 255.0f * 2 - 1;
      float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      EXPECT_NEAR(l, 1, 0.03f) << x << "," << y;
      EXPECT_GT(v[2], 0.3f) << x << "," << y;
      bent += q[0] != 128 || q[1] != 128;
    }
  return bent;
}

TEST(KitBikeMaps, EveryBikePictureHasItsMaps) {
  temp_dir dir;
  scoped_env xdg("XDG_DATA_HOME", dir.path.c_str());
  std::string root = dir.path + "/";
  ASSERT_TRUE(bike_maps_write(root));
  const int bike_parts = (int)(sizeof BIKE_ATLAS / sizeof BIKE_ATLAS[0]);
  const int wheel_parts = (int)(sizeof WHEEL_ATLAS / sizeof WHEEL_ATLAS[0]);
  for (int i = 0; i < BIKE_SPEC_COUNT; i++) {
    const bike_spec *s = bike_spec_at(i);
    SCOPED_TRACE(s->graphics_texture);
    map_pic n, sp;
    ASSERT_TRUE(read_png_color(companion(root, s->graphics_texture, "_norm").c_str(), &n.px, &n.w, &n.h, &n.channels));
    ASSERT_TRUE(read_png_color(companion(root, s->graphics_texture, "_spec").c_str(), &sp.px, &sp.w, &sp.h, &sp.channels));
    EXPECT_EQ(n.w, 512);
    EXPECT_EQ(n.h, 512);
    EXPECT_EQ(sp.w, 512);
    EXPECT_EQ(sp.channels, 4);
    if (i > 0) continue;  // one layout for all: check the texels once
    EXPECT_EQ(bent_texels(n, region(BIKE_ATLAS, bike_parts, "shroud_left")), 0);
    EXPECT_GT(bent_texels(n, region(BIKE_ATLAS, bike_parts, "seat")), 1000);
    EXPECT_GT(bent_texels(n, region(BIKE_ATLAS, bike_parts, "radiator")), 1000);
    for (int y = 0; y < sp.h; y++)
      for (int x = 0; x < sp.w; x++) ASSERT_LT(sp.at(x, y)[3], 255) << "255 means the material's own exponent";
    const atlas_region &seat = region(BIKE_ATLAS, bike_parts, "seat"), &shroud = region(BIKE_ATLAS, bike_parts, "shroud_left");
    const unsigned char *dull = sp.at((seat.x0 + seat.x1) / 2, (seat.y0 + seat.y1) / 2),
                        *gloss = sp.at((shroud.x0 + shroud.x1) / 2, (shroud.y0 + shroud.y1) / 2);
    EXPECT_LT(dull[3], gloss[3]);
    EXPECT_LT(dull[0], gloss[0]);
  }
  map_pic n, sp;
  const char *wheels = bike_spec_at(0)->wheel_texture;
  ASSERT_TRUE(read_png_color(companion(root, wheels, "_norm").c_str(), &n.px, &n.w, &n.h, &n.channels));
  ASSERT_TRUE(read_png_color(companion(root, wheels, "_spec").c_str(), &sp.px, &sp.w, &sp.h, &sp.channels));
  // The knobs' edges bend, their tops and the rim stay flat.
  const atlas_region &tread = region(WHEEL_ATLAS, wheel_parts, "tread");
  EXPECT_GT(bent_texels(n, tread), 1000);
  EXPECT_EQ(bent_texels(n, region(WHEEL_ATLAS, wheel_parts, "rim")), 0);
  const unsigned char *knob_top = n.at(tread.x0 + 16, tread.y0 + 24);
  EXPECT_EQ(knob_top[0], 128);
  EXPECT_EQ(knob_top[1], 128);
}

}  // namespace
