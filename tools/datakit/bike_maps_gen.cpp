// Companion maps of the bike pictures, which the shader programs read: for
// each graphics picture "@<prefix>.png" a normal map "@<prefix>_norm.png"
// (ribbed seat cover, radiator and cylinder fins) and a specular map
// "@<prefix>_spec.png" (glossy plastics, bright metal, a dull seat), and for
// the wheels "@wheels_norm.png" (raised knobs where the picture paints them)
// and "@wheels_spec.png". Each has its picture's layout (bike_atlas.h); the
// variants ("-alt1" ...) find their base's maps. Normal maps are tangent
// space: red along s, green down the picture (increasing t), blue out of the
// surface. Specular maps: colour in RGB, exponent / 128 in alpha.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bike_atlas.h"
#include "kit_pictures.h"
#include "sim/bike_spec.h"

namespace {

constexpr int SIDE = 512;

// Heights 0..1 over the atlas; 0 is the flat surface.
struct heights {
  std::vector<float> h = std::vector<float>((size_t)SIDE * SIDE, 0.0f);
  float at(int x, int y) const {
    x = x < 0 ? 0 : x >= SIDE ? SIDE - 1 : x;
    y = y < 0 ? 0 : y >= SIDE ? SIDE - 1 : y;
    return h[(size_t)y * SIDE + x];
  }
  void set(int x, int y, float v) { h[(size_t)y * SIDE + x] = v; }
};

const atlas_region *find(const atlas_region *atlas, int count, const char *part) {
  for (int k = 0; k < count; k++)
    if (strcmp(atlas[k].part, part) == 0) return &atlas[k];
  return nullptr;
}

// Central differences, `strength` pixels of height per unit; edges of a
// region don't bend (the neighbour region's heights are not this part's).
kit_picture normal_map(const heights &hf, float strength) {
  kit_picture p = picture_make(SIDE, SIDE, 3, 128, 128, 255, 255);
  for (int y = 0; y < SIDE; y++)
    for (int x = 0; x < SIDE; x++) {
      float ds = (hf.at(x + 1, y) - hf.at(x - 1, y)) * 0.5f * strength;
      float dt = (hf.at(x, y + 1) - hf.at(x, y - 1)) * 0.5f * strength;
      float n[3] = {-ds, -dt, 1};
      float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      unsigned char *q = picture_at(&p, x, y);
      for (int k = 0; k < 3; k++) q[k] = (unsigned char)std::lround((n[k] / l * 0.5f + 0.5f) * 255);
    }
  return p;
}

struct shine {
  const char *part;
  int level;     // specular colour, grey
  int exponent;  // 1..127
};

kit_picture spec_map(const atlas_region *atlas, int count, const shine *table, int entries) {
  kit_picture p = picture_make(SIDE, SIDE, 4, 0, 0, 0, 0);
  for (int e = 0; e < entries; e++) {
    const atlas_region *r = find(atlas, count, table[e].part);
    if (!r) continue;
    picture_rect(&p, (float)r->x0, (float)r->y0, (float)r->x1, (float)r->y1, table[e].level, table[e].level, table[e].level,
                 1);
    for (int y = r->y0; y < r->y1; y++)
      for (int x = r->x0; x < r->x1; x++) picture_at(&p, x, y)[3] = (unsigned char)(table[e].exponent * 2);
  }
  return p;
}

constexpr int BIKE_PARTS = (int)(sizeof BIKE_ATLAS / sizeof BIKE_ATLAS[0]);
constexpr int WHEEL_PARTS = (int)(sizeof WHEEL_ATLAS / sizeof WHEEL_ATLAS[0]);

heights bike_heights() {
  heights hf;
  // The seat's gripper cover: ribs across it every 8 rows.
  if (const atlas_region *r = find(BIKE_ATLAS, BIKE_PARTS, "seat"))
    for (int y = r->y0 + 1; y < r->y1 - 1; y++)
      for (int x = r->x0 + 1; x < r->x1 - 1; x++) hf.set(x, y, 0.5f + 0.5f * std::cos(2 * 3.14159265f * (y - r->y0) / 8));
  // Radiator fins, one every 4 columns as the picture paints them.
  if (const atlas_region *r = find(BIKE_ATLAS, BIKE_PARTS, "radiator"))
    for (int y = r->y0 + 1; y < r->y1 - 1; y++)
      for (int x = r->x0 + 1; x < r->x1 - 1; x++) hf.set(x, y, (x - r->x0) % 4 == 2 ? 1.0f : 0.0f);
  // Cylinder fins across the engine every 12 rows.
  if (const atlas_region *r = find(BIKE_ATLAS, BIKE_PARTS, "engine"))
    for (int y = r->y0 + 1; y < r->y1 - 1; y++)
      for (int x = r->x0 + 1; x < r->x1 - 1; x++) {
        int k = (y - r->y0) % 12;
        hf.set(x, y, k < 4 ? 1.0f : k < 6 ? 0.5f : 0.0f);
      }
  return hf;
}

heights wheel_heights() {
  heights hf;
  // Knobs: three staggered rows of 18-px blocks along the tread, where the
  // picture paints them, with a one-pixel bevel.
  if (const atlas_region *r = find(WHEEL_ATLAS, WHEEL_PARTS, "tread"))
    for (int k = 0; k < 16; k++)
      for (int row = 0; row < 3; row++) {
        int cx = r->x0 + 16 + 32 * k + (row == 1 ? 16 : 0), cy = r->y0 + 24 + 40 * row;
        for (int y = cy - 9; y < cy + 9; y++)
          for (int x = cx - 9; x < cx + 9; x++) {
            if (x < r->x0 || x >= r->x1) continue;
            bool edge = x == cx - 9 || x == cx + 8 || y == cy - 9 || y == cy + 8;
            hf.set(x, y, edge ? 0.6f : 1.0f);
          }
      }
  return hf;
}

const shine BIKE_SHINE[] = {
    {"shroud_left", 120, 30}, {"shroud_right", 120, 30}, {"front_fender", 120, 30}, {"rear_fender", 120, 30},
    {"side_plate", 100, 24},  {"front_plate", 100, 24},  {"seat", 14, 4},           {"frame", 160, 48},
    {"engine", 120, 24},      {"exhaust", 200, 70},      {"fork", 220, 90},         {"swingarm", 170, 48},
    {"radiator", 60, 16},     {"controls", 60, 16},
};
const shine WHEEL_SHINE[] = {
    {"tread", 24, 4}, {"sidewall", 30, 6}, {"spokes", 200, 80}, {"rim", 190, 60}, {"hub", 180, 50}, {"disc", 210, 70},
};

bool write(const std::string &root, const std::string &name, const kit_picture &p) {
  std::string path = kit_file(root, name.c_str());
  if (picture_write_png(path, p, nullptr)) return true;
  fprintf(stderr, "kv_datakit: can't write %s\n", path.c_str());
  return false;
}

// "@x.png" -> "@x_norm.png" / "@x_spec.png".
std::string companion(const char *picture, const char *suffix) {
  std::string n = picture;
  size_t dot = n.rfind('.');
  return n.substr(0, dot) + suffix + n.substr(dot);
}

}  // namespace

bool bike_maps_write(const std::string &root) {
  kit_picture bike_norm = normal_map(bike_heights(), 2.0f);
  kit_picture bike_spec = spec_map(BIKE_ATLAS, BIKE_PARTS, BIKE_SHINE, (int)(sizeof BIKE_SHINE / sizeof BIKE_SHINE[0]));
  // One pair per graphics picture the bikes name, in table order.
  std::vector<std::string> done;
  for (int i = 0; i < BIKE_SPEC_COUNT; i++) {
    const char *g = bike_spec_at(i)->graphics_texture;
    if (!g) continue;
    bool seen = false;
    for (const std::string &d : done) seen = seen || d == g;
    if (seen) continue;
    done.push_back(g);
    if (!write(root, companion(g, "_norm"), bike_norm) || !write(root, companion(g, "_spec"), bike_spec)) return false;
  }
  const char *wheels = bike_spec_at(0)->wheel_texture;
  return write(root, companion(wheels, "_norm"), normal_map(wheel_heights(), 3.0f)) &&
         write(root, companion(wheels, "_spec"),
               spec_map(WHEEL_ATLAS, WHEEL_PARTS, WHEEL_SHINE, (int)(sizeof WHEEL_SHINE / sizeof WHEEL_SHINE[0])));
}
