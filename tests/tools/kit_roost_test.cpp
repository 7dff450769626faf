// The kit's roost looks like dirt: thrown as hard as a spinning rear wheel
// throws, every emitter of every surface stays low, stays small (clods a
// fraction of the wheel, dust about its size) and is gone within about a
// second, flown by the game's own particle code over a flat track.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "data/data.h"
#include "datakit.h"
#include "render/particles.h"
#include "support/test_env.h"
#include "track/billboards.h"
#include "track/surface.h"
#include "track/terrain_files.h"
#include "track/track_load.h"

namespace {

struct kit_roost : ::testing::Test {
  temp_dir dir;
  scoped_env xdg{"XDG_DATA_HOME", dir.path.c_str()};
  scoped_env home{"KV_HOME", dir.path.c_str()};

  void SetUp() override {
    // Flat, 256 ft a side, heights 0.
    std::string folder = dir.file("tracks/flat");
    int side = 129;
    std::vector<uint16_t> samples((size_t)side * side, 0);
    ASSERT_TRUE(write_terrain_raw((folder + "/terrain.hf").c_str(), 6, 2, 0, 100, samples.data()));
    std::vector<unsigned char> shade((size_t)side * side * 3, 64);
    ASSERT_TRUE(write_shading((folder + "/shading.ppm").c_str(), shade.data(), side, true));
    tileinfo_surface s[1] = {};
    s[0].texture = "@dirt.png";
    ASSERT_TRUE(write_tileinfo((folder + "/tileinfo").c_str(), s, 1));
    std::vector<unsigned char> tiles(64 * 64, 0);
    ASSERT_TRUE(write_tilemap((folder + "/tilemap").c_str(), tiles.data(), (int)tiles.size()));
    data_reset();
    ASSERT_TRUE(track_load("tracks/flat"));
    particles_clear();
  }
  void TearDown() override {
    track_unload();
    data_reset();
  }
};

struct flight {
  float apex, largest;
  int visible_ticks;  // until landed or see-through
};

flight fly(roost_params e, const float velocity[3]) {
  e.texture = 1;
  roost_particle_spawn p = {{128, 0.3f, 128}, {velocity[0], velocity[1], velocity[2]}, &e, 0};
  particle_emit(p);
  int node = particles.live;
  const billboard &b = billboards.items[particles.nodes[node].billboard];
  flight f = {b.y, b.size, 0};
  for (int tick = 0; tick < 128 * 4 && particles.live_count > 0 && b.texture != 0 && b.colour[3] != 0; tick++) {
    particles_step();
    f.apex = std::max(f.apex, b.y);
    f.largest = std::max(f.largest, b.size);
    f.visible_ticks = tick + 1;
  }
  particles_clear();
  return f;
}

TEST_F(kit_roost, clods_and_dust_stay_low_small_and_short_lived) {
  tileinfo_surface table[64];
  int n = tileinfo_table(table);
  ASSERT_GT(n, 0);
  int dust_emitters = 0;
  for (int i = 0; i < n; i++) {
    for (int r = 0; r < table[i].roost_count; r++) {
      roost_params e = table[i].roost[r];
      if (e.kind != ROOST_DIRT) continue;
      bool dust = e.dig == 0;
      dust_emitters += dust;
      // A wheel spinning at about 110 ft/s throws from its surface backwards
      // and up, the emitter's scatter added at its worst.
      for (float up : {0.3f, 1.0f}) {
        float s = 110 * e.vscale, scatter = e.randomize / 2 * e.vscale;
        const float v[3] = {scatter, s * up + scatter, -s * (1 - up) - scatter};
        SCOPED_TRACE(testing::Message() << table[i].texture << " emitter " << r << " up " << up);
        flight f = fly(e, v);
        EXPECT_LT(f.apex, 8.0f);  // nothing rises into the sky
        EXPECT_LE(f.visible_ticks, 140);  // gone in about a second
        EXPECT_LE(f.largest, dust ? 2.5f : 0.35f);
        if (dust) {
          EXPECT_LE(e.a, 128);  // a see-through cloud, not a ball
        }
      }
    }
  }
  EXPECT_GT(dust_emitters, 0);
}

}  // namespace
