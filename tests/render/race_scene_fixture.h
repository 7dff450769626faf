// Shared by the drawn-race tests: the release data on one offscreen window of
// W x H per test suite, a fresh race world for each test (roost dropped at
// set-up, as the game does), a fixed-seed race on the default course, and the
// world pass read back as bottom-up RGB.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/main_loop.h"
#include "base/message_log.h"
#include "base/run_options.h"
#include "config/controls.h"
#include "config/run_options_derive.h"
#include "config/settings.h"
#include "data/data.h"
#include "platform/log.h"
#include "platform/video.h"
#include "race/race_events.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "render/camera.h"
#include "render/frame.h"
#include "render/particles.h"
#include "render/render_assets.h"
#include "render/world_pass.h"
#include "sim/world.h"
#include "support/test_env.h"

const int W = 640, H = 360;

inline void race_scene_drop_roost() { particles_clear(); }
inline const race_events_ops race_scene_events = {
    nullptr, nullptr, nullptr, nullptr, race_scene_drop_roost, render_texture_memory, render_new_generation,
    render_delete_stale, nullptr, render_prepare_race};

struct race_scene : ::testing::Test {
  temp_dir home;
  scoped_env xdg{"XDG_DATA_HOME", home.path.c_str()};
  scoped_env root{"KV_HOME", KV_BUILD_DIR "/game"};
  static inline bool window = false;

  static void SetUpTestSuite() {
    video_install(&sdl_video);
    window = window_open("Korvath", W, H, 32, false);
  }
  static void TearDownTestSuite() {
    window_close();
    video_install(nullptr);
  }
  void SetUp() override {
    ASSERT_TRUE(window);
    data_reset();
    message_log_clear();
    settings_defaults();
    run_options_defaults(&run_opts);
    run_options_derive(&run_opts);
    run_opts.learn_lines = false;
    debug_level = 0;
    ASSERT_TRUE(render_startup(false));
    race_events_install(&race_scene_events);
    controls_resolve();
    session_world_create();
    session_clear_slots();
  }
  void TearDown() override {
    session_shutdown();
    controls_release();
    race_events_install(&loop_race_events);  // as wired
    render_shutdown();
    data_reset();
  }
  // A fixed-seed race on the default course with the given lineup.
  void race(const int32_t *lineup) {
    sim_tick = 7;
    race_setup_args a = {};
    a.lineup = lineup, a.laps = 3, a.skill = 1, a.track = "dozavurozu";
    ASSERT_TRUE(race_setup(a));
  }
  // The world from camera c, W x H RGB rows bottom-up.
  std::vector<unsigned char> read_world(const camera_record &c, const world_view &v) {
    set_projection(W, H);
    world_pass(c.position, c.rotation, v);
    glFinish();
    std::vector<unsigned char> px((size_t)W * H * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
};
