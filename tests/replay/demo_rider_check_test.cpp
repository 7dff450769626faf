// A rider described by a peer or a demo keeps a texture name only when it is
// a local variant of its kind; everything else reads as "default".
#include <gtest/gtest.h>

#include <cstring>

#include "data/data.h"
#include "replay/demo.h"
#include "support/test_env.h"

TEST(demo_rider_check, foreign_texture_names_become_default) {
  temp_dir home, root;
  scoped_env xdg{"XDG_DATA_HOME", home.path.c_str()};
  scoped_env kv{"KV_HOME", root.path.c_str()};
  make_game_root(root.path, {});
  ASSERT_TRUE(write_file(root.file("textures/rider_body-red.png"), "x"));
  ASSERT_TRUE(write_file(root.file("textures/wheels-gold.png"), "x"));
  data_reset();
  demo_rider r;
  memset(&r, 0, sizeof r);
  strcpy(r.model, "crf250");
  strcpy(r.gear_texture, "red");
  strcpy(r.wheel_texture, "red");  // a variant of another kind
  strcpy(r.helmet_texture, "../../etc/passwd");
  strcpy(r.graphics_texture, "");
  memset(r.plate, 'x', sizeof r.plate);  // unterminated: cut to its table
  demo_rider_check(&r);
  EXPECT_STREQ(r.gear_texture, "red");
  EXPECT_STREQ(r.wheel_texture, "default");
  EXPECT_STREQ(r.helmet_texture, "default");
  EXPECT_STREQ(r.graphics_texture, "");
  EXPECT_EQ(strlen(r.plate), 3u);
  EXPECT_STRNE(r.model, "crf250");  // the model's current name
  strcpy(r.wheel_texture, "gold");
  demo_rider_check(&r);
  EXPECT_STREQ(r.wheel_texture, "gold");
  data_reset();
}
