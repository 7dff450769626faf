// What race set-up leaves ready for the first frame, with the game's own
// race events: every ground block composed behind the loading captions, so
// the first racing frame composes one detail slot at most.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "race_scene_fixture.h"
#include "app/main_loop.h"
#include "render/ground.h"
#include "sim/bike.h"

namespace {

TEST_F(race_scene, the_first_racing_frame_composes_no_ground_block) {
  race_events_install(&loop_race_events);  // as the game wires them
  int32_t lineup[LINEUP_GATES];
  for (int32_t &g : lineup) g = LINEUP_EMPTY;
  lineup[0] = lineup[1] = LINEUP_ROBOT;
  race(lineup);
  const int blocks = ground.blocks_per_side * ground.blocks_per_side;
  ASSERT_GT(blocks, 0);
  for (int b = 0; b < blocks; b++) ASSERT_FALSE(ground.block_dirty[b]) << "block " << b;

  const bike *first = bike_slot_bike(0);
  ASSERT_NE(first, nullptr);
  const dReal *p = dBodyGetPosition(first->chassis);
  camera_record c = {};
  c.position[0] = (float)p[0] + 20, c.position[1] = (float)p[1] + 10, c.position[2] = (float)p[2] + 20;
  const float target[3] = {(float)p[0], (float)p[1], (float)p[2]};
  ASSERT_TRUE(look_at_rotation(c.position, target, c.rotation));
  read_world(c, world_view{-1, false, true});
  EXPECT_LE(ground.compositions, 1);

  // A second set-up on the same track keeps the track and its textures.
  race(lineup);
  for (int b = 0; b < blocks; b++) ASSERT_FALSE(ground.block_dirty[b]) << "block " << b;
}

}  // namespace
