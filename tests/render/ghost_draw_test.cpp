// A ghost three quarters of the fade distance from the player's bike is drawn
// at half alpha, with and without the shader programs.
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "asset_fixture.h"
#include "render/camera.h"
#include "render/world_pass.h"
#include "sim/assembly.h"
#include "sim/world.h"
#include "track/lighting.h"

namespace {

struct ghost_draw : asset_fixture {
  void SetUp() override {
    asset_fixture::SetUp();
    make_game_root(dir.path, {});
    track_lighting.sky_loaded = false;
    track_lighting.fog_density = 0;
    track_lighting.flare_count = 0;
    world_ground_drawn = false;
    ASSERT_TRUE(sim_world_create());
  }
  void TearDown() override {
    sim_world_destroy();
    asset_fixture::TearDown();
  }
  std::vector<unsigned char> draw() {
    // Beside the ghost, looking at it across its frame (-x).
    const float eye[3] = {3.5f, 1.6f, 0};
    float r[9];
    yaw_pitch_rotation(-(float)M_PI / 2, 0, r);
    set_projection(64, 64);
    world_pass(eye, r, world_view{-1, false, true});
    glFinish();
    std::vector<unsigned char> px(64 * 64 * 3);
    glReadPixels(0, 0, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
};

TEST_F(ghost_draw, three_quarters_of_the_distance_is_half_alpha) {
  for (bool shaders : {true, false}) {
    start(shaders);
    bike *player = bike_create("yz250f", 0, "1", nullptr, nullptr, nullptr, nullptr);
    bike *ghost = bike_create("yz250f", 1, "2", nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(player && ghost);
    ASSERT_TRUE(ghost->visuals);
    bike_translate(player, 7.5, 0, 0);  // behind the camera, 7.5 feet from the ghost
    bike_slot_set(0, player, BIKE_LOCAL);
    bike_slot_set(1, ghost, BIKE_REMOTE);

    settings.ghost_fade_distance.value = 0;  // whole
    std::vector<unsigned char> full = draw();
    settings.ghost_fade_distance.value = 10;  // 3G/4: half
    std::vector<unsigned char> half = draw();
    bike_slot_set(1, nullptr, BIKE_REMOTE);
    std::vector<unsigned char> none = draw();
    bike_slot_set(1, ghost, BIKE_REMOTE);
    settings.ghost_fade_distance.value = 20;  // G/2 and closer: gone
    std::vector<unsigned char> gone = draw();

    // Where one layer of the bike covers the sky the pixel is the mean of the
    // two; where parts overlap, the layers behind show through too.
    int compared = 0, blended = 0;
    for (size_t i = 0; i < full.size(); i++) {
      EXPECT_EQ(gone[i], none[i]) << shaders << " " << i;
      if (std::abs((int)full[i] - (int)none[i]) < 60) continue;
      compared++;
      blended += std::fabs(half[i] - (full[i] + none[i]) / 2.0) <= 6;
    }
    EXPECT_GT(compared, 50) << shaders;
    // The rider's limbs cross his body and the bike: more pixels hold
    // several layers than without him.
    EXPECT_GT(blended, compared / 2) << (shaders ? "shaders " : "fixed ") << blended << " of " << compared;

    bike_slot_set(0, nullptr, BIKE_REMOTE);
    bike_slot_set(1, nullptr, BIKE_REMOTE);
    bike_destroy(player);
    bike_destroy(ghost);
    render_shutdown();
  }
}

}  // namespace
