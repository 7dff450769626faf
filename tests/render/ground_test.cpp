// The ground drawn for real: tile colours and shading from above on both
// composition paths, depth ALWAYS against LESS, arrays against immediate mode,
// the fan counts, the resumable activation pass, the shading of a sample, the
// dirty rectangles of a refresh, the window's scroll and the decal grid.
#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "asset_fixture.h"
#include "render/ground.h"
#include "render/render_stats.h"
#include "render/texture.h"
#include "sim/world.h"
#include "track/heightfield.h"
#include "track/lighting.h"
#include "track/terrain_files.h"

namespace {

constexpr int VIEW = 256;

struct ground_fixture : asset_fixture {
  static void SetUpTestSuite() {
    video_install(&sdl_video);
    window = window_open("Korvath", VIEW, VIEW, 24, false);
  }
  // n 6 (flat) or 7 (rough); tiles red left, green right, one blue marker.
  void track(int n, bool rough, unsigned shade_stored = 128) {
    int side = (2 << n) + 1, tiles = 1 << n;
    std::vector<uint16_t> h((size_t)side * side, 0);
    if (rough)
      for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++)
          h[(size_t)j * side + i] = (uint16_t)(32768 + 12000 * std::sin(i * 0.11) * std::cos(j * 0.07) +
                                               3000 * std::sin(i * 0.9 + j * 1.3));
    ASSERT_TRUE(write_terrain_raw(dir.file("t/terrain.hf").c_str(), n, 2, 0, rough ? 60 : 0, h.data()));
    std::vector<unsigned char> shade((size_t)side * side * 3, (unsigned char)shade_stored);
    ASSERT_TRUE(write_shading(dir.file("t/shadingx2.ppm").c_str(), shade.data(), side, false));
    tileinfo_surface s[3] = {};
    s[0].texture = "@red.png";
    s[1].texture = "@green.png";
    s[2].texture = "@blue.png";
    ASSERT_TRUE(write_tileinfo(dir.file("t/tileinfo").c_str(), s, 3));
    std::vector<unsigned char> map((size_t)tiles * tiles);
    for (int z = 0; z < tiles; z++)
      for (int x = 0; x < tiles; x++) map[(size_t)z * tiles + x] = x < tiles / 2 ? 0 : 1;
    map[(size_t)40 * tiles + 10] = 2;
    ASSERT_TRUE(write_tilemap(dir.file("t/tilemap").c_str(), map.data(), (int)map.size()));
    png("red.png", 16, 16, 200, 0, 0);
    png("green.png", 16, 16, 0, 200, 0);
    png("blue.png", 16, 16, 0, 0, 200);
    png("half.png", 16, 16, 255, 255, 255, 128);
  }
  void load(bool fbo = true, int dim = 128) {
    settings.use_fbo.selected = fbo ? 1 : 0;
    start(false);
    run_opts.ground_texture_size = dim;
    run_opts.ground_texture_drop = 1;
    run_opts.terrain_detail = 0.0025f;
    ASSERT_TRUE(heightfield_load(dir.file("t").c_str()));
  }
  void TearDown() override {
    heightfield_release();
    asset_fixture::TearDown();
  }
  // Frames until every texture is composed, then the picture.
  std::vector<unsigned char> draw(const float eye[3], const float fwd[3], int frames = 120, bool less = false) {
    for (int f = 0; f < frames; f++) ground_view_frame(eye, fwd, VIEW, VIEW, 110, less);
    std::vector<unsigned char> rgb((size_t)VIEW * VIEW * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, VIEW, VIEW, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
  }
  // The pixel showing world (x, z) from the top-down camera of `above`.
  static const unsigned char *at(const std::vector<unsigned char> &rgb, float x, float z) {
    float reach = 100 * std::tan(55 * M_PI / 180);
    int px = (int)(VIEW / 2 + (x - 128) / reach * VIEW / 2), py = (int)(VIEW / 2 - (z - 128) / reach * VIEW / 2);
    return &rgb[((size_t)py * VIEW + px) * 3];
  }
  const float above[3] = {128, 100, 128}, down[3] = {0, -1, 0};
};

TEST_F(ground_fixture, FromAboveTilesSitWhereTheMapSays) {
  track(6, false);
  load();
  EXPECT_TRUE(ground.use_fbo);
  std::vector<unsigned char> pic = draw(above, down);
  const unsigned char *red = at(pic, 40, 120), *green = at(pic, 200, 120), *marker = at(pic, 42, 162);
  EXPECT_NEAR(red[0], 200, 3);
  EXPECT_LT(red[1], 4);
  EXPECT_NEAR(green[1], 200, 3);
  EXPECT_LT(green[0], 4);
  EXPECT_NEAR(marker[2], 200, 3) << (int)marker[0] << " " << (int)marker[1];
  // Beside the marker tile: red again.
  EXPECT_NEAR(at(pic, 49, 162)[0], 200, 3);
}

TEST_F(ground_fixture, StoredShadingHalvesAndDecalBlends) {
  track(6, false, 64);
  load();
  decal_add(200, 60, 0, 20, 1, load_texture("@half.png"));
  std::vector<unsigned char> pic = draw(above, down);
  EXPECT_NEAR(at(pic, 40, 120)[0], 100, 3);
  // Half-transparent white over green (200 + 55 / 2), then halved.
  const unsigned char *d = at(pic, 200, 60);
  EXPECT_NEAR(d[0], 64, 4);
  EXPECT_NEAR(d[1], 114, 4);
}

TEST_F(ground_fixture, CopyPathAgreesWithFramebufferPath) {
  track(6, false);
  load(true);
  std::vector<unsigned char> fbo = draw(above, down);
  heightfield_release();
  render_shutdown();
  load(false, 1024);
  EXPECT_FALSE(ground.use_fbo);
  EXPECT_EQ(ground.dim, 256) << "copy path caps the side at 256 (and the window's)";
  std::vector<unsigned char> copy = draw(above, down);
  double diff = 0;
  for (size_t k = 0; k < fbo.size(); k++) diff += std::abs(fbo[k] - copy[k]);
  EXPECT_LE(diff / fbo.size(), 2.0);
}

TEST_F(ground_fixture, DepthAlwaysMatchesDepthLessAndArraysMatchImmediate) {
  track(7, true);
  load();
  struct cam {
    float eye[3], fwd[3];
  } cams[] = {{{60, 90, 60}, {0.6f, -0.5f, 0.62f}},
              {{400, 70, 300}, {-0.7f, -0.3f, -0.64f}},
              {{256, 120, 20}, {0.1f, -0.6f, 0.8f}}};
  // Only the lower half looks at ground for sure (the top sees the sky).
  for (const cam &c : cams) {
    std::vector<unsigned char> always = draw(c.eye, c.fwd), less = draw(c.eye, c.fwd, 1, true);
    size_t differ = 0, clear = 0;
    for (size_t k = 0; k < always.size(); k += 3) {
      if (std::abs(always[k] - less[k]) + std::abs(always[k + 1] - less[k + 1]) > 6) differ++;
      if (k < always.size() / 2 && always[k] == 50 && always[k + 1] == 153 && always[k + 2] == 204) clear++;
    }
    EXPECT_LE(differ, always.size() / 3 / 2000) << c.eye[0];
    EXPECT_EQ(clear, 0u) << c.eye[0];
    run_opts.no_vertex_arrays = true;
    std::vector<unsigned char> immediate = draw(c.eye, c.fwd, 1);
    run_opts.no_vertex_arrays = false;
    EXPECT_EQ(immediate, always);
  }
}

TEST_F(ground_fixture, FlatFansIgnoreDetailRoughOnesGrow) {
  const float eye[3] = {100, 30, 100}, fwd[3] = {0.7f, -0.3f, 0.6f};
  for (bool rough : {false, true}) {
    track(7, rough);
    load();
    int counts[2];
    float details[2] = {0.01f, 0.0005f};
    for (int k = 0; k < 2; k++) {
      run_opts.terrain_detail = details[k];
      terrain.heights[0] += 0;  // same heights, new pass
      ground.change_count++;
      compute_activation(0);
      draw(eye, fwd, 1);
      counts[k] = ground.fan_vertices;
    }
    if (rough)
      EXPECT_GT(counts[1], counts[0]);
    else
      EXPECT_EQ(counts[1], counts[0]);
    heightfield_release();
    render_shutdown();
  }
}

TEST_F(ground_fixture, BudgetedPassesGiveTheUnlimitedValues) {
  track(7, true);
  load();
  std::vector<float> whole(ground.activation, ground.activation + ground.node_count);
  ground.change_count++;
  std::vector<float> before(ground.activation, ground.activation + ground.node_count);
  int calls = 0;
  while (!compute_activation(1000)) {
    calls++;
    // Mid-pass the drawn set is still the previous one.
    EXPECT_EQ(std::vector<float>(ground.activation, ground.activation + ground.node_count), before);
  }
  EXPECT_GT(calls, 1);
  EXPECT_EQ(std::vector<float>(ground.activation, ground.activation + ground.node_count), whole);
  EXPECT_EQ(compute_activation(1000), 1);
}

TEST_F(ground_fixture, SmallTerrainFailsTheLoad) {
  std::vector<uint16_t> h(65 * 65, 0);
  ASSERT_TRUE(write_terrain_raw(dir.file("s/terrain.hf").c_str(), 5, 2, 0, 0, h.data()));
  std::vector<unsigned char> shade(65 * 65 * 3, 128), map(32 * 32, 0);
  ASSERT_TRUE(write_shading(dir.file("s/shadingx2.ppm").c_str(), shade.data(), 65, false));
  tileinfo_surface s = {};
  s.texture = "@red.png";
  png("red.png", 16, 16, 200, 0, 0);
  ASSERT_TRUE(write_tileinfo(dir.file("s/tileinfo").c_str(), &s, 1));
  ASSERT_TRUE(write_tilemap(dir.file("s/tilemap").c_str(), map.data(), (int)map.size()));
  start(false);
  EXPECT_FALSE(heightfield_load(dir.file("s").c_str()));
  EXPECT_EQ(count_posted("Bad height field parameters"), 1);
}

TEST_F(ground_fixture, DiggingConvergesToTheBrownOffsetAndShows) {
  track(6, false);
  load();
  track_lighting.sun_vector[0] = 0, track_lighting.sun_vector[1] = 1, track_lighting.sun_vector[2] = 0;
  for (int c = 0; c < 3; c++) track_lighting.sun_color[c] = 0.5f, track_lighting.ambient[c] = 0.2f;
  std::vector<unsigned char> before = draw(above, down);
  // One dig per tick, as the bikes dig (the rounding hashes the tick).
  for (int k = 0; k < 2000; k++) {
    sim_tick = k;
    heightfield_deform(64, 64, -1e-5f);
  }
  sim_tick = 0;
  // Flat ground computes (0.5 + 0.2) * 127.5 = 89; the offset ends at (-32, -64, -64).
  const unsigned char *dug = &terrain.shading[((size_t)32 * terrain.samples_per_side + 32) * 3];
  EXPECT_NEAR(dug[0], 57, 3);
  EXPECT_NEAR(dug[1], 25, 3);
  EXPECT_NEAR(dug[2], 25, 3);
  shading_refresh(0);
  EXPECT_TRUE(ground.block_dirty[0]);
  std::vector<unsigned char> after = draw(above, down, 100);  // one recomposition a frame
  EXPECT_LT(at(after, 64, 64)[0] + 20, at(before, 64, 64)[0]) << "dug ground shows";
}

TEST_F(ground_fixture, RefreshRecomposesOnlyWhatTheDiggingChanged) {
  // N 7: 2 x 2 blocks of 64 tiles (256 ft), one shading texture over them all.
  track(7, false);
  load();
  draw(above, down, 200);
  ASSERT_EQ(ground.blocks_per_side, 2);
  ASSERT_EQ(ground.atlas_side, 1);
  for (int b = 0; b < 4; b++) ASSERT_FALSE(ground.block_dirty[b]) << b;
  for (int k = 0; k < 40; k++) {
    sim_tick = k;
    heightfield_deform(40, 300, -1e-3f);  // block (0, 1)
  }
  sim_tick = 0;
  shading_refresh(0);
  EXPECT_FALSE(ground.block_dirty[0]);
  EXPECT_FALSE(ground.block_dirty[1]);
  EXPECT_TRUE(ground.block_dirty[2]);
  EXPECT_FALSE(ground.block_dirty[3]);
  // Slots far from the dug spot keep their contents unmarked.
  int marked = 0, kept = 0;
  for (int k = ground.detail_level; k < GROUND_LEVELS; k++)
    for (const ground_slot &slot : ground.slots[k]) (slot.mark ? marked : kept)++;
  EXPECT_GT(kept, marked);
  // A second refresh has nothing left to do.
  shading_refresh(0);
  EXPECT_FALSE(ground.atlas_dirty[0]);
}

TEST_F(ground_fixture, OneCellMoveKeepsTheOtherSlotsAndComposesOneAFrame) {
  track(7, false);
  load();
  float eye[3] = {200, 50, 200};
  draw(eye, down, 200);
  const int k = ground.detail_level;
  for (const ground_slot &slot : ground.slots[k]) ASSERT_TRUE(slot.valid);
  const int origin_x = ground.origin[k][0];
  uint32_t before[GROUND_SLOTS];
  for (int i = 0; i < GROUND_SLOTS; i++) before[i] = ground.slots[k][i].texture;
  // One level-k cell (2^(k+1) samples) east: the window's origin follows.
  eye[0] += (float)(2 << k) * terrain.spacing;
  ground_set_camera(eye, down);
  ground_textures_update();
  ASSERT_EQ(ground.origin[k][0], origin_x + 1);
  int invalid = 0;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      const ground_slot &slot = ground.slots[k][r * 4 + c];
      if (c < 3) {
        EXPECT_EQ(slot.texture, before[r * 4 + c + 1]) << r << " " << c;
        EXPECT_TRUE(slot.valid) << r << " " << c;
      } else {
        EXPECT_EQ(slot.texture, before[r * 4]) << "the column that left is reused, row " << r;
        invalid += !slot.valid;
      }
    }
  EXPECT_GE(invalid, 3);  // this frame composed one at most
  EXPECT_LE(ground.compositions, 1);
  int frames = 0;
  auto all_valid = [&] {
    for (const ground_slot &slot : ground.slots[k])
      if (!slot.valid) return false;
    return true;
  };
  while (!all_valid() && frames < 64) {
    ground_textures_update();
    EXPECT_LE(ground.compositions, 1);
    frames++;
  }
  EXPECT_TRUE(all_valid());
  EXPECT_GE(frames, invalid - 1);
}

TEST_F(ground_fixture, DigAroundPaintedShadingKeepsThePaint) {
  track(6, false);
  load();
  track_lighting.sun_vector[0] = 0, track_lighting.sun_vector[1] = 1, track_lighting.sun_vector[2] = 0;
  for (int c = 0; c < 3; c++) track_lighting.sun_color[c] = 0.5f, track_lighting.ambient[c] = 0.2f;
  // Computed flat shading is 89; the painted neighbour is 40 above that.
  const int side = terrain.samples_per_side;
  for (size_t i = 0; i < (size_t)side * side * 3; i++) terrain.shading[i] = 89;
  unsigned char *painted = &terrain.shading[((size_t)32 * side + 34) * 3];
  for (int c = 0; c < 3; c++) painted[c] = 129;
  sim_tick = 1;
  heightfield_deform(64, 64, -8);  // a deep hole at sample (32, 32)
  sim_tick = 0;
  unsigned char computed[3];
  shading_of_sample(&terrain, 34, 32, track_lighting.sun_vector, track_lighting.sun_color, track_lighting.ambient,
                    computed);
  EXPECT_NE(computed[0], 89) << "the dig tilts the neighbour's ground";
  for (int c = 0; c < 3; c++) EXPECT_NEAR(painted[c], computed[c] + 40, 1) << c;
}

TEST_F(ground_fixture, DecalGridListsEachNearDecalOnceInOrder) {
  track(7, false);  // 512 ft: grid cells of 64 ft
  load();
  uint32_t t = load_texture("@half.png");
  ASSERT_NE(t, 0u);
  decal_add(32, 32, 0, 8, 1, t);     // 0: cell (0, 0)
  decal_add(300, 300, 0, 8, 1, t);   // 1: cell (4, 4)
  decal_add(64, 64, 0.5f, 40, 1, t); // 2: cells 0..1 in x and z
  decal_add(1e5f, -1e5f, 0, 8, 1, t);// 3: far outside, clamped to cell (7, 0)
  struct {
    float lo_x, lo_z, hi_x, hi_z;
    std::vector<int32_t> want;
  } rows[] = {{0, 0, 60, 60, {0, 2}},
              {0, 0, 200, 200, {0, 2}},
              {290, 290, 310, 310, {1}},
              {500, 0, 510, 10, {3}},
              {0, 0, 512, 512, {0, 1, 2, 3}}};
  std::vector<int32_t> got;
  for (const auto &r : rows) {
    decals_in_area(r.lo_x, r.lo_z, r.hi_x, r.hi_z, &got);
    EXPECT_EQ(got, r.want) << r.lo_x << " " << r.lo_z << " " << r.hi_x << " " << r.hi_z;
  }
}

// The editor moves and removes decals in place: after decals_changed the grid
// follows the array, and never lists a decal that is gone.
TEST_F(ground_fixture, DecalGridFollowsMovedAndRemovedDecals) {
  track(7, false);
  load();
  uint32_t t = load_texture("@half.png");
  ASSERT_NE(t, 0u);
  decal_add(32, 32, 0, 8, 1, t);
  decal_add(300, 300, 0, 8, 1, t);
  std::vector<int32_t> got;
  decals_in_area(0, 0, 512, 512, &got);
  ASSERT_EQ(got, (std::vector<int32_t>{0, 1}));
  ground.decals[0] = ground.decals[1];  // the first removed, the second moves down
  ground.decal_count = 1;
  ground.decals[0].x = ground.decals[0].z = 100;
  decals_changed();
  decals_in_area(0, 0, 60, 60, &got);
  EXPECT_TRUE(got.empty());
  decals_in_area(90, 90, 110, 110, &got);
  EXPECT_EQ(got, (std::vector<int32_t>{0}));
  decals_in_area(0, 0, 512, 512, &got);
  EXPECT_EQ(got, (std::vector<int32_t>{0}));
}

// A window smaller than the copy path's 256: composed textures fit inside it.
struct small_window_ground : ground_fixture {
  static void SetUpTestSuite() {
    video_install(&sdl_video);
    window = window_open("Korvath", 128, 128, 24, false);
  }
};

TEST_F(small_window_ground, CopyPathTexturesFitTheWindow) {
  track(6, false);
  load(false, 1024);
  EXPECT_FALSE(ground.use_fbo);
  EXPECT_EQ(ground.dim, 128);
}

TEST(ground_shading, OneSampleByHand) {
  heightfield hf = {};
  float h[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  hf.heights = h;
  hf.samples_per_side = 3;
  hf.spacing = 2;
  unsigned char out[3];
  const float up[3] = {0, 1, 0}, slant[3] = {0.6f, 0.8f, 0}, sun[3] = {1, 0.5f, 0.25f}, amb[3] = {0.2f, 0.2f, 0.2f};
  shading_of_sample(&hf, 1, 1, up, sun, amb, out);
  EXPECT_EQ(out[0], 153);  // (1 + 0.2) * 127.5
  EXPECT_EQ(out[1], 89);   // 0.7 * 127.5 = 89.25
  EXPECT_EQ(out[2], 57);   // 0.45 * 127.5 = 57.375
  shading_of_sample(&hf, 1, 1, slant, sun, amb, out);
  EXPECT_EQ(out[0], 128);  // (0.8 + 0.2) * 127.5 = 127.5, rounded up
}

}  // namespace

namespace {

bool is_clear(const std::vector<unsigned char> &rgb, size_t k) {
  return rgb[k] == 50 && rgb[k + 1] == 153 && rgb[k + 2] == 204;
}

// At the terrain's edge: looking down past it, the ground beyond is drawn (no
// pixel below the horizon keeps the clear colour); looking level from 12 ft
// inside, the fence's posts stand above the eye, where only sky was.
TEST_F(ground_fixture, GroundBeyondTheEdgeAndTheFenceAreDrawn) {
  track(6, false);
  load();
  const float high[3] = {128, 30, 20}, out_down[3] = {0, -0.4f, -0.92f};
  std::vector<unsigned char> beyond = draw(high, out_down, 4);
  size_t clear = 0;
  for (size_t k = 0; k < beyond.size() / 2; k += 3) clear += is_clear(beyond, k);
  EXPECT_EQ(clear, 0u);
  const float low[3] = {128, 3, 20}, level[3] = {0, 0, -1};
  std::vector<unsigned char> fence = draw(low, level, 4);
  size_t posts = 0;
  for (size_t k = fence.size() / 2 + VIEW * 3 * 4; k < fence.size(); k += 3) posts += !is_clear(fence, k);
  EXPECT_GT(posts, 100u);
}

}  // namespace
