// The game's wiring leaves no table or hook empty: those it installs at
// start-up, and the renderer's once its GL context is up (emptied again when
// the renderer shuts down).
#include <gtest/gtest.h>

#include "app/wiring.h"
#include "platform/video.h"
#include "render/frame.h"
#include "support/test_env.h"
#include "support/test_wiring.h"

TEST(game_wiring, fills_every_table_and_hook) {
  unwire_all();
  EXPECT_STREQ(wiring_first_missing_game(), "message_sink");  // the check sees an empty one
  wire_game();
  const char *missing = wiring_first_missing_game();
  EXPECT_EQ(missing, nullptr) << missing;
  wire_tests();
}

TEST(game_wiring, renderer_tables_follow_its_context) {
  temp_dir dir;
  scoped_env xdg{"XDG_DATA_HOME", dir.path.c_str()};
  video_install(&sdl_video);
  ASSERT_TRUE(window_open("Korvath", 64, 64, 32, false));
  EXPECT_NE(wiring_first_missing_render(), nullptr);  // no context yet
  ASSERT_TRUE(render_startup(false));
  const char *missing = wiring_first_missing_render();
  EXPECT_EQ(missing, nullptr) << missing;
  render_shutdown();
  EXPECT_NE(wiring_first_missing_render(), nullptr);
  window_close();
  video_install(nullptr);
}
