// The drawing shortcuts leave the picture as it was: a 40-robot race on the
// default course (offscreen, release data) drawn with every shortcut off and
// then on, at the start with the whole field in view, in the pack after the
// gate drop from the orbit and chase cameras, and from the first-person seat,
// compares region by region within a small tolerance. Also the view test the
// culling rests on, and the render statistics the HUD shows.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "base/game_clock.h"
#include "base/message_log.h"
#include "base/run_options.h"
#include "config/controls.h"
#include "config/run_options_derive.h"
#include "config/settings.h"
#include "data/data.h"
#include "game/game_tick.h"
#include "platform/log.h"
#include "platform/video.h"
#include "race/lineup.h"
#include "race/race_events.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "render/camera.h"
#include "render/draw_shortcuts.h"
#include "render/frame.h"
#include "render/particles.h"
#include "render/render_assets.h"
#include "render/render_stats.h"
#include "render/world_pass.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "support/test_env.h"
#include "race_scene_fixture.h"
#include "track/ground_height.h"
#include "track/heightfield.h"

namespace {

TEST(sphere_in_frustum, only_a_sphere_wholly_beyond_one_side_is_out) {
  // Camera at the origin looking down -z (the identity rotation), 90 degrees
  // across and 2 : 1 wide.
  const float eye[3] = {0, 0, 0}, r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  struct {
    float x, y, z, radius;
    bool in;
  } rows[] = {
      {0, 0, -10, 1, true},        // ahead
      {0, 0, 10, 1, false},        // behind
      {0, 0, 0.5f, 1, true},       // round the eye
      {19, 0, -10, 1, true},       // inside the right side (x <= 2 z)
      {23, 0, -10, 1, false},      // beyond it
      {21.5f, 0, -10, 1, true},    // past it by less than the radius
      {0, 10.5f, -10, 1, true},    // top side (y <= z) crossed by the sphere
      {0, 12, -10, 1, false},      // above it
      {0, -12, -10, 1, false},     // below
      {0, 0, -5100, 10, false},    // past the far plane
      {0, 0, -5005, 10, true},     // reaching back across it
  };
  for (const auto &row : rows) {
    const float c[3] = {row.x, row.y, row.z};
    EXPECT_EQ(sphere_in_frustum(eye, r, 2, 1, c, row.radius), row.in) << row.x << " " << row.y << " " << row.z;
  }
  // Turned: looking down +x, a point ahead on +x is in, one on -x is out.
  float turned[9];
  const float target[3] = {10, 0, 0};
  ASSERT_TRUE(look_at_rotation(eye, target, turned));
  const float ahead[3] = {50, 1, 2}, behind[3] = {-50, 1, 2};
  EXPECT_TRUE(sphere_in_frustum(eye, turned, 1, 1, ahead, 1));
  EXPECT_FALSE(sphere_in_frustum(eye, turned, 1, 1, behind, 1));
}

struct shortcuts_draw : race_scene {
  std::string picture_tag;  // names the view in kept pictures

  void TearDown() override {
    draw_shortcuts = {true, true, true, true, true, true, true, true, true, true};
    race_scene::TearDown();
  }
  void race() {
    int32_t lineup[LINEUP_GATES];
    for (int32_t &g : lineup) g = LINEUP_ROBOT;
    race_scene::race(lineup);
  }
  std::vector<unsigned char> draw(const camera_record &c, const world_view &v, bool shortcuts) {
    draw_shortcuts = {shortcuts, shortcuts, shortcuts, shortcuts, shortcuts,
                      shortcuts, shortcuts, shortcuts, shortcuts, shortcuts};
    std::vector<unsigned char> px = read_world(c, v);
    save_picture(px, shortcuts);
    return px;
  }
  // With KV_TEST_PICTURES naming a folder, each drawn picture is kept there
  // as a PPM to look at.
  void save_picture(const std::vector<unsigned char> &px, bool shortcuts) {
    const char *folder = getenv("KV_TEST_PICTURES");
    if (!folder) return;
    std::string name = std::string(folder) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                       picture_tag + (shortcuts ? "_on.ppm" : "_off.ppm");
    FILE *f = fopen(name.c_str(), "wb");
    if (!f) return;
    fprintf(f, "P6\n%d %d\n255\n", W, H);
    for (int y = H - 1; y >= 0; y--) fwrite(&px[(size_t)y * W * 3], 1, (size_t)W * 3, f);
    fclose(f);
  }
  // The two pictures in 32 x 24-pixel regions: each region's mean colour
  // within 3 levels, and no more than 1 % of the pixels off by over 48.
  static void expect_alike(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
    const int RW = 32, RH = 24;
    int far_off = 0;
    for (int ry = 0; ry < H / RH; ry++)
      for (int rx = 0; rx < W / RW; rx++) {
        double sum[3] = {0, 0, 0};
        for (int y = ry * RH; y < (ry + 1) * RH; y++)
          for (int x = rx * RW; x < (rx + 1) * RW; x++)
            for (int k = 0; k < 3; k++) {
              size_t at = ((size_t)y * W + x) * 3 + k;
              int d = (int)a[at] - (int)b[at];
              sum[k] += d;
              if (k == 0 && (std::abs(d) > 48 || std::abs((int)a[at + 1] - (int)b[at + 1]) > 48 ||
                             std::abs((int)a[at + 2] - (int)b[at + 2]) > 48))
                far_off++;
            }
        for (int k = 0; k < 3; k++)
          EXPECT_LE(std::fabs(sum[k] / (RW * RH)), 3.0) << "region " << rx << ", " << ry << " channel " << k;
      }
    EXPECT_LE(far_off, W * H / 100);
  }
  // Frames enough for the ground's detail and textures to settle for the camera.
  void warm_up(const camera_record &c, const world_view &v) {
    for (int i = 0; i < 24; i++) {
      terrain_frame_update();
      draw(c, v, true);
    }
  }
  static void field_camera(camera_record *c) {
    double centre[3] = {0, 0, 0}, forward[3] = {0, 0, 0};
    int bikes = 0;
    for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
      const bike *b = bike_slot_bike(s);
      if (!b) continue;
      const dReal *p = dBodyGetPosition(b->chassis), *r = dBodyGetRotation(b->chassis);
      for (int k = 0; k < 3; k++) centre[k] += p[k], forward[k] -= r[k * 4 + 2];
      bikes++;
    }
    double fl = std::hypot(forward[0], forward[2]);
    float target[3];
    for (int k = 0; k < 3; k++) target[k] = (float)(centre[k] / bikes);
    c->position[0] = target[0] - (float)(forward[0] / fl * 45);
    c->position[1] = target[1] + 25;
    c->position[2] = target[2] - (float)(forward[2] / fl * 45);
    look_at_rotation(c->position, target, c->rotation);
  }
};

TEST_F(shortcuts_draw, the_start_with_the_whole_field_in_view_looks_the_same) {
  race();
  for (int i = 0; i < 256; i++) game_tick();  // settled in the gates
  camera_record c = {};
  field_camera(&c);
  const world_view v = {-1, false, true};
  warm_up(c, v);
  std::vector<unsigned char> off = draw(c, v, false);
  const int64_t full_triangles = render_stats.triangles;
  std::vector<unsigned char> on = draw(c, v, true);
  expect_alike(off, on);
  // The statistics the HUD shows count for real.
  EXPECT_EQ(render_stats.bikes, 40);
  EXPECT_GT(render_stats.ground_triangles, 1000);
  EXPECT_GT(render_stats.triangles, 40 * 500);
  EXPECT_GT(render_stats.billboards, 0);
  // A few dozen pixels each, the bikes took their coarsest models.
  EXPECT_LT(render_stats.triangles, full_triangles * 3 / 4);
}

// The small bikes and statues gathered into a few draws paint the pixels
// they painted one part at a time: the same triangles, lit the same in the view's space;
// only an edge pixel here and there (the vertices rounded on another path)
// may fall to the other side, and the ground may settle by a few levels
// between the two frames. For far fewer draw calls.
TEST_F(shortcuts_draw, small_bikes_and_statues_gathered_paint_what_they_painted_alone) {
  race();
  for (int i = 0; i < 256; i++) game_tick();
  camera_record c = {};
  field_camera(&c);
  const world_view v = {-1, false, true};
  warm_up(c, v);
  draw_shortcuts.small_models_batched = false;
  std::vector<unsigned char> alone = read_world(c, v);
  const int64_t alone_calls = render_stats.draw_calls;
  draw_shortcuts.small_models_batched = true;
  std::vector<unsigned char> gathered = read_world(c, v);
  const int64_t gathered_calls = render_stats.draw_calls;
  int off = 0;
  for (size_t i = 0; i < alone.size(); i += 3)
    for (size_t k = 0; k < 3; k++)
      if (std::abs((int)alone[i + k] - (int)gathered[i + k]) > 8) {
        off++;
        break;
      }
  EXPECT_LT(off, W * H / 10000);
  EXPECT_LT(gathered_calls, alone_calls * 2 / 3);
}

TEST_F(shortcuts_draw, racing_in_the_pack_looks_the_same_from_every_camera) {
  race();
  while (sim_tick < race_start_tick + 6 * 128) game_tick();  // at the first turn
  int viewed = -1;
  for (int s = 20; s < BIKE_SLOT_COUNT && viewed < 0; s++)
    if (bike_slot_bike(s)) viewed = s;
  ASSERT_GE(viewed, 0);
  const bike *b = bike_slot_bike(viewed);
  const float centre[3] = {0, 2.52f, 0.52f};
  struct {
    const char *name;
    bool first_person;
  } views[] = {{"orbit", false}, {"chase", false}, {"first person", true}};
  for (const auto &view : views) {
    SCOPED_TRACE(view.name);
    picture_tag = std::string("_") + view.name[0];
    camera_record c = {};
    if (view.first_person)
      camera_ride(b, &c);
    else if (view.name[0] == 'o')
      camera_orbit(b, centre, 0.6f, 10, 5, &c);
    else
      camera_chase(b, centre, &c);
    const world_view v = {viewed, view.first_person, true};
    warm_up(c, v);
    std::vector<unsigned char> off = draw(c, v, false);
    int all_bikes = render_stats.bikes;
    std::vector<unsigned char> on = draw(c, v, true);
    expect_alike(off, on);
    EXPECT_EQ(all_bikes, 40);
    EXPECT_LT(render_stats.bikes, all_bikes);  // some of the field is out of view
    EXPECT_GE(render_stats.bikes, 1);
  }
}

// The sky after the ground is cut off where every view ray meets the ground
// or its skirt: the picture stays as it was, and the colour buffer, magenta
// before the frame, keeps none of it.
TEST_F(shortcuts_draw, the_sky_cut_below_the_ground_leaves_no_pixel_unpainted) {
  race();
  for (int i = 0; i < 256; i++) game_tick();
  const world_view v = {-1, false, true};
  camera_record field = {};
  field_camera(&field);
  const float e = terrain.extent, low = terrain.min_height;
  auto above = [](float x, float z, float up) { return height_at(x, z) + up; };
  struct {
    const char *name;
    float eye[3], target[3];
  } views[] = {
      {"the field", {}, {}},
      {"low near an edge, out", {e * 0.5f, above(e * 0.5f, 110, 4), 110}, {e * 0.5f, low, -500}},
      {"low near a corner, across", {110, above(110, 110, 5), 110}, {e, low, e}},
      {"high, to the horizon", {e * 0.5f, low + 600, e * 0.5f}, {e * 2, low + 300, e * 2}},
  };
  for (const auto &view : views) {
    SCOPED_TRACE(view.name);
    camera_record c = field;
    if (view.name[0] != 't') look_at_rotation(view.eye, view.target, c.rotation);
    for (int k = 0; k < 3 && view.name[0] != 't'; k++) c.position[k] = view.eye[k];
    warm_up(c, v);
    std::vector<unsigned char> px[2];
    for (int cut = 0; cut < 2; cut++) {
      glClearColor(1, 0, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      draw_shortcuts.sky_cut_below_ground = cut == 1;
      px[cut] = read_world(c, v);
    }
    // Only the odd pixel of a crack between the ground's pieces may differ
    // (the haze colour for the sky's).
    int differ = 0, unpainted = 0;
    for (size_t i = 0; i < px[0].size(); i += 3) {
      unpainted += px[1][i] == 255 && px[1][i + 1] == 0 && px[1][i + 2] == 255;
      for (int k = 0; k < 3; k++)
        if (std::abs((int)px[0][i + k] - (int)px[1][i + k]) > 8) {
          differ++;
          break;
        }
    }
    EXPECT_EQ(unpainted, 0);
    EXPECT_LE(differ, W * H / 2000);
  }
  // No cut from outside the square or at its edge, or from below the
  // ground; a small one just above it.
  const float outside[3] = {-10, low + 10, e * 0.5f}, edge[3] = {e * 0.5f, low + 10, e - 20},
              under[3] = {e * 0.5f, low + 10, e * 0.5f};
  EXPECT_EQ(sky_lowest_visible(outside, low, low, e), -1);
  EXPECT_EQ(sky_lowest_visible(edge, low, low, e), -1);
  EXPECT_EQ(sky_lowest_visible(under, low, low + 12, e), -1);
  EXPECT_LT(sky_lowest_visible(under, low, low, e), 0);
  EXPECT_GT(sky_lowest_visible(under, low, low, e), -0.05f);
}

}  // namespace
