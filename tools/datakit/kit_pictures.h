// The data generator's pictures: glyph sheets, interface pictures, ground
// tiles, roost and decals, sky faces, flares and billboards, and the exhaust
// descriptions. Each writer makes its files under `root` ("/"-terminated)
// and returns false after reporting the first failure on standard error.
// Every picture is a function of its name's seed: the same bytes every run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

struct course;

// Glyph sheet layout, shared with the tests that parse the sheets back.
constexpr int FONT_SHEET_W = 1024, FONT_SHEET_H = 256, FONT_BAND = 64;
constexpr int NUMBER_SHEET_W = 512, NUMBER_SHEET_H = 128, NUMBER_BAND = 80;
// The marker colour of every sheet (opaque magenta), found nowhere else in
// column 0 or in a marker row.
constexpr unsigned char FONT_MARKER[4] = {255, 0, 255, 255};

bool fonts_write(const std::string &root);
bool interface_write(const std::string &root);
bool ground_write(const std::string &root);
bool sky_write(const std::string &root);
bool billboards_pictures_write(const std::string &root);
bool pipeinfo_write(const std::string &root);
// Statue models (".jm") and their pictures.
bool statues_models_write(const std::string &root);
struct jm_mesh;
void statue_models(const char *name, std::vector<jm_mesh> *out);
// Wheel models, axle along x.
bool wheels_models_write(const std::string &root);
// Levels of detail of the bike, wheel and rider models: 0 full, 1 "_lod5",
// 2 "_lod7", 3 "_lod9" (far: the silhouette and colours of a bike a few dozen
// pixels long in a handful of pieces). The number is the variant's distance
// threshold as a power of two (feet).
enum { MODEL_LODS = 4, WHEEL_LODS = MODEL_LODS };
inline const char *kit_lod_suffix(int lod) {
  return lod == 1 ? "_lod5" : lod == 2 ? "_lod7" : lod == 3 ? "_lod9" : "";
}
void wheel_models(bool front, int lod, std::vector<jm_mesh> *out);
const char *wheel_model_name(bool front, int lod);
// Bike part models per graphics prefix with "_lod5", "_lod7" and "_lod9"
// variants: part 0..5 (frame, fork upper, fork lower, swing-arm, side plates,
// front plate), lod 0..MODEL_LODS-1; the name is the data name written.
bool bike_models_write(const std::string &root);
int bike_model_prefix_count();
void bike_models(int prefix, int part, int lod, std::string *name, std::vector<jm_mesh> *out);
// Bike graphics per prefix, wheels, riding gear and helmets, with variants.
bool bike_textures_write(const std::string &root);
// Their companion normal ("_norm") and specular ("_spec") maps: one pair per
// graphics picture and one for the wheels, shared by the variants.
bool bike_maps_write(const std::string &root);
// A track's "decals" file: ruts in corners and off the start, wet patches
// and stones, at least one.
struct kit_decal {
  float x, z, angle, size, aspect;
  const char *texture;
};
void decals_generate(const course *c, std::vector<kit_decal> *out);
bool decals_write(const std::string &path, const std::vector<kit_decal> &decals);

// A track's title picture (TITLE_PICTURE_W x TITLE_PICTURE_H, RGB): the
// course seen from above its start side with its trees, shaded by the track's
// shading values, and the title lettered along the bottom.
constexpr int TITLE_PICTURE_W = 512, TITLE_PICTURE_H = 256;
struct terrain_grid;
struct billboard_record;
void title_generate(const course *c, const terrain_grid *t, const std::vector<uint8_t> &tiles,
                    const std::vector<unsigned char> &shading, const std::vector<billboard_record> &billboards,
                    kit_picture *out);

// The staging path of a data name: `root` + the name without the "!" that
// steers texture loading and the "@" that names the data roots.
std::string kit_file(const std::string &root, const char *name);

// Every picture writer above, in a fixed order.
bool pictures_write(const std::string &root);

// Ground tile pictures (RGB, TILE_SIDE^2), exposed for the tests.
constexpr int TILE_SIDE = 256, TILE_PERIOD = 224, TILE_INSET = 16;
kit_picture ground_tile(const char *name);
// Sky face k (north, east, south, west, up) as written.
kit_picture sky_face(int face);
