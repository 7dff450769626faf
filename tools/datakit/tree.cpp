// The staging tree: every track folder of the kit and the shapes at the top,
// written through the project's own file writers.
#include <cstdio>
#include <string>

#include "data/data.h"
#include "datakit.h"
#include "kit_names.h"
#include "kit_pictures.h"
#include "track/timing_gates_write.h"
#include "track/shape_write.h"
#include "image/image.h"
#include "series_gen.h"
#include "track/terrain_files.h"

namespace {

// Prints the path that could not be written and returns false, so each step of a writer can end
// with `return fail(path)`.
bool fail(const std::string &path) {
  fprintf(stderr, "kv_datakit: can't write %s\n", path.c_str());
  return false;
}

// Succeeds only when every byte is written and the flush returns 0. The stream is closed either
// way. A failed open returns false without a message, leaving the report to the caller.
bool write_text(const std::string &path, const std::string &text) {
  data_stream *s = data_open(path.c_str(), "wb");
  if (!s) return false;
  bool ok = data_write(s, text.data(), (int)text.size()) == (int)text.size() && data_flush(s) == 0;
  data_close(s);
  return ok;
}

// Builds the course and its terrain once, then writes each file into root plus the design's name
// and a slash, stopping at the first failure. The order matters: shadows feed the shading, the
// gates feed the lines, and the tiles, shading and billboards all feed the title picture.
bool write_track(const std::string &root, const course_design *d) {
  course c;
  // A course that won't build fails the track without printing anything.
  if (!course_build(d, &c)) return false;
  terrain_grid t;
  terrain_generate(&c, &t);
  const std::string dir = root + d->name + "/";

  float lo, hi;
  std::vector<uint16_t> samples;
  // The quantised samples are written together with the height range lo to hi they were scaled
  // into.
  terrain_quantise(&t, &lo, &hi, &samples);
  std::string path = dir + KIT_TERRAIN_FILE;
  if (!write_terrain_raw(path.c_str(), t.size_shift, t.spacing, lo, hi, samples.data())) return fail(path);

  std::vector<unsigned char> shadows;
  shadows_generate(&t, &shadows, design_light(d));
  path = dir + KIT_SHADOWS_FILE;
  if (!write_pgm(path.c_str(), shadows.data(), t.side, t.side)) return fail(path);

  std::vector<unsigned char> shading;
  shading_generate(&t, &shadows, &shading, design_light(d));
  path = dir + KIT_SHADING_FILE;
  if (!write_shading(path.c_str(), shading.data(), t.side, false)) return fail(path);

  tileinfo_surface surfaces[SURF_COUNT];
  int count = tileinfo_table(surfaces);
  path = dir + KIT_TILEINFO_FILE;
  if (!write_tileinfo(path.c_str(), surfaces, count)) return fail(path);

  std::vector<uint8_t> tiles;
  tilemap_generate(&c, &t, &tiles);
  path = dir + KIT_TILEMAP_FILE;
  if (!write_tilemap(path.c_str(), tiles.data(), (int)tiles.size())) return fail(path);

  path = dir + KIT_DESC_FILE;
  if (!write_text(path, std::string(d->title) + "\n")) return fail(path);

  static timing_file gates;  // large; one at a time
  gates_generate(&c, &gates);
  path = dir + KIT_GATES_FILE;
  if (!timing_gates_write_file(path.c_str(), &gates)) return fail(path);
  // Here the path reported on failure is the folder plus "lines", since lines_generate is given
  // only the folder.
  if (!lines_generate(&c, &gates, dir.c_str())) return fail(dir + "lines");

  kit_objects objects;
  objects_generate(&c, &objects);
  path = dir + KIT_STATUES_FILE;
  if (!statues_write(path.c_str(), objects.statues.data(), (int)objects.statues.size())) return fail(path);
  path = dir + KIT_BILLBOARDS_FILE;
  if (!billboards_write(path.c_str(), objects.billboards.data(), (int)objects.billboards.size()))
    return fail(path);
  // The record only points into objects, so objects must outlive the write.
  flaggers_file f = {&objects.starter, &objects.board, objects.flaggers.data(), (int32_t)objects.flaggers.size()};
  path = dir + KIT_FLAGGERS_FILE;
  if (!flaggers_write(path.c_str(), &f)) return fail(path);

  lighting_record light;
  std::vector<lens_flare_record> flares;
  lighting_generate(&light, &flares, design_light(d));
  path = dir + KIT_LIGHTING_FILE;
  if (!lighting_write(path.c_str(), &light)) return fail(path);

  std::vector<kit_decal> decals;
  decals_generate(&c, &decals);
  path = dir + KIT_DECALS_FILE;
  if (!decals_write(path, decals)) return fail(path);

  std::vector<unsigned char> map;
  map_generate(&c, &map);
  path = dir + KIT_MAP_FILE;
  if (!write_png_rgba(path.c_str(), map.data(), MAP_SIDE, MAP_SIDE, nullptr)) return fail(path);

  kit_picture title;
  title_generate(&c, &t, tiles, shading, objects.billboards, &title);
  path = dir + KIT_TITLE_FILE;
  if (!picture_write_png(path, title, nullptr)) return fail(path);
  return true;
}

}  // namespace

bool datakit_write_tree(const char *out_dir) {
  // A null or empty out_dir means the current folder. A trailing slash is added so that file names
  // can simply be appended.
  std::string root = out_dir && *out_dir ? out_dir : ".";
  if (root.back() != '/') root.push_back('/');
  // The && skips the pictures when any track fails.
  return datakit_write_tracks(root.c_str()) && pictures_write(root);
}

bool datakit_write_tracks(const char *out_dir) {
  std::string root = out_dir && *out_dir ? out_dir : ".";
  if (root.back() != '/') root.push_back('/');
  // The first failing track ends the run, and files already written for earlier tracks stay.
  for (int i = 0; i < course_design_count(); i++)
    if (!write_track(root, course_design_at(i))) return false;
  // The series files and shapes are written only after every track has succeeded. The shapes go at
  // the top of root rather than into any track folder.
  if (!series_generate(root)) return false;
  std::vector<shape_asset> shapes;
  shapes_generate(&shapes);
  for (const shape_asset &a : shapes) {
    std::string path = root + a.file;
    if (!shape_write_file(path.c_str(), a.spheres.data(), (int)a.spheres.size())) return fail(path);
  }
  return true;
}
