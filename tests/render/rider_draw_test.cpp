// The rider drawn with the kit's models: at rest the bones the drawing places
// leave the skinned body exactly where the generator built it (both sides
// take the rest pose from the shared rig), and a camera beside a bike at rest
// sees the rider above the seat (torso and helmet, lit and coloured, with and
// without the shader programs), the helmet gone in first person, and nothing
// of the rider with "hide rider" on in first person.
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "asset_fixture.h"
#include "render/bike_draw.h"
#include "render/camera.h"
#include "render/world_pass.h"
#include "sim/assembly.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "track/lighting.h"

namespace {

struct rider_draw : asset_fixture {
  bike *b = nullptr;
  void SetUp() override {
    asset_fixture::SetUp();
    make_game_root(dir.path, {});
    track_lighting.sky_loaded = false;
    for (auto &s : track_lighting.sky) s = 0;
    track_lighting.sky_env = 0;
    track_lighting.fog_density = 0;
    track_lighting.flare_count = 0;
    const float sun[3] = {0.6f, 0.64f, 0.48f};
    for (int k = 0; k < 3; k++) {
      track_lighting.sun_vector[k] = sun[k];
      track_lighting.sun_color[k] = 0.8f;
      track_lighting.ambient[k] = 0.4f;
      track_lighting.global_ambient[k] = 0.1f;
    }
    world_ground_drawn = false;
    ASSERT_TRUE(sim_world_create());
  }
  void TearDown() override {
    bike_slot_set(0, nullptr, BIKE_REMOTE);
    if (b) bike_destroy(b);
    sim_world_destroy();
    asset_fixture::TearDown();
  }
  void make_bike() {
    b = bike_create("yz250f", 0, "7", nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(b && b->visuals);
    bike_slot_set(0, b, BIKE_LOCAL);
  }

  // Beside the bike on its right, at the rider's chest height, looking across it (-x).
  const float eye[3] = {9, 4.8f, 4.1f};
  float rotation[9];
  std::vector<unsigned char> draw(bool first_person) {
    yaw_pitch_rotation(-(float)M_PI / 2, 0, rotation);
    settings.fov.value = 40;  // the rider fills the view
    set_projection(64, 64);
    world_pass(eye, rotation, world_view{0, first_person, true});
    glFinish();
    std::vector<unsigned char> px(64 * 64 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  // The pixel (from the bottom-left) a world point falls on.
  void project(const float p[3], int *x, int *y) const {
    float d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]}, v[3];
    for (int c = 0; c < 3; c++) v[c] = d[0] * rotation[c] + d[1] * rotation[3 + c] + d[2] * rotation[6 + c];
    *x = (int)std::lround((v[0] / -v[2] / projection.tan_x + 1) * 32);
    *y = (int)std::lround((v[1] / -v[2] / projection.tan_y + 1) * 32);
  }
  // Pixels within `r` of a world point's pixel that differ from the empty
  // frame, and their mean brightness.
  int changed(const std::vector<unsigned char> &a, const std::vector<unsigned char> &empty, const float p[3], int r,
              float *brightness = nullptr) const {
    int cx, cy, n = 0;
    project(p, &cx, &cy);
    double sum = 0;
    for (int y = cy - r; y <= cy + r; y++)
      for (int x = cx - r; x <= cx + r; x++) {
        if (x < 0 || y < 0 || x >= 64 || y >= 64) continue;
        const unsigned char *q = &a[(y * 64 + x) * 3], *e = &empty[(y * 64 + x) * 3];
        int diff = std::abs(q[0] - e[0]) + std::abs(q[1] - e[1]) + std::abs(q[2] - e[2]);
        if (diff < 40) continue;
        n++;
        sum += (q[0] + q[1] + q[2]) / 3.0;
      }
    if (brightness) *brightness = n ? (float)(sum / n) : 0;
    return n;
  }
};

TEST_F(rider_draw, rest_bones_leave_the_body_as_built) {
  start();
  make_bike();
  model *body = model_get("@rider_body.jm");
  ASSERT_TRUE(body);
  ASSERT_EQ(body->bone_count, RIDER_BONE_COUNT);
  float axes[4][3] = {}, bones[RIDER_BONE_COUNT * BONE_FLOATS];
  rider_bones(b, axes, bones);
  model_bones data = {RIDER_BONE_COUNT, bones};
  const float *at = b->spec.rider_position;
  float worst = 0;
  for (model_mesh *m = body; m; m = m->next) {
    model_skin(m, &data);
    for (int v = 0; v < m->vertex_count; v++)
      for (int k = 0; k < 3; k++)
        worst = std::fmax(worst, std::fabs(m->positions[v * 3 + k] - (m->rest_positions[v * 3 + k] + at[k])));
  }
  EXPECT_LT(worst, 2e-3f) << "the drawing's rest pose differs from the model's";
}

TEST_F(rider_draw, rider_shows_above_the_seat) {
  const float seat[3] = {0, 3.3f, 4.1f};  // just above the seat's top
  const float chest[3] = {0, 4.9f, 3.9f}, helmet[3] = {0, 5.7f, 3.62f};
  for (bool shaders : {true, false}) {
    SCOPED_TRACE(shaders ? "shaders" : "fixed function");
    start(shaders);
    make_bike();
    settings.hide_rider.selected = 0;
    std::vector<unsigned char> whole = draw(false), first_person = draw(true);
    settings.hide_rider.selected = 1;
    std::vector<unsigned char> hidden = draw(true);
    bike_slot_set(0, nullptr, BIKE_REMOTE);
    std::vector<unsigned char> empty = draw(false);

    int sx, sy, hx, hy;
    project(seat, &sx, &sy);
    project(helmet, &hx, &hy);
    ASSERT_GT(hy, sy + 8) << "the camera sees the helmet well above the seat";
    float light = 0;
    EXPECT_GE(changed(whole, empty, chest, 3, &light), 30) << "torso";
    EXPECT_GT(light, 40) << "lit, not black";
    EXPECT_GE(changed(whole, empty, helmet, 2), 15) << "helmet";
    EXPECT_GE(changed(first_person, empty, chest, 3), 30) << "first-person torso";
    EXPECT_EQ(changed(first_person, empty, helmet, 2), 0) << "no head in first person";
    // Hidden: above the seat only the bars and the sky remain.
    int rider_left = 0;
    for (int y = sy + 2; y < 64; y++)
      for (int x = 0; x < 64; x++) {
        const unsigned char *q = &hidden[(y * 64 + x) * 3], *e = &empty[(y * 64 + x) * 3];
        rider_left += std::abs(q[0] - e[0]) + std::abs(q[1] - e[1]) + std::abs(q[2] - e[2]) >= 40;
      }
    int rider_whole = 0;
    for (int y = sy + 2; y < 64; y++)
      for (int x = 0; x < 64; x++) {
        const unsigned char *q = &whole[(y * 64 + x) * 3], *e = &empty[(y * 64 + x) * 3];
        rider_whole += std::abs(q[0] - e[0]) + std::abs(q[1] - e[1]) + std::abs(q[2] - e[2]) >= 40;
      }
    EXPECT_GT(rider_whole, 3 * rider_left + 40) << rider_whole << " against " << rider_left;

    bike_destroy(b);
    b = nullptr;
    render_shutdown();
  }
}

}  // namespace
