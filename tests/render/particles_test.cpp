// Roost particles in flight: one tick of motion, drag, growth and fade, the
// landing, the pool's limit, erosion that moves dirt without losing it, and
// the same flight whatever the textures (drawn or headless).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/message_log.h"
#include "base/run_options.h"
#include "data/data.h"
#include "render/particles.h"
#include "support/test_env.h"
#include "track/billboards.h"
#include "track/heightfield.h"
#include "track/surface.h"
#include "track/terrain_files.h"
#include "track/track_load.h"

namespace {

// A flat track 64 feet a side, heights 0.
struct particle_track : ::testing::Test {
  // The temp dir serves as both data homes, so the written track is what track_load finds.
  temp_dir dir;
  scoped_env xdg{"XDG_DATA_HOME", dir.path.c_str()};
  scoped_env home{"KV_HOME", dir.path.c_str()};
  // A copy of the dirt defaults that each test may change before it emits.
  roost_params dirt = roost_defaults(ROOST_DIRT);

  void SetUp() override {
    std::string folder = dir.file("tracks/flat");
    int side = 33;
    // A 33 x 33 grid of zero samples keeps the ground at height 0 everywhere.
    std::vector<uint16_t> samples((size_t)side * side, 0);
    ASSERT_TRUE(write_terrain_raw((folder + "/terrain.hf").c_str(), 4, 2, 0, 100, samples.data()));
    std::vector<unsigned char> shade((size_t)side * side * 3, 64);
    ASSERT_TRUE(write_shading((folder + "/shading.ppm").c_str(), shade.data(), side, true));
    tileinfo_surface s[1] = {};
    s[0].texture = "@dirt.png";
    ASSERT_TRUE(write_tileinfo((folder + "/tileinfo").c_str(), s, 1));
    std::vector<unsigned char> tiles(256, 0);
    ASSERT_TRUE(write_tilemap((folder + "/tilemap").c_str(), tiles.data(), 256));
    // The data cache and the log are cleared before the load, and the pool after it, so each test
    // starts with an empty pool on a freshly loaded track.
    data_reset();
    message_log_clear();
    run_options_defaults(&run_opts);
    ASSERT_TRUE(track_load("tracks/flat"));
    particles_clear();
  }
  void TearDown() override {
    track_unload();
    // Restoring the run options keeps erode settings out of the next test.
    run_options_defaults(&run_opts);
    data_reset();
  }

  void emit(float x, float y, float z, float vx, float vy, float vz, float dig = 0) {
    roost_particle_spawn p = {{x, y, z}, {vx, vy, vz}, &dirt, dig};
    particle_emit(p);
  }
  // New particles go in at the head of the live list, so the head is the latest one emitted.
  const roost_particle &newest() const { return particles.nodes[particles.live]; }
  // The sum of all terrain heights shows whether erosion has removed or added dirt overall.
  static double height_sum() {
    double sum = 0;
    int n = terrain.samples_per_side;
    for (int k = 0; k < n * n; k++) sum += terrain.heights[k];
    return sum;
  }
};

TEST_F(particle_track, one_tick_of_motion_drag_growth_and_fade) {
  struct {
    float drag;
    float vx_after;  // from 16 ft/s across
  } rows[] = {{64, 16 + 16 * -0.5f}, {0, 16}, {1000, 0}};  // drag x dt above 1 stops, never reverses
  for (const auto &r : rows) {
    particles_clear();
    dirt.drag = r.drag;
    dirt.grow = 2;
    dirt.a = 200;
    dirt.fade_a = -3;
    dirt.fade_r = 100;
    dirt.r = 200;
    emit(10, 5, 10, 16, 8, 0);
    ASSERT_EQ(particles.live_count, 1);
    const roost_particle &n = newest();
    particles_step();
    // Position advances by the velocity from before drag: 10 + 16/128.
    EXPECT_FLOAT_EQ(n.position[0], 10 + 16.0f / 128) << r.drag;
    EXPECT_FLOAT_EQ(n.position[1], 5 + 8.0f / 128) << r.drag;
    EXPECT_FLOAT_EQ(n.velocity[0], r.vx_after) << r.drag;
    // Drag scales vy first, then gravity takes 32/128 off it.
    float vy = 8 - 8 * std::fmin(r.drag / 128, 1.0f) - 32.0f / 128;
    EXPECT_FLOAT_EQ(n.velocity[1], vy) << r.drag;
    const billboard &b = billboards.items[n.billboard];
    EXPECT_FLOAT_EQ(b.x, n.position[0]);
    EXPECT_FLOAT_EQ(b.y, n.position[1]);
    // Size starts at 0.25 and grows by 2 ft/s over one tick.
    EXPECT_FLOAT_EQ(b.size, 0.25f + 2.0f / 128);
    // fade_a is applied once per tick, without dt: 200 - 3 = 197.
    EXPECT_EQ(b.colour[3], 197);
    // Red 200 plus a fade of 100 would be 300, so it is held at 255.
    EXPECT_EQ(b.colour[0], 255);  // clamped
  }
}

TEST_F(particle_track, a_landing_hides_the_billboard_and_frees_the_node) {
  dirt.texture = 9;
  emit(20, 0.05f, 20, 0, -10, 0);
  emit(30, 10, 30, 0, 0, 0);
  // The falling particle was emitted first, so it sits second in the live list.
  int landing = particles.nodes[particles.live].next;
  int32_t bb = particles.nodes[landing].billboard;
  EXPECT_EQ(billboards.items[bb].texture, 9u);
  particles_step();
  EXPECT_EQ(particles.live_count, 1);
  EXPECT_EQ(billboards.items[bb].texture, 0u);
  // The landed node goes back to the head of the free list.
  EXPECT_EQ(particles.free_list, landing);
  // Rising particles never land, even below the ground.
  particles_clear();
  emit(20, -1, 20, 0, 50, 0);
  particles_step();
  EXPECT_EQ(particles.live_count, 1);
  // Non-finite motion is dropped.
  particles_clear();
  emit(20, 5, 20, 0, 0, 0);
  particles.nodes[particles.live].velocity[0] = INFINITY;
  particles_step();
  EXPECT_EQ(particles.live_count, 0);
}

TEST_F(particle_track, erosion_moves_dirt_without_losing_it) {
  double before = height_sum();
  // With erode off, the dig amount is ignored both at emission and at landing.
  run_opts.erode = 0;
  emit(20, 0.5f, 20, 12, 10, 0, 0.2f);
  EXPECT_EQ(height_sum(), before);
  for (int t = 0; t < 256 && particles.live_count; t++) particles_step();
  EXPECT_EQ(particles.live_count, 0);
  EXPECT_EQ(height_sum(), before);

  run_opts.erode = 1;
  emit(20, 0.5f, 20, 12, 10, 0, 0.2f);
  // With erode on, emission removes 0.2 from the spawn point, leaving it below the flat ground.
  EXPECT_LT(height_at(20, 20), 0);  // dug where it left
  EXPECT_NEAR(height_sum(), before - 0.2 * 1020 / 1020 * 1, 0.01);
  float x = 0, z = 0;
  // x and z are read before each step, so after the loop they hold the last point before the
  // landing.
  for (int t = 0; t < 256 && particles.live_count; t++) {
    x = newest().position[0], z = newest().position[2];
    particles_step();
  }
  EXPECT_EQ(particles.live_count, 0);
  EXPECT_GT(height_at(x, z), 0);  // raised where it landed
  // The landing deposits the dug dirt again, so the total returns to where it started.
  EXPECT_NEAR(height_sum(), before, 1e-3);
}

TEST_F(particle_track, a_full_pool_ignores_emission_and_digs_nothing) {
  run_opts.erode = 1;
  // The x spread spaces the particles over 40 columns while the pool fills.
  for (int k = 0; k < PARTICLE_POOL; k++) emit(10 + (float)(k % 40), 20, 10, 0, 1, 0);
  EXPECT_EQ(particles.live_count, PARTICLE_POOL);
  double before = height_sum();
  int head = particles.live;
  // In a full pool the emission is dropped completely, so its 0.25 dig is not taken either.
  emit(30, 20, 30, 0, 1, 0, 0.25f);
  EXPECT_EQ(particles.live_count, PARTICLE_POOL);
  EXPECT_EQ(particles.live, head);
  EXPECT_EQ(height_sum(), before);
  // The track going away empties the pool.
  track_unload();
  EXPECT_EQ(particles.live_count, 0);
  EXPECT_EQ(particles.live, PARTICLE_NONE);
  emit(30, 20, 30, 0, 1, 0);
  EXPECT_EQ(particles.live_count, 0);  // no track, nothing kept
}

// The textures only decide what is drawn: flights and digging are the same.
TEST_F(particle_track, the_same_flight_drawn_or_headless) {
  run_opts.erode = 1;
  // The track is reloaded on every run, so the terrain starts flat each time.
  auto run = [&](uint32_t texture) {
    track_unload();
    EXPECT_TRUE(track_load("tracks/flat"));
    dirt.texture = texture;
    std::vector<float> state;
    for (int t = 0; t < 80; t++) {
      // Varied velocities over 50 ticks make landings, digging and live particles mix.
      if (t < 50) emit(30, 0.2f, 30, (float)(t % 7) - 3, 6 + (float)(t % 5), (float)(t % 3) - 1, 0.1f);
      particles_step();
    }
    for (int i = particles.live; i != PARTICLE_NONE; i = particles.nodes[i].next)
      for (int k = 0; k < 3; k++) state.push_back(particles.nodes[i].position[k]);
    int n = terrain.samples_per_side;
    for (int k = 0; k < n * n; k++) state.push_back(terrain.heights[k]);
    // The live count goes last so that the check below can read it from back().
    state.push_back((float)particles.live_count);
    return state;
  };
  std::vector<float> headless = run(0), drawn = run(12);
  EXPECT_EQ(headless, drawn);
  // Some particles must still be in flight, or the comparison could pass with an empty pool.
  EXPECT_GT(headless.back(), 0);
}

}  // namespace
