/*
 * Builds small level test tracks on disk: write_flat_track writes the five files a track folder is
 * given here (terrain, shading, surface list, tilemap and timing gates), all from zero or constant
 * data, and flat_track_gates produces matching gate text. Writing stops at the first file that
 * fails, and the result is false.
 */
#include "support/flat_track.h"

#include <cstdint>
#include <vector>

#include "support/test_env.h"
#include "track/terrain_files.h"

bool write_flat_track(const std::string &root, const std::string &name, int size_shift, const std::string &gates) {
  const std::string dir = root + "/" + name + "/";
  // size_shift 5 gives 65 height samples and 32 tiles a side; 6 gives 129 samples and 64 tiles.
  const int samples = (2 << size_shift) + 1, tiles_side = 1 << size_shift;
  std::vector<uint16_t> flat((size_t)samples * samples, 0);
  if (!write_terrain_raw((dir + "terrain.hf").c_str(), size_shift, 2, 0, 10, flat.data())) return false;
  std::vector<unsigned char> shade((size_t)samples * samples * 3, 64), tiles((size_t)tiles_side * tiles_side, 0);
  if (!write_shading((dir + "shading.ppm").c_str(), shade.data(), samples, true)) return false;
  tileinfo_surface dirt = {};
  dirt.texture = "@dirt.png";
  return write_tileinfo((dir + "tileinfo").c_str(), &dirt, 1) &&
         write_tilemap((dir + "tilemap").c_str(), tiles.data(), (int)tiles.size()) &&
         write_file(dir + "timing_gates", gates);
}

std::string flat_track_gates(int checkpoints) {
  std::string gates = "startinggate:\n";
  // Six start places 10 apart in x, from 30 to 80.
  for (int k = 0; k < 6; k++) {
    gates += '[';
    gates += std::to_string(30 + 10 * k);
    gates += " 0 100] 0\n";
  }
  gates += "checkpoints:\n";
  std::string order;
  // No more than three checkpoints, however many are asked for; with three, both lap lines read "0
  // 1 2".
  for (int g = 0; g < checkpoints && g < 3; g++) {
    gates += "8 [55 0 ";
    gates += std::to_string(80 - 30 * g);
    gates += "] [0 0 -1]\n";
    if (g) order += ' ';
    order += std::to_string(g);
  }
  return gates + "firstlap:\n" + order + "\nnormallap:\n" + order + "\n";
}
