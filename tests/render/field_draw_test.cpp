// The drawn race on the default course with the release data (offscreen):
// a field of 40 robots at the start shows every bike and rider in view; dirt
// thrown by a spinning rear wheel shows behind it and is gone with the roost
// frequency 0; a bike created after start-up wears its number.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/game_tick.h"
#include "base/message_log.h"
#include "base/run_options.h"
#include "config/controls.h"
#include "config/run_options_derive.h"
#include "config/settings.h"
#include "data/data.h"
#include "platform/log.h"
#include "platform/video.h"
#include "race/lineup.h"
#include "race/race_events.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "render/bike_visuals.h"
#include "render/camera.h"
#include "render/frame.h"
#include "render/particles.h"
#include "render/render_assets.h"
#include "render/world_pass.h"
#include "sim/assembly.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "support/test_env.h"
#include "race_scene_fixture.h"
#include "app/main_loop.h"

namespace {

struct field_draw : race_scene {
  std::vector<unsigned char> draw(const camera_record &c) { return read_world(c, world_view{-1, false, true}); }
  // Window pixel (bottom-up) of a world point; false behind or outside.
  static bool project(const camera_record &c, const dReal *p, int *x, int *y) {
    const float *r = c.rotation;
    double d[3] = {p[0] - c.position[0], p[1] - c.position[1], p[2] - c.position[2]};
    double vx = r[0] * d[0] + r[3] * d[1] + r[6] * d[2];
    double vy = r[1] * d[0] + r[4] * d[1] + r[7] * d[2];
    double vz = r[2] * d[0] + r[5] * d[1] + r[8] * d[2];
    if (vz > -1) return false;
    double sx = vx / -vz, sy = vy / -vz;
    *x = (int)((sx + projection.tan_x) / (2 * projection.tan_x) * W);
    *y = (int)((sy + projection.tan_y) / (2 * projection.tan_y) * H);
    return *x >= 3 && *x < W - 3 && *y >= 3 && *y < H - 3;
  }
  // Whether any pixel within 2 px of (x, y) differs by more than 12 levels.
  static bool differs_near(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b, int x, int y) {
    for (int j = y - 2; j <= y + 2; j++)
      for (int i = x - 2; i <= x + 2; i++)
        for (int k = 0; k < 3; k++) {
          size_t at = ((size_t)j * W + i) * 3 + k;
          if (std::abs((int)a[at] - (int)b[at]) > 12) return true;
        }
    return false;
  }
};

TEST_F(field_draw, forty_bikes_at_the_start_each_show_with_their_riders) {
  int32_t lineup[LINEUP_GATES];
  for (int32_t &g : lineup) g = LINEUP_ROBOT;
  race(lineup);
  for (int i = 0; i < 256; i++) game_tick();  // settled in the gates

  // Behind and above the field, looking at its middle.
  double centre[3] = {0, 0, 0}, forward[3] = {0, 0, 0};
  int bikes = 0;
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    const bike *b = bike_slot_bike(s);
    if (!b) continue;
    const dReal *p = dBodyGetPosition(b->chassis), *r = dBodyGetRotation(b->chassis);
    for (int k = 0; k < 3; k++) centre[k] += p[k], forward[k] -= r[k * 4 + 2];
    bikes++;
  }
  ASSERT_EQ(bikes, 40);
  double fl = std::hypot(forward[0], forward[2]);
  ASSERT_GT(fl, 0);
  camera_record c = {};
  float target[3];
  for (int k = 0; k < 3; k++) target[k] = (float)(centre[k] / bikes);
  c.position[0] = target[0] - (float)(forward[0] / fl * 45);
  c.position[1] = target[1] + 30;
  c.position[2] = target[2] - (float)(forward[2] / fl * 45);
  ASSERT_TRUE(look_at_rotation(c.position, target, c.rotation));

  std::vector<unsigned char> with = draw(c);
  bike *kept[BIKE_SLOT_COUNT];
  int kinds[BIKE_SLOT_COUNT];
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    kept[s] = bike_slot_bike(s);
    kinds[s] = bike_slot_kind(s);
    bike_slot_set(s, nullptr, kinds[s]);
  }
  std::vector<unsigned char> without = draw(c);
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) bike_slot_set(s, kept[s], kinds[s]);

  int in_view = 0, shown = 0, riders_in_view = 0, riders_shown = 0;
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    const bike *b = kept[s];
    if (!b) continue;
    int x, y;
    if (project(c, dBodyGetPosition(b->chassis), &x, &y)) {
      in_view++;
      shown += differs_near(with, without, x, y);
    }
    if (project(c, dBodyGetPosition(b->rider), &x, &y)) {
      riders_in_view++;
      riders_shown += differs_near(with, without, x, y);
    }
  }
  EXPECT_GE(in_view, 30);
  EXPECT_EQ(shown, in_view);
  EXPECT_GE(riders_in_view, 30);
  EXPECT_EQ(riders_shown, riders_in_view);
}

// One rider alone, front brake on and full throttle: the rear wheel spins in
// place and throws dirt behind it.
struct spin_result {
  int live;
  std::vector<unsigned char> pixels;
  double wheel[3];
};

TEST_F(field_draw, a_spinning_rear_wheel_throws_dirt_that_shows_behind_it) {
  auto spin = [&](int32_t roost_frequency) {
    spin_result out = {};
    int32_t lineup[LINEUP_GATES] = {LINEUP_HUMAN};
    race(lineup);
    run_opts.roost_frequency = roost_frequency;
    bike *b = bike_slot_bike(0);
    EXPECT_TRUE(b);
    if (!b) return out;
    for (int i = 0; i < 128; i++) {
      bike_set_throttle(b, 1);
      bike_set_front_brake(b, 1);
      bike_set_clutch(b, 1);
      game_tick();
    }
    out.live = particles.live_count;
    // Beside and behind the bike, looking at the rear wheel.
    const dReal *w = dBodyGetPosition(b->rear_wheel), *r = dBodyGetRotation(b->chassis);
    camera_record c = {};
    const float target[3] = {(float)w[0], (float)w[1] + 1, (float)w[2]};
    // Backward (+z of the frame) and to the right (+x).
    for (int k = 0; k < 3; k++) c.position[k] = target[k] + (float)(r[k * 4 + 2] * 12 + r[k * 4] * 8);
    c.position[1] = target[1] + 4;
    EXPECT_TRUE(look_at_rotation(c.position, target, c.rotation));
    out.pixels = draw(c);
    for (int k = 0; k < 3; k++) out.wheel[k] = w[k];
    race_release_bikes();
    return out;
  };
  spin_result dirt = spin(run_opts.roost_frequency);
  spin_result none = spin(0);
  EXPECT_GT(dirt.live, 0);
  EXPECT_EQ(none.live, 0);
  ASSERT_EQ(dirt.pixels.size(), none.pixels.size());
  ASSERT_FALSE(dirt.pixels.empty());
  // The same bike in the same place (the run is deterministic): the dirt
  // makes the difference.
  for (int k = 0; k < 3; k++) EXPECT_NEAR(dirt.wheel[k], none.wheel[k], 1e-3) << k;
  int changed = 0;
  for (size_t i = 0; i < dirt.pixels.size(); i += 3) {
    int d = 0;
    for (int k = 0; k < 3; k++) d = std::max(d, std::abs((int)dirt.pixels[i + k] - (int)none.pixels[i + k]));
    changed += d > 12;
  }
  EXPECT_GT(changed, 50) << "pixels changed by the dirt";
}

TEST_F(field_draw, a_bike_created_after_the_start_wears_its_number) {
  int32_t lineup[LINEUP_GATES] = {LINEUP_ROBOT};
  race(lineup);
  auto plate_pixels = [](const char *number, std::vector<unsigned char> *rgba) {
    bike *b = bike_create("yz250f", 5, number, nullptr, nullptr, nullptr, nullptr);
    const bike_visuals *v = b ? (const bike_visuals *)b->visuals : nullptr;
    if (!v || !v->number_plate) {
      if (b) bike_destroy(b);
      return false;
    }
    rgba->assign((size_t)NUMBER_PLATE_SIDE * NUMBER_PLATE_SIDE * 4, 0);
    glBindTexture(GL_TEXTURE_2D, v->number_plate);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    bike_destroy(b);
    return true;
  };
  std::vector<unsigned char> seven, forty_two;
  ASSERT_TRUE(plate_pixels("7", &seven));
  ASSERT_TRUE(plate_pixels("42", &forty_two));
  // Ink: pixels unlike the plate's corner; another number inks others.
  int inked = 0, differ = 0;
  for (size_t i = 0; i < seven.size(); i += 4) {
    int ink = 0, other = 0;
    for (int k = 0; k < 4; k++) {
      ink = std::max(ink, std::abs((int)seven[i + k] - (int)seven[k]));
      other = std::max(other, std::abs((int)seven[i + k] - (int)forty_two[i + k]));
    }
    inked += ink > 64;
    differ += other > 64;
  }
  EXPECT_GT(inked, 200) << "the digit's pixels";
  EXPECT_GT(differ, 200) << "another number, another plate";
}

}  // namespace
