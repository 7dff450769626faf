// Decals whose picture can't be loaded are not drawn, but a save of the
// terrain writes them back as they were read (the editor's save must not
// lose what it did not delete).
#include <string>
#include <vector>

#include "asset_fixture.h"
#include "render/ground.h"
#include "track/heightfield.h"
#include "track/terrain_files.h"

namespace {

struct decal_keep : asset_fixture {
  void TearDown() override {
    heightfield_release();
    asset_fixture::TearDown();
  }
};

TEST_F(decal_keep, undrawable_decals_are_saved_back) {
  const int n = 6, side = (2 << n) + 1, tiles = 1 << n;
  std::vector<uint16_t> h((size_t)side * side, 0);
  ASSERT_TRUE(write_terrain_raw(dir.file("t/terrain.hf").c_str(), n, 2, 0, 0, h.data()));
  std::vector<unsigned char> shade((size_t)side * side * 3, 128);
  ASSERT_TRUE(write_shading(dir.file("t/shadingx2.ppm").c_str(), shade.data(), side, false));
  tileinfo_surface s[1] = {};
  s[0].texture = "@red.png";
  ASSERT_TRUE(write_tileinfo(dir.file("t/tileinfo").c_str(), s, 1));
  std::vector<unsigned char> map((size_t)tiles * tiles, 0);
  ASSERT_TRUE(write_tilemap(dir.file("t/tilemap").c_str(), map.data(), (int)map.size()));
  png("red.png", 16, 16, 200, 0, 0);
  png("half.png", 16, 16, 255, 255, 255, 128);
  write_file(dir.file("t/decals"), "[10 20] 0.5 4 1 @half.png\n[30 40] 1 8 0.5 @missing.png\n");
  settings.use_fbo.selected = 1;
  start(false);
  run_opts.ground_texture_size = 64;
  ASSERT_TRUE(heightfield_load(dir.file("t").c_str())) << (messages().empty() ? "" : messages().back());
  EXPECT_EQ(ground.decal_count, 1) << "only the loadable one is drawn";
  ASSERT_TRUE(heightfield_save(dir.file("out").c_str()));
  std::string saved = read_file(dir.file("out/decals"));
  EXPECT_NE(saved.find("half.png"), std::string::npos) << saved;
  EXPECT_NE(saved.find("[30.000000 40.000000] 1.000000 8.000000 0.500000 @missing.png"), std::string::npos) << saved;
}

}  // namespace
