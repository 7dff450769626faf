// Shared by the editor tests: a temporary personal and data folder, a small
// flat terrain made in code (65 x 65 samples, 2 ft apart, 128 ft a side), the
// editor initialised on it with a 640 x 360 view and a fixed cursor.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/message_log.h"
#include "data/data.h"
#include "editor/editor.h"
#include "editor/editor_state.h"
#include "platform/input.h"
#include "support/test_env.h"
#include "track/heightfield.h"
#include "track/terrain_files.h"
#include "track/timing_gates.h"
#include "track/track_load.h"

class editor_fixture : public ::testing::Test {
 protected:
  temp_dir dir;
  scoped_env xdg{"XDG_DATA_HOME", dir.path.c_str()};
  scoped_env kv_home{"KV_HOME", dir.path.c_str()};

  void SetUp() override {
    data_reset();
    message_log_clear();
    timing_gates_reset();
    ASSERT_TRUE(heightfield_create(5, 2, 0));
    snprintf(track_state.folder, sizeof track_state.folder, "%s", "tracks/t");
    start();
  }
  void TearDown() override {
    editor_free();
    heightfield_release();
    track_state = track_record{};
    data_reset();
  }
  void start() {
    editor_init();
    editor_set_view(640, 360);
    editor_set_cursor(320, 180);
  }

  int side() const { return terrain.samples_per_side; }
  float &h(int i, int j) { return terrain.heights[(size_t)j * side() + i]; }
  std::vector<float> heights() const {
    return std::vector<float>(terrain.heights, terrain.heights + (size_t)side() * side());
  }
  std::vector<unsigned char> shading() const {
    return std::vector<unsigned char>(terrain.shading, terrain.shading + (size_t)side() * side() * 3);
  }
  // The cursor over ground point (x, z).
  void aim(float x, float z) {
    float px, py;
    editor_ground_to_pixel(x, z, &px, &py);
    editor_set_cursor((int)std::lround(px), (int)std::lround(py));
  }
  // Press, `ticks` ticks held, release.
  void stroke(int ticks = 100) {
    editor_key(MOUSE_LEFT_CODE, 1);
    for (int k = 0; k < ticks; k++) editor_tick();
    editor_key(MOUSE_LEFT_CODE, 0);
  }
  void set_terrain(float (*f)(float x, float z)) {
    for (int j = 0; j < side(); j++)
      for (int i = 0; i < side(); i++) h(i, j) = f(i * terrain.spacing, j * terrain.spacing);
    editor_free();
    start();
  }
};
