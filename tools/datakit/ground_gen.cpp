// Ground tiles, the roost particle and the decals.
//
// The game composes ground textures from tile texture coordinates 0.0625 to
// 0.9375, so every tile is periodic with 7/8 of its side (TILE_PERIOD texels)
// and extends into the unused border: tiles meet without seams. Noise lattices
// divide the period (224 = 7 * 32 texels). Alternatives equal their base in a
// band along every edge; transitions blend the same periodic grass and dirt
// through a mask that, along each edge, depends only on that edge's corners.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/data.h"
#include "datakit.h"
#include "kit_names.h"
#include "kit_pictures.h"
#include "track/terrain_files.h"

namespace {

constexpr float PI = 3.14159265358979f;

struct rgb {
  float r, g, b;
};

rgb mix(rgb a, rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
rgb scale(rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

// Noise over the tile period with lattice cells of `cell` texels (a power of
// two up to 32); u, v in texels.
float pn(uint32_t seed, float u, float v, int cell, int octaves = 1) {
  return octaves == 1 ? noise_periodic(seed, u / cell, v / cell, TILE_PERIOD / cell)
                      : fbm_periodic(seed, u / cell, v / cell, TILE_PERIOD / cell, octaves);
}

// Surface height for relief shading, and its albedo.
struct surface_fn {
  float (*height)(uint32_t, float, float);
  rgb (*albedo)(uint32_t, float, float);
};

// Round clods: at most one per cell of `cell` texels (wrapping with the
// period), a dome of radius 1.2..`rmax` texels; the height of the highest.
float clods(uint32_t s, float u, float v, int cell, float rmax, float density) {
  int cells = TILE_PERIOD / cell;
  int cu = (int)std::floor(u / cell), cv = (int)std::floor(v / cell);
  float h = 0;
  for (int j = -1; j <= 1; j++)
    for (int i = -1; i <= 1; i++) {
      int a = ((cu + i) % cells + cells) % cells, b = ((cv + j) % cells + cells) % cells;
      if (hash01(s, a, b) > density) continue;
      float px = (cu + i) * cell + cell * hash01(s + 1, a, b), py = (cv + j) * cell + cell * hash01(s + 2, a, b);
      float r = 1.2f + (rmax - 1.2f) * hash01(s + 3, a, b);
      float d2 = ((u - px) * (u - px) + (v - py) * (v - py)) / (r * r);
      if (d2 < 1) h = std::max(h, std::sqrt(1 - d2) * r / rmax);
    }
  return h;
}

// Ground detail big enough to read from the saddle once the tile is scaled
// into the ground textures: stones of 6 to 14 texels (one per 28-texel cell
// at most) and tyre prints, knobbly grooves 13 texels wide and up to 80 long
// (one per 56-texel cell at most). Both wrap with the period like the noise.
struct detail {
  float height;  // relief added to the surface
  float print;   // 0..1: inside a tyre print (1 on a knob's imprint)
  float stone;   // 0..1: inside a stone
  float grey;    // the stone's colour, 0..255
};

detail ground_detail(uint32_t s, float u, float v) {
  detail d = {0, 0, 0, 0};
  const int cells_28 = TILE_PERIOD / 28, cells_56 = TILE_PERIOD / 56;
  int cu = (int)std::floor(u / 28), cv = (int)std::floor(v / 28);
  for (int j = -1; j <= 1; j++)
    for (int i = -1; i <= 1; i++) {
      int a = ((cu + i) % cells_28 + cells_28) % cells_28, b = ((cv + j) % cells_28 + cells_28) % cells_28;
      if (hash01(s + 30, a, b) > 0.3f) continue;
      float px = (cu + i) * 28 + 28 * hash01(s + 31, a, b), py = (cv + j) * 28 + 28 * hash01(s + 32, a, b);
      float r = 3 + 4 * hash01(s + 33, a, b);
      float q = std::hypot((u - px) / r, (v - py) / (r * (0.7f + 0.3f * hash01(s + 34, a, b))));
      if (q < 1) {
        d.height = std::max(d.height, 1.0f * std::sqrt(1 - q * q));
        d.stone = std::max(d.stone, std::clamp((1 - q) * 4, 0.0f, 1.0f));
        d.grey = 104 + 44 * hash01(s + 35, a, b);
      }
    }
  cu = (int)std::floor(u / 56), cv = (int)std::floor(v / 56);
  for (int j = -1; j <= 1; j++)
    for (int i = -1; i <= 1; i++) {
      int a = ((cu + i) % cells_56 + cells_56) % cells_56, b = ((cv + j) % cells_56 + cells_56) % cells_56;
      if (hash01(s + 40, a, b) > 0.45f) continue;
      float px = (cu + i) * 56 + 56 * hash01(s + 41, a, b), py = (cv + j) * 56 + 56 * hash01(s + 42, a, b);
      float angle = PI * hash01(s + 43, a, b), half = 22 + 18 * hash01(s + 44, a, b);
      float along = (u - px) * std::cos(angle) + (v - py) * std::sin(angle);
      float across = -(u - px) * std::sin(angle) + (v - py) * std::cos(angle);
      // A slight curve, fading out at both ends.
      across -= 0.004f * along * along;
      float fade = std::clamp((half - std::fabs(along)) / 8, 0.0f, 1.0f);
      if (std::fabs(across) > 6.5f || fade <= 0) continue;
      bool knob = std::fmod(along + 2.2f * std::fabs(across) + 600, 6.0f) < 3;
      d.print = std::max(d.print, fade * (knob ? 1.0f : 0.6f));
      d.height -= 0.5f * fade;
    }
  return d;
}

float dirt_height(uint32_t s, float u, float v) {
  return 0.5f * pn(s, u, v, 16, 4) + 0.8f * clods(s + 1, u, v, 8, 3.5f, 0.6f) + 0.4f * clods(s + 5, u, v, 4, 1.8f, 0.5f) +
         0.1f * pn(s + 2, u, v, 1) + ground_detail(s, u, v).height;
}
rgb dirt_albedo(uint32_t s, float u, float v) {
  float big = pn(s + 3, u, v, 32, 2) - 0.5f;
  float speck = pn(s + 4, u, v, 2);
  rgb c = mix({106, 78, 54}, {146, 112, 78}, std::clamp(0.5f + big * 1.6f, 0.0f, 1.0f));
  if (speck > 0.78f) c = mix(c, {160, 132, 100}, (speck - 0.78f) * 3);  // dry crumbs
  if (speck < 0.2f) c = mix(c, {84, 62, 44}, (0.2f - speck) * 3);       // damp specks
  detail d = ground_detail(s, u, v);
  c = mix(c, scale(c, 0.62f), d.print);                                  // tyre prints
  c = mix(c, {d.grey, d.grey * 0.93f, d.grey * 0.84f}, d.stone);         // stones
  return c;
}

float berm_height(uint32_t s, float u, float v) {
  // Loose, churned dirt: bigger clods and roost furrows across the berm.
  float furrow = 0.3f * std::sin(2 * PI * (u / 28.0f + 0.6f * pn(s + 5, u, v, 32, 2)));
  return 0.5f * pn(s, u, v, 16, 4) + furrow + 1.0f * clods(s + 1, u, v, 8, 4.5f, 0.75f) +
         0.5f * clods(s + 6, u, v, 4, 2.0f, 0.6f);
}
rgb berm_albedo(uint32_t s, float u, float v) {
  rgb c = dirt_albedo(s, u, v);
  return mix(scale(c, 0.92f), {128, 92, 62}, 0.3f);
}

float grass_height(uint32_t s, float u, float v) {
  // Blades: fine noise stretched along v.
  float blades = noise_periodic(s + 7, u, v / 4.0f, TILE_PERIOD) * noise_periodic(s + 8, u / 2, v / 8.0f, TILE_PERIOD / 2);
  return 0.8f * blades + 0.4f * pn(s, u, v, 16, 3);
}
rgb grass_albedo(uint32_t s, float u, float v) {
  float patch = pn(s + 9, u, v, 32, 3);
  float blade = noise_periodic(s + 7, u, v / 4.0f, TILE_PERIOD);
  rgb c = mix({78, 96, 44}, {110, 118, 60}, std::clamp(patch * 1.4f - 0.2f, 0.0f, 1.0f));
  c = mix(c, {132, 140, 70}, std::max(0.0f, blade - 0.7f) * 2.0f);   // light tips
  c = mix(c, {56, 70, 34}, std::max(0.0f, 0.3f - blade) * 2.0f);     // shade between blades
  float earth = pn(s + 10, u, v, 4);
  if (earth < 0.15f) c = mix(c, {104, 86, 60}, (0.15f - earth) * 4);  // bare earth between tufts
  return c;
}

float sand_height(uint32_t s, float u, float v) {
  float warp = 10 * pn(s + 11, u, v, 32, 2);
  float ripple = 0.5f + 0.5f * std::sin(2 * PI * (v + warp) / 16.0f);
  return 0.6f * ripple + 0.3f * pn(s + 12, u, v, 1) + 0.3f * pn(s, u, v, 32, 3);
}
rgb sand_albedo(uint32_t s, float u, float v) {
  float grain = pn(s + 12, u, v, 1);
  rgb c = mix({196, 176, 130}, {214, 196, 150}, pn(s + 13, u, v, 32, 2));
  return mix(c, grain > 0.5f ? rgb{228, 214, 176} : rgb{168, 146, 104}, std::fabs(grain - 0.5f) * 0.6f);
}

float hardpack_height(uint32_t s, float u, float v) {
  float crack = std::fabs(pn(s + 14, u, v, 16, 2) - 0.5f) < 0.012f ? -0.6f : 0.0f;
  float pebble = std::max(0.0f, pn(s + 15, u, v, 2) - 0.8f) * 4.0f;
  return 0.3f * pn(s, u, v, 32, 3) + crack + pebble;
}
rgb hardpack_albedo(uint32_t s, float u, float v) {
  rgb c = mix({124, 104, 80}, {146, 124, 96}, pn(s + 16, u, v, 32, 3));
  float pebble = pn(s + 15, u, v, 2);
  if (pebble > 0.8f) c = mix(c, {150, 146, 138}, (pebble - 0.8f) * 4);
  return c;
}

float water_height(uint32_t s, float u, float v) {
  return 0.5f * std::sin(2 * PI * (u + v + 20 * pn(s + 17, u, v, 32, 2)) / 32.0f) + 0.2f * pn(s, u, v, 8, 2);
}
rgb water_albedo(uint32_t s, float u, float v) {
  return mix({70, 78, 72}, {104, 110, 100}, pn(s + 18, u, v, 32, 3));  // muddy water
}

// Relief shading from a light in the top-left; periodic because h is.
rgb shade(const surface_fn &f, uint32_t seed, float u, float v, float relief) {
  auto w = [](float a) { return std::fmod(a + TILE_PERIOD, (float)TILE_PERIOD); };
  float slope = f.height(seed, w(u - 1), w(v - 1)) - f.height(seed, w(u + 1), w(v + 1));
  return scale(f.albedo(seed, u, v), std::clamp(1.0f + relief * slope, 0.6f, 1.4f));
}

const surface_fn DIRT = {dirt_height, dirt_albedo}, BERM = {berm_height, berm_albedo},
                 GRASS = {grass_height, grass_albedo}, SAND = {sand_height, sand_albedo},
                 HARDPACK = {hardpack_height, hardpack_albedo}, WATER = {water_height, water_albedo};

int period_coord(int x) { return ((x - TILE_INSET) % TILE_PERIOD + TILE_PERIOD) % TILE_PERIOD; }

void put(kit_picture *p, int x, int y, rgb c) {
  unsigned char *q = picture_at(p, x, y);
  q[0] = (unsigned char)std::lround(std::clamp(c.r, 0.0f, 255.0f));
  q[1] = (unsigned char)std::lround(std::clamp(c.g, 0.0f, 255.0f));
  q[2] = (unsigned char)std::lround(std::clamp(c.b, 0.0f, 255.0f));
}

// Grass and dirt share their seeds across every tile that shows them.
uint32_t seed_of(const char *base) { return name_seed(base); }

// 0 in a band along the edges of the period square, rising to 1 inside.
float inner_weight(int u, int v, float band) {
  float d = (float)std::min(std::min(u, TILE_PERIOD - u), std::min(v, TILE_PERIOD - v));
  return smoothstep01((d - band) / 24.0f);
}

// Repaints an alternative tile's inside through `f`(u, v, weight, colour),
// leaving the band along the period square's edges equal to its base.
template <class F>
void paint_inside(kit_picture *p, F f) {
  for (int y = 0; y < TILE_SIDE; y++)
    for (int x = 0; x < TILE_SIDE; x++) {
      int u = period_coord(x), v = period_coord(y);
      float w = inner_weight(u, v, 16);
      if (w <= 0) continue;
      unsigned char *q = picture_at(p, x, y);
      put(p, x, y, f(u, v, w, rgb{(float)q[0], (float)q[1], (float)q[2]}));
    }
}

kit_picture plain_tile(const surface_fn &f, uint32_t seed, float relief) {
  kit_picture p = picture_make(TILE_SIDE, TILE_SIDE, 3, 0, 0, 0, 255);
  for (int y = 0; y < TILE_SIDE; y++)
    for (int x = 0; x < TILE_SIDE; x++) put(&p, x, y, shade(f, seed, period_coord(x), period_coord(y), relief));
  return p;
}

// Dirt with stones and a rut inside; equal to dirt near the edges.
kit_picture dirt_alt_tile() {
  uint32_t s = seed_of("@dirt.png"), a = name_seed("@dirt-alt1.png");
  kit_picture p = plain_tile(DIRT, s, 0.9f);
  paint_inside(&p, [&](int u, int v, float w, rgb c) {
    // A rut across the middle, wandering a little.
    float centre = 112 + 10 * std::sin(u / 36.0f + 1.3f) + 6 * (pn(a, u, v, 32, 2) - 0.5f);
    float d = std::fabs(v - centre);
    if (d < 9) c = mix(c, scale(c, d < 5 ? 0.72f : 1.12f), w * (d < 5 ? 1 - d / 6 : 1 - (d - 5) / 4));
    // Stones: cells of 16 texels, some holding one pebble.
    int cu = u / 16, cv = v / 16;
    if (hash01(a, cu, cv) > 0.55f) {
      float px = cu * 16 + 4 + 8 * hash01(a + 1, cu, cv), py = cv * 16 + 4 + 8 * hash01(a + 2, cu, cv);
      float r = 2.0f + 2.5f * hash01(a + 3, cu, cv), dd = std::hypot(u - px, v - py);
      if (dd < r + 1.5f && dd >= r) c = mix(c, scale(c, 0.6f), w * 0.8f);  // its shadow rim
      if (dd < r) {
        float lit = 1.1f - 0.25f * ((u - px) + (v - py)) / r;
        float g = 120 + 50 * hash01(a + 4, cu, cv);
        c = mix(c, {g * lit, g * 0.96f * lit, g * 0.9f * lit}, w);
      }
    }
    return c;
  });
  return p;
}

// Grass with clover patches and a few white flowers.
kit_picture grass_alt_tile() {
  uint32_t s = seed_of("@grass.png"), a = name_seed("@grass-alt1.png");
  kit_picture p = plain_tile(GRASS, s, 0.6f);
  paint_inside(&p, [&](int u, int v, float w, rgb c) {
    float patch = pn(a, u, v, 32, 2);
    if (patch > 0.52f) {
      // Leaves: small discs on a 6-texel grid.
      int cu = u / 6, cv = v / 6;
      float px = cu * 6 + 3 + 2 * (hash01(a + 1, cu, cv) - 0.5f), py = cv * 6 + 3 + 2 * (hash01(a + 2, cu, cv) - 0.5f);
      float dd = std::hypot(u - px, v - py);
      float k = std::clamp((patch - 0.52f) * 8, 0.0f, 1.0f) * w;
      if (dd < 2.6f) c = mix(c, dd < 1.2f ? rgb{60, 98, 44} : rgb{72, 116, 52}, k);
      if (hash01(a + 3, cu, cv) > 0.93f && dd < 1.8f) c = mix(c, {236, 232, 222}, k);
    }
    return c;
  });
  return p;
}

// A transition: the overlay (dirt) covers the corners whose bits are set.
kit_picture transition_tile(int mask) {
  uint32_t gs = seed_of("@grass.png"), ds = seed_of("@dirt.png");
  char name[64];
  snprintf(name, sizeof name, "@grass-dirt-%d%d%d%d.png", mask >> 3 & 1, mask >> 2 & 1, mask >> 1 & 1, mask & 1);
  uint32_t ms = name_seed(name);
  float corner[4] = {(float)(mask >> 3 & 1), (float)(mask >> 2 & 1), (float)(mask >> 1 & 1), (float)(mask & 1)};
  kit_picture p = picture_make(TILE_SIDE, TILE_SIDE, 3, 0, 0, 0, 255);
  for (int y = 0; y < TILE_SIDE; y++)
    for (int x = 0; x < TILE_SIDE; x++) {
      int u = period_coord(x), v = period_coord(y);
      // The mask lives on the clamped tile square, not on the period.
      float U = std::clamp(x - TILE_INSET, 0, TILE_PERIOD) / (float)TILE_PERIOD;
      float V = std::clamp(y - TILE_INSET, 0, TILE_PERIOD) / (float)TILE_PERIOD;
      float top = corner[0] + (corner[1] - corner[0]) * U, bottom = corner[2] + (corner[3] - corner[2]) * U;
      float b = top + (bottom - top) * V;
      float edge = std::min(std::min(U, 1 - U), std::min(V, 1 - V)) * TILE_PERIOD;
      float w = smoothstep01(edge / 56.0f);
      float rag = 0.42f * (fbm_periodic(ms, x / 32.0f, y / 32.0f, 8, 3) - 0.5f) +
                  0.08f * (noise_periodic(ms + 1, x / 2.0f, y / 2.0f, 128) - 0.5f);
      float m = std::clamp((b - 0.5f + rag * w) / 0.07f + 0.5f, 0.0f, 1.0f);
      rgb g = shade(GRASS, gs, u, v, 0.6f), d = shade(DIRT, ds, u, v, 0.9f);
      rgb c = mix(g, d, m);
      c = scale(c, 1 - 0.5f * m * (1 - m));  // a darker rim where the dirt ends
      put(&p, x, y, c);
    }
  return p;
}

bool fail(const std::string &path) {
  fprintf(stderr, "kv_datakit: can't write %s\n", path.c_str());
  return false;
}

// The roost clod: light grey (the emitter tints it), alpha kept at its maximum
// in the coarser levels so distant clods stay visible.
kit_picture roost_picture() {
  const int S = 64;
  uint32_t s = name_seed(KIT_ROOST_PICTURE);
  kit_picture p = picture_make(S, S, 4, 200, 200, 200, 0);
  for (int y = 0; y < S; y++)
    for (int x = 0; x < S; x++) {
      float dx = (x + 0.5f - S / 2.0f) / (S / 2.0f), dy = (y + 0.5f - S / 2.0f) / (S / 2.0f);
      float a = std::atan2(dy, dx), r = std::hypot(dx, dy);
      float edge = 0.72f + 0.22f * (fbm_periodic(s, (a + PI) / (2 * PI) * 8, 0.5f, 8, 3) - 0.5f);
      float cover = std::clamp((edge - r) * 20, 0.0f, 1.0f);
      if (cover <= 0) continue;
      float lit = 1.05f - 0.3f * (dx + dy) * 0.5f + 0.25f * (noise_periodic(s + 1, x / 4.0f, y / 4.0f, 16) - 0.5f);
      unsigned char *q = picture_at(&p, x, y);
      int g = (int)std::clamp(205 * lit, 0.0f, 255.0f);
      q[0] = q[1] = q[2] = (unsigned char)g;
      q[3] = (unsigned char)std::lround(255 * cover);
    }
  return p;
}

// Ruts: three grooves along t (the direction of travel), fading at the ends.
kit_picture ruts_picture() {
  const int W = 128, H = 256;
  uint32_t s = name_seed(KIT_DECAL_RUTS);
  kit_picture p = picture_make(W, H, 4, 70, 50, 34, 0);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      float t = (y + 0.5f) / H, fade = smoothstep01(t / 0.2f) * smoothstep01((1 - t) / 0.2f);
      float best = 1e9f, sgn = 0;
      for (int k = 0; k < 3; k++) {
        float cx = 24 + 40 * k + 6 * std::sin(t * 5 + k * 2.0f) + 4 * (noise_periodic(s + k, t * 8, 0, 8) - 0.5f);
        float d = std::fabs(x + 0.5f - cx);
        if (d < best) best = d, sgn = x + 0.5f - cx;
      }
      float a = 0;
      rgb c = {70, 50, 34};
      if (best < 6) {
        a = 0.75f * (1 - best / 7);
        c = sgn < 0 ? rgb{62, 44, 30} : rgb{90, 66, 46};  // the lit and the shaded wall
      } else if (best < 10) {
        a = 0.45f * (1 - (best - 6) / 4);
        c = {150, 118, 84};  // thrown-up lips
      }
      a *= fade * (0.8f + 0.4f * noise_periodic(s + 9, x / 4.0f, y / 4.0f, 64));
      unsigned char *q = picture_at(&p, x, y);
      q[0] = (unsigned char)c.r, q[1] = (unsigned char)c.g, q[2] = (unsigned char)c.b;
      q[3] = (unsigned char)std::lround(std::clamp(a, 0.0f, 1.0f) * 255);
    }
  return p;
}

// A wet patch: dark mud with a soft ragged edge.
kit_picture wet_picture() {
  const int S = 128;
  uint32_t s = name_seed(KIT_DECAL_WET);
  kit_picture p = picture_make(S, S, 4, 52, 40, 30, 0);
  for (int y = 0; y < S; y++)
    for (int x = 0; x < S; x++) {
      float dx = (x + 0.5f) / S * 2 - 1, dy = (y + 0.5f) / S * 2 - 1;
      float r = std::hypot(dx, dy) + 0.5f * (fbm_periodic(s, x / 32.0f, y / 32.0f, 4, 3) - 0.5f);
      float a = 0.7f * std::clamp((0.8f - r) / 0.25f, 0.0f, 1.0f);
      unsigned char *q = picture_at(&p, x, y);
      float sheen = noise_periodic(s + 1, x / 8.0f, y / 8.0f, 16);
      q[0] = (unsigned char)(48 + 30 * sheen), q[1] = (unsigned char)(38 + 26 * sheen), q[2] = (unsigned char)(30 + 22 * sheen);
      q[3] = (unsigned char)std::lround(a * 255);
    }
  return p;
}

// Stones: pebbles with their shadows on a transparent ground.
kit_picture stones_picture() {
  const int S = 128;
  uint32_t s = name_seed(KIT_DECAL_STONES);
  kit_picture p = picture_make(S, S, 4, 120, 116, 108, 0);
  for (int k = 0; k < 40; k++) {
    float cx = 12 + 104 * hash01(s, k, 0), cy = 12 + 104 * hash01(s, k, 1);
    float dx = cx - 64, dy = cy - 64;
    if (dx * dx + dy * dy > 52 * 52) continue;
    float r = 2 + 5 * hash01(s, k, 2);
    float g = 110 + 70 * hash01(s, k, 3);
    picture_disc(&p, cx + 1.5f, cy + 1.5f, r, 30, 26, 22, 0.6f);
    picture_disc(&p, cx, cy, r, g, g * 0.97f, g * 0.9f, 1);
    picture_disc(&p, cx - r * 0.3f, cy - r * 0.3f, r * 0.45f, std::min(255.0f, g + 40), std::min(255.0f, g + 38),
                 std::min(255.0f, g + 30), 0.7f);
  }
  return p;
}

// Tyre marks: three knobby tread prints along t, weaving a little and
// crossing, darker where the knobs bit in, fading at the ends.
kit_picture tyres_picture() {
  const int W = 64, H = 256;
  uint32_t s = name_seed(KIT_DECAL_TYRES);
  kit_picture p = picture_make(W, H, 4, 60, 44, 30, 0);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      float t = (y + 0.5f) / H, fade = smoothstep01(t / 0.15f) * smoothstep01((1 - t) / 0.15f);
      float a = 0;
      for (int k = 0; k < 3; k++) {
        float cx = 14 + 18 * k + 7 * std::sin(t * (3 + k) + 1.7f * k) + 3 * (noise_periodic(s + k, t * 6, 0, 6) - 0.5f);
        float d = std::fabs(x + 0.5f - cx);
        if (d > 3.5f) continue;
        // Knobs: rows of blocks every 5 texels, staggered across the print.
        float row = std::fmod(y + (x + 0.5f < cx ? 0.0f : 2.5f) + 11 * k, 5.0f);
        float knob = row < 2.6f ? 1.0f : 0.45f;
        a = std::max(a, 0.6f * knob * (1 - smoothstep01((d - 2.5f) / 1.0f)));
      }
      a *= fade * (0.75f + 0.5f * noise_periodic(s + 7, x / 4.0f, y / 4.0f, 64));
      unsigned char *q = picture_at(&p, x, y);
      q[3] = (unsigned char)std::lround(std::clamp(a, 0.0f, 1.0f) * 255);
    }
  return p;
}

}  // namespace

kit_picture ground_tile(const char *name) {
  struct {
    const char *name;
    const surface_fn *f;
    float relief;
  } plain[] = {{"@dirt.png", &DIRT, 0.9f},         {"@berm.png", &BERM, 0.9f},   {"@grass.png", &GRASS, 0.6f},
               {"@sand.png", &SAND, 0.5f},         {"@hardpack.png", &HARDPACK, 0.7f}, {"@water.png", &WATER, 0.4f}};
  for (const auto &t : plain)
    if (strcmp(name, t.name) == 0) return plain_tile(*t.f, seed_of(t.name), t.relief);
  if (strcmp(name, "@dirt-alt1.png") == 0) return dirt_alt_tile();
  if (strcmp(name, "@grass-alt1.png") == 0) return grass_alt_tile();
  int a, b, c, d;
  if (sscanf(name, "@grass-dirt-%1d%1d%1d%1d.png", &a, &b, &c, &d) == 4) return transition_tile(a << 3 | b << 2 | c << 1 | d);
  return kit_picture{};
}

bool ground_write(const std::string &root) {
  tileinfo_surface surfaces[SURF_COUNT];
  int count = tileinfo_table(surfaces);
  for (int i = 0; i < count; i++) {
    const char *name = surfaces[i].texture;
    kit_picture p = ground_tile(name);
    std::string path = kit_file(root, name);
    if (p.w == 0 || !picture_write_png(path, p, nullptr)) return fail(path);
  }
  std::string path = kit_file(root, KIT_ROOST_PICTURE);
  if (!picture_write_png(path, roost_picture(), "[mip_max_alpha]")) return fail(path);
  path = kit_file(root, KIT_DECAL_RUTS);
  if (!picture_write_png(path, ruts_picture(), nullptr)) return fail(path);
  path = kit_file(root, KIT_DECAL_WET);
  if (!picture_write_png(path, wet_picture(), nullptr)) return fail(path);
  path = kit_file(root, KIT_DECAL_TYRES);
  if (!picture_write_png(path, tyres_picture(), nullptr)) return fail(path);
  path = kit_file(root, KIT_DECAL_STONES);
  if (!picture_write_png(path, stones_picture(), nullptr)) return fail(path);
  return true;
}

void decals_generate(const course *c, std::vector<kit_decal> *out) {
  out->clear();
  const course_design *d = c->design;
  // Ruts off the start: one groove set per start position, out of the gate.
  for (int i = 0; i < d->start_positions; i += 2) {
    float z = d->start_z + (i - (d->start_positions - 1) / 2.0f) * d->start_spacing;
    out->push_back({d->start_x + 11, z, PI / 2, 16, 0.3f, KIT_DECAL_RUTS});
  }
  // Ruts at the apex of every sharp corner, along the direction of travel.
  const course_path &loop = c->loop;
  int n = (int)loop.pts.size();
  float last_s = -1e9f;
  for (int i = 0; i < n; i++) {
    const path_sample &q = loop.pts[i];
    float k = std::fabs(q.kappa);
    if (k < 0.012f) continue;
    bool peak = true;
    for (int j = -12; j <= 12 && peak; j++) peak = std::fabs(loop.pts[((i + j) % n + n) % n].kappa) <= k;
    if (!peak || q.s - last_s < 40) continue;
    last_s = q.s;
    // Inside of the corner, where the lines meet.
    float side = q.kappa > 0 ? -1.0f : 1.0f;  // positive kappa turns left; the rider's right is (-tz, tx)
    float off = side * 0.35f * q.half_width;
    out->push_back({q.x - q.tz * off, q.z + q.tx * off, std::atan2(q.tx, q.tz), 14, 0.4f, KIT_DECAL_RUTS});
  }
  // A rutted track: groove sets all round the loop on the riding lines,
  // swinging a little from side to side.
  if (d->rut_spacing > 0)
    for (float s = 0; s < loop.length; s += d->rut_spacing) {
      path_sample q = course_sample_at(&loop, s);
      float off = (hash01(c->seed, (int)(s / d->rut_spacing), 11) - 0.5f) * 0.9f * q.half_width;
      out->push_back({q.x - q.tz * off, q.z + q.tx * off, std::atan2(q.tx, q.tz), 12, 0.45f, KIT_DECAL_RUTS});
    }
  // Tyre marks all round the loop, where the lines run, and scattered stones
  // at the edges: detail at riding height on every stretch.
  for (float s = 10; s < loop.length; s += 26) {
    const int k = (int)(s / 26);
    path_sample q = course_sample_at(&loop, s);
    float off = (hash01(c->seed, k, 12) - 0.5f) * 1.2f * q.half_width;
    float turn = (hash01(c->seed, k, 13) - 0.5f) * 0.3f;
    out->push_back({q.x - q.tz * off, q.z + q.tx * off, std::atan2(q.tx, q.tz) + turn, 10, 0.25f, KIT_DECAL_TYRES});
    if (k % 4 == 2) {
      float edge = (hash01(c->seed, k, 14) < 0.5f ? -1.0f : 1.0f) * 0.85f * q.half_width;
      out->push_back({q.x - q.tz * edge, q.z + q.tx * edge, 2 * PI * hash01(c->seed, k, 15), 4, 1.0f, KIT_DECAL_STONES});
    }
  }
  // Wet patches and stones at seeded places along the loop, near its edges.
  for (int k = 0; k < 6; k++) {
    float s = loop.length * hash01(c->seed, k, 7);
    path_sample q = course_sample_at(&loop, s);
    float off = (hash01(c->seed, k, 8) - 0.5f) * 1.4f * q.half_width;
    float angle = 2 * PI * hash01(c->seed, k, 9);
    bool wet = k % 2 == 0;
    out->push_back({q.x - q.tz * off, q.z + q.tx * off, angle, wet ? 9.0f : 5.0f, wet ? 1.4f : 1.0f,
                    wet ? KIT_DECAL_WET : KIT_DECAL_STONES});
  }
}

bool decals_write(const std::string &path, const std::vector<kit_decal> &decals) {
  std::string text;
  char line[1200];
  for (const kit_decal &d : decals) {
    snprintf(line, sizeof line, "[%f %f] %f %f %f %s\n", d.x, d.z, d.angle, d.size, d.aspect, d.texture);
    text += line;
  }
  data_stream *s = data_open(path.c_str(), "wb");
  if (!s) return false;
  bool ok = data_write(s, text.data(), (int)text.size()) == (int)text.size() && data_flush(s) == 0;
  data_close(s);
  return ok;
}
