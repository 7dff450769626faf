#include "support/bend_track.h"

#include <cstdint>
#include <vector>

#include "support/test_env.h"
#include "track/terrain_files.h"

void write_bend_track(const std::string &root, const std::string &name) {
  const std::string dir = root + "/" + name + "/";
  std::vector<uint16_t> flat(129 * 129, 0);
  write_terrain_raw((dir + "terrain.hf").c_str(), 6, 2, 0, 10, flat.data());
  std::vector<unsigned char> shade(129 * 129 * 3, 64), tiles(64 * 64, 0);
  write_shading((dir + "shading.ppm").c_str(), shade.data(), 129, true);
  tileinfo_surface dirt = {};
  dirt.texture = "@dirt.png";
  write_tileinfo((dir + "tileinfo").c_str(), &dirt, 1);
  write_tilemap((dir + "tilemap").c_str(), tiles.data(), (int)tiles.size());
  write_file(dir + "timing_gates",
             "startinggate:\n[128 0 230] 0\n"
             "checkpoints:\n20 [128 0 180] [0.707 0 -0.707]\n20 [198 0 110] [0.707 0 -0.707]\n"
             "firstlap:\n0 1\nnormallap:\n0 1\n");
}
