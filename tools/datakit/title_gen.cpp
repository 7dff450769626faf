// A track's title picture: the course seen from above its start side, lit by
// the track's own shading, with the trees standing on it and the title
// lettered across the bottom. The terrain is drawn column by column from the
// near edge backwards (each column keeps the highest row it has filled), so
// hills hide what lies behind them; trees are drawn far to near and only
// where no nearer ground covers them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "datakit.h"
#include "kit_names.h"
#include "kit_pictures.h"

namespace {

constexpr float ELEVATION = 0.62f;   // radians above the horizon the view looks down from
constexpr float RELIEF = 2.0f;       // heights drawn this many times as tall: 3 ft jumps still show
constexpr float MARGIN = 40.0f;      // ft of ground shown around the course
constexpr float MARCH_STEP = 0.5f;   // ft between ground samples along a column
constexpr float TEXT_SIZE = 34.0f;

// The ground colour of each surface, near the average of its tile picture.
void surface_colour(int surface, float out[3]) {
  static const float base[SURF_TRANSITION_FIRST][3] = {
      {132, 98, 66},   // dirt
      {118, 86, 58},   // berm
      {86, 128, 58},   // grass
      {206, 184, 136}, // sand
      {156, 128, 96},  // hard-pack
      {70, 96, 120},   // water
      {124, 92, 62},   // dirt, second picture
      {80, 120, 54},   // grass, second picture
  };
  if (surface >= 0 && surface < SURF_TRANSITION_FIRST) {
    std::memcpy(out, base[surface], sizeof base[0]);
    return;
  }
  // Transitions: grass with dirt on as many corners as the mask has bits.
  int mask = std::clamp(surface - SURF_TRANSITION_FIRST + 1, 1, 14), bits = 0;
  for (int k = 0; k < 4; k++) bits += (mask >> k) & 1;
  float f = bits / 4.0f;
  for (int q = 0; q < 3; q++) out[q] = base[SURF_GRASS][q] + (base[SURF_DIRT][q] - base[SURF_GRASS][q]) * f;
}

struct ground_view {
  const terrain_grid *t;
  const std::vector<uint8_t> *tiles;
  const std::vector<unsigned char> *shading;
  float height(float x, float z) const {
    const int n = t->side;
    float u = std::clamp(x / t->spacing, 0.0f, n - 1.001f), v = std::clamp(z / t->spacing, 0.0f, n - 1.001f);
    int i = (int)u, j = (int)v;
    float fu = u - i, fv = v - j;
    auto h = [&](int a, int b) { return t->heights[(size_t)b * n + a]; };
    return (h(i, j) * (1 - fu) + h(i + 1, j) * fu) * (1 - fv) + (h(i, j + 1) * (1 - fu) + h(i + 1, j + 1) * fu) * fv;
  }
  void colour(float x, float z, float out[3]) const {
    // A tile covers two samples each way.
    const int n = t->side, tn = 1 << t->size_shift;
    const float tile = (n - 1) * t->spacing / tn;
    int ti = std::clamp((int)(x / tile), 0, tn - 1), tj = std::clamp((int)(z / tile), 0, tn - 1);
    surface_colour((*tiles)[(size_t)tj * tn + ti], out);
    int si = std::clamp((int)std::lround(x / t->spacing), 0, n - 1);
    int sj = std::clamp((int)std::lround(z / t->spacing), 0, n - 1);
    const unsigned char *s = &(*shading)[((size_t)sj * n + si) * 3];
    for (int q = 0; q < 3; q++) out[q] = std::min(255.0f, out[q] * s[q] / 128.0f);
  }
};

}  // namespace

void title_generate(const course *c, const terrain_grid *t, const std::vector<uint8_t> &tiles,
                    const std::vector<unsigned char> &shading, const std::vector<billboard_record> &billboards,
                    kit_picture *out) {
  const int W = TITLE_PICTURE_W, H = TITLE_PICTURE_H;
  *out = picture_make(W, H, 3, 0, 0, 0, 255);
  const ground_view g = {t, &tiles, &shading};

  // The course's extent with a margin, clamped to the terrain.
  float x0 = 1e30f, x1 = -1e30f, z0 = 1e30f, z1 = -1e30f;
  for (const course_path *p : {&c->loop, &c->straight})
    for (const path_sample &q : p->pts) {
      x0 = std::min(x0, q.x - q.half_width), x1 = std::max(x1, q.x + q.half_width);
      z0 = std::min(z0, q.z - q.half_width), z1 = std::max(z1, q.z + q.half_width);
    }
  x0 = std::max(0.0f, x0 - MARGIN), x1 = std::min(c->extent, x1 + MARGIN);
  z0 = std::max(0.0f, z0 - MARGIN), z1 = std::min(c->extent, z1 + MARGIN);
  const float se = std::sin(ELEVATION), ce = std::cos(ELEVATION) * RELIEF;
  const float xc = (x0 + x1) / 2, zc = (z0 + z1) / 2, hc = g.height(xc, zc);
  // Fill the width, unless the depth then overflows the height.
  float scale = std::min(W / (x1 - x0), (H - 24) / ((z1 - z0) * se));
  auto row_of = [&](float z, float h) { return H * 0.5f + ((z - zc) * se - (h - hc) * ce) * scale; };

  // Sky: a vertical gradient from the light's fog colour to a deeper blue.
  const kit_light *light = design_light(c->design);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      float f = (float)y / H;
      unsigned char *q = picture_at(out, x, y);
      q[0] = (unsigned char)std::lround(255 * (light->fog_color[0] * f + 0.35f * (1 - f)));
      q[1] = (unsigned char)std::lround(255 * (light->fog_color[1] * f + 0.52f * (1 - f)));
      q[2] = (unsigned char)std::lround(255 * (light->fog_color[2] * f + 0.78f * (1 - f)));
    }

  // Ground, near to far; depth keeps the z drawn at each pixel for the trees.
  std::vector<float> depth((size_t)W * H, -1e30f);
  const float z_near = std::min(c->extent, z1 + (H * 0.5f / scale) / se), z_far = 0;
  for (int col = 0; col < W; col++) {
    float x = xc + (col + 0.5f - W * 0.5f) / scale;
    if (x < 0 || x > c->extent) continue;
    int top = H;  // rows at and below this are filled
    for (float z = z_near; z >= z_far && top > 0; z -= MARCH_STEP) {
      int row = (int)std::floor(row_of(z, g.height(x, z)));
      if (row >= top) continue;
      float rgb[3];
      g.colour(x, z, rgb);
      for (int y = std::max(0, row); y < top; y++) {
        unsigned char *q = picture_at(out, col, y);
        for (int k = 0; k < 3; k++) q[k] = (unsigned char)std::lround(rgb[k]);
        depth[(size_t)y * W + col] = z;
      }
      top = std::max(0, row);
    }
  }

  // Trees as dark cones with a lit side, far to near.
  std::vector<const billboard_record *> trees;
  for (const billboard_record &b : billboards)
    if (b.texture && std::strcmp(b.texture, KIT_TREE_PICTURE) == 0) trees.push_back(&b);
  std::sort(trees.begin(), trees.end(), [](const billboard_record *a, const billboard_record *b) { return a->z < b->z; });
  for (const billboard_record *b : trees) {
    float foot = row_of(b->z, g.height(b->x, b->z));
    float cx = W * 0.5f + (b->x - xc) * scale, h = b->size * std::cos(ELEVATION) * scale, half = h * b->aspect * 0.5f;
    int ya = (int)std::floor(foot - h), yb = (int)std::ceil(foot);
    for (int y = std::max(0, ya); y < std::min(H, yb); y++)
      for (int x = std::max(0, (int)(cx - half)); x < std::min(W, (int)(cx + half) + 1); x++) {
        float f = (foot - (y + 0.5f)) / h;  // 0 at the foot, 1 at the tip
        float reach = half * (1 - f) * (f < 0.12f ? 0.25f : 1.0f);  // a short trunk
        if (std::fabs(x + 0.5f - cx) > reach || depth[(size_t)y * W + x] > b->z + 2) continue;
        bool lit = x + 0.5f > cx;
        float k = f < 0.12f ? 0.45f : lit ? 1.0f : 0.7f;
        unsigned char *q = picture_at(out, x, y);
        if (f < 0.12f)
          q[0] = (unsigned char)(90 * k), q[1] = (unsigned char)(66 * k), q[2] = (unsigned char)(44 * k);
        else
          q[0] = (unsigned char)(b->colour[0] * 0.22f * k), q[1] = (unsigned char)(b->colour[1] * 0.42f * k),
          q[2] = (unsigned char)(b->colour[2] * 0.2f * k);
      }
  }

  // The title on a dark band along the bottom.
  for (int y = H - 48; y < H; y++)
    for (int x = 0; x < W; x++) picture_blend(out, x, y, 10, 10, 14, 0.55f * (y - (H - 48)) / 48.0f + 0.2f);
  float sx = 1;
  float w = kit_text_width(c->design->title, TEXT_SIZE, sx);
  if (w > W - 24) sx = (W - 24) / w, w = W - 24;
  kit_text_outlined(out, c->design->title, 12, H - 12, TEXT_SIZE, sx, 255, 255, 255, 2);
}
