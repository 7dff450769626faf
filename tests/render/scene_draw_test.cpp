// The world pass drawn for real (offscreen): each sky face on its own side,
// the untextured sky in the clear colour, a billboard's predicted rectangle,
// and the sun flare's read-backs on white and grey sky and near the edge.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "asset_fixture.h"
#include "render/camera.h"
#include "render/line_debug_draw.h"
#include "render/texture.h"
#include "render/world_pass.h"
#include "track/billboards.h"
#include "robot/lines.h"
#include "track/lighting.h"
#include "track/statues.h"

namespace {

struct scene_draw : asset_fixture {
  lens_flare flare = {};
  void SetUp() override {
    asset_fixture::SetUp();
    track_lighting.sky_loaded = false;
    for (auto &s : track_lighting.sky) s = 0;
    track_lighting.fog_density = 0;
    track_lighting.flares = nullptr;
    track_lighting.flare_count = 0;
    world_ground_drawn = false;
  }
  void TearDown() override {
    track_lighting.flares = nullptr;
    track_lighting.flare_count = 0;
    track_lighting.sky_loaded = false;
    for (auto &s : track_lighting.sky) s = 0;
    // Clears the billboards and puts the sky and flare globals back to empty, so the next test
    // starts from the same unlit scene that SetUp sets up.
    billboards_clear();
    asset_fixture::TearDown();
  }
  // Makes a 1x1 RGBA texture from one texel, so any texture coordinate samples the same colour and
  // a face or billboard drawn with it shows exactly that colour.
  static uint32_t solid(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
    unsigned char px[4] = {(unsigned char)r, (unsigned char)g, (unsigned char)b, (unsigned char)a};
    return create_texture(px, 1, 1, 4, false, false);
  }
  // Draws into a 64x64 viewport from the origin unless a position is given; glFinish makes the
  // frame complete before pixel() reads it back.
  void draw(const float rotation[9], const float position[3] = nullptr) {
    const float origin[3] = {0, 0, 0};
    set_projection(64, 64);
    world_view view = {-1, false, true};
    world_pass(position ? position : origin, rotation, view);
    glFinish();
  }
};

// The identity rotation keeps the camera's axes on the world's, so the camera looks along -z,
// where the billboard, statue and flare below are placed.
const float LOOK_NORTH[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST_F(scene_draw, each_sky_face_shows_on_its_own_side) {
  start();
  // Each face gets a different colour, so a face drawn on the wrong side fails the centre-pixel
  // check for that view.
  const unsigned colours[5][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}};
  for (int f = 0; f < 5; f++) track_lighting.sky[f] = solid(colours[f][0], colours[f][1], colours[f][2]);
  track_lighting.sky_loaded = true;
  struct {
    const char *name;
    float yaw, pitch;
    int face;
  } views[] = {{"north", (float)M_PI, 0, 0},        {"east", (float)M_PI / 2, 0, 1},
               {"south", 0, 0, 2},                  {"west", -(float)M_PI / 2, 0, 3},
               {"up", 0, (float)M_PI / 2, 4}};
  for (const auto &v : views) {
    float r[9];
    yaw_pitch_rotation(v.yaw, v.pitch, r);
    draw(r);
    unsigned char px[3];
    pixel(32, 32, px);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(px[k], colours[v.face][k], 2) << v.name << " channel " << k;
  }
  // The upper face's top edge lies to the north: a picture red above, blue
  // below, seen looking straight up with north at the top of the view.
  unsigned char halves[2 * 2 * 4 + 4] = {128, 0, 128, 255, 128, 0, 128, 255, 128, 0, 128, 255, 128, 0, 128, 255, 128, 0, 128, 255};
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++) {
      // Texels are 4 bytes each at (y * 2 + x) * 4: row 0 becomes red and row 1 becomes blue.
      unsigned char *p = halves + (y * 2 + x) * 4;
      p[0] = y == 0 ? 255 : 0, p[1] = 0, p[2] = y == 0 ? 0 : 255, p[3] = 255;
    }
  track_lighting.sky[4] = create_texture(halves, 2, 2, 4, false, false);
  // Nearest filtering keeps the two halves sharp, so pixels near the top and bottom of the view
  // read pure red or pure blue instead of a blend.
  glBindTexture(GL_TEXTURE_2D, track_lighting.sky[4]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  float r[9];
  yaw_pitch_rotation(0, (float)M_PI / 2, r);  // turned south, head tilted back
  draw(r);
  unsigned char top[3], bottom[3];
  // Pixel rows count from the bottom, so row 60 is near the top of the view, which is north in
  // this pose.
  pixel(32, 60, top);  // north
  pixel(32, 4, bottom);
  EXPECT_GT(top[0], 200);  // the picture's top row: red
  EXPECT_GT(bottom[2], 200);
}

TEST_F(scene_draw, untextured_sky_is_the_clear_colour_and_a_billboard_fills_its_rectangle) {
  start();
  uint32_t white = solid(255, 255, 255);
  // The test predicts a span of 2 each side and 4 each side at distance 20, so with y set to -4
  // the quad is expected to reach from -4 to 4 vertically.
  int k = billboard_add(0, 0, -20, 8, 0.5f, nullptr);
  ASSERT_GE(k, 0);
  billboards.items[k].y = -4;
  billboards.items[k].texture = white;
  draw(LOOK_NORTH);
  // Predicted: x within +-2/20, y within +-4/20 of the view at distance 1.
  float t = projection.tan_x;
  // Maps a view-plane coordinate in [-t, t] to a pixel in [0, 64]; for example s = 0 gives 32. It
  // serves rows too because a square 64x64 viewport has tan_y equal to tan_x.
  auto column = [&](float s) { return (s + t) / (2 * t) * 64; };
  float left = column(-0.1f), right = column(0.1f), low = column(-0.2f), high = column(0.2f);
  int inside = 0, outside_white = 0, checked_out = 0, checked_in = 0;
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      float cx = x + 0.5f, cy = y + 0.5f;
      unsigned char px[3];
      bool in = cx > left + 1 && cx < right - 1 && cy > low + 1 && cy < high - 1;
      bool out = cx < left - 1 || cx > right + 1 || cy < low - 1 || cy > high + 1;
      // Pixels within one pixel of a predicted edge are skipped, so rounding at the boundary can
      // fail neither count.
      if (!in && !out) continue;
      pixel(x, y, px);
      bool is_white = px[0] > 250 && px[1] > 250 && px[2] > 250;
      if (in) checked_in++, inside += is_white;
      if (out) {
        checked_out++;
        outside_white += is_white;
        // The top-left corner is far outside the billboard and must show the clear colour, because
        // no sky face is textured.
        if (x == 0 && y == 63) {
          EXPECT_NEAR(px[0], 50, 2);
          EXPECT_NEAR(px[1], 153, 2);
          EXPECT_NEAR(px[2], 204, 2);
        }
      }
    }
  EXPECT_GT(checked_in, 0);
  EXPECT_EQ(inside, checked_in);
  EXPECT_EQ(outside_white, 0);
  // Hidden by alpha 0.
  billboards.items[k].colour[3] = 0;
  draw(LOOK_NORTH);
  unsigned char px[3];
  pixel(32, 32, px);
  EXPECT_NEAR(px[2], 204, 2);
}

TEST_F(scene_draw, sun_flare_needs_bright_far_sky_and_fades_at_the_edge) {
  start();
  settings.lens_flare.selected = 1;
  // A narrow view keeps the sky at the edges far (depth fraction above 0.4
  // even in a 16-bit depth buffer).
  settings.fov.value = 60;
  flare.kind = FLARE_VECTOR;
  flare.element_count = 1;
  flare.elements[0] = {0, 1, {1, 0, 0}, 0.05f, solid(255, 255, 255)};
  track_lighting.flares = &flare;
  track_lighting.flare_count = 1;
  struct {
    const char *name;
    unsigned sky;
    float sx;  // where the sun is, in view units
    float fade;
  } rows[] = {{"white sky", 255, 0.2f, 1}, {"grey sky", 223, 0.2f, 0}, {"half way into the edge", 255, -1, 0.5f}};
  for (const auto &r : rows) {
    for (auto &s : track_lighting.sky) s = solid(r.sky, r.sky, r.sky);
    track_lighting.sky_loaded = true;
    set_projection(64, 64);
    float t = projection.tan_x, m = t / 32;
    // A negative sx puts the sun at t - m / 2, half a margin m = t / 32 inside the right edge,
    // where the edge fade is one half.
    float sx = r.sx < 0 ? t - m / 2 : r.sx;
    // At depth -1 the x coordinate is the view-plane position itself.
    flare.position[0] = sx, flare.position[1] = 0, flare.position[2] = -1;
    draw(LOOK_NORTH);
    EXPECT_NEAR(flare.fade, r.fade, 0.02f) << r.name << " " << sx << " " << t;
  }
  // The red element shows on the grey sky only where the flare was seen.
  for (auto &s : track_lighting.sky) s = solid(255, 255, 255);
  flare.position[0] = 0;
  draw(LOOK_NORTH);
  unsigned char px[3];
  pixel(32, 32, px);
  EXPECT_GT(px[0], 250);
}

TEST_F(scene_draw, sun_flare_behind_a_near_statue_is_hidden_though_the_pixel_is_bright) {
  // A bright white square 3 ft ahead, facing the camera, over the sun.
  write_file(dir.file("square.jm"), "4 2\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n1 1 0 0 0 1 1 1\n0 1 0 0 0 1 0 1\n0 1 2 0 2 3\n");
  png("square.png", 8, 8);
  start(false);
  // The saved state supplies the ambient values restored at the end. Full ambient makes the
  // statue's picture bright, so the centre pixel passes the brightness check and only depth can
  // hide the flare.
  const lighting_state saved = track_lighting;
  for (int k = 0; k < 3; k++) track_lighting.ambient[k] = track_lighting.global_ambient[k] = 1;
  settings.lens_flare.selected = 1;
  settings.fov.value = 60;
  flare.kind = FLARE_VECTOR;
  flare.element_count = 1;
  flare.elements[0] = {0, 1, {1, 0, 0}, 0.05f, solid(255, 255, 255)};
  flare.position[0] = 0, flare.position[1] = 0, flare.position[2] = -1;
  track_lighting.flares = &flare;
  track_lighting.flare_count = 1;
  for (auto &s : track_lighting.sky) s = solid(255, 255, 255);
  track_lighting.sky_loaded = true;
  draw(LOOK_NORTH);
  EXPECT_NEAR(flare.fade, 1, 0.01f);  // open sky: seen

  // The square stands 3 ahead, over the centre where the sun's direction falls.
  int k = statue_add(-0.5f, -0.5f, -3, 4, "@square.jm", "@square.png", nullptr);
  ASSERT_GE(k, 0);
  ASSERT_NE(statues.items[k].model, 0u);
  draw(LOOK_NORTH);
  unsigned char px[3];
  pixel(32, 32, px);
  EXPECT_GT(px[0], 223);
  EXPECT_GT(px[1], 223);
  EXPECT_GT(px[2], 223);
  EXPECT_EQ(flare.fade, 0);
  statues_clear();
  for (int k = 0; k < 3; k++) track_lighting.ambient[k] = saved.ambient[k], track_lighting.global_ambient[k] = saved.global_ambient[k];
}

TEST_F(scene_draw, super_debug_draws_the_riding_lines_fading_with_distance) {
  start();
  struct {
    double d2;
    float alpha;
  } fades[] = {{0, 1}, {400, 0.6f}, {937.5, 0.0625f}, {1e9, 0.0625f}};
  for (const auto &f : fades) EXPECT_NEAR(line_debug_alpha(f.d2), f.alpha, 1e-6) << f.d2;
  lines_prepare_counts(1, 1);
  const line_point across[2] = {{-5, 0.1f, -20, 30, 0}, {5, 0.1f, -20, 30, 0}};
  ASSERT_NE(line_add(0, 0, across, 2, 100, 200), 0);
  // The brightest red value in column 32, which the line at depth -20 crosses.
  auto brightest_in_column = [&] {
    int best = 0;
    for (int y = 0; y < 64; y++) {
      unsigned char px[3];
      pixel(32, y, px);
      best = std::max(best, (int)px[0]);
    }
    return best;
  };
  draw(LOOK_NORTH);
  EXPECT_NEAR(brightest_in_column(), 50, 2);  // the sky alone
  debug_level = 2;
  draw(LOOK_NORTH);
  // White at alpha 0.6 over the sky's red 50.
  EXPECT_NEAR(brightest_in_column(), 0.6 * 255 + 0.4 * 50, 6);
  debug_level = 0;
  lines_clear();
}

}  // namespace
