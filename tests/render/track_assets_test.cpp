// Two small tracks sharing a picture and a model, loaded one after the other
// through the race set-up with GL: what the second no longer uses is deleted,
// shared and permanent pictures stay, and the memory figure starts again.
#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "asset_fixture.h"
#include "race/lineup.h"
#include "race/race_events.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "race/timing.h"
#include "render/model.h"
#include "render/render_assets.h"
#include "render/texture.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "track/statues.h"
#include "track/terrain_files.h"
#include "track/track_load.h"
#include "robot/lines.h"
#include "app/main_loop.h"

namespace {

// What the application passes on from the race to the managers.
const race_events_ops manager_events = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                        render_texture_memory, render_new_generation, render_delete_stale, nullptr,
                                        render_prepare_race};

struct two_tracks : asset_fixture {
  void track(const std::string &folder, const std::string &statues) {
    // The ground renderer needs 64 tiles a side.
    std::vector<uint16_t> flat(129 * 129, 0);
    ASSERT_TRUE(write_terrain_raw(dir.file(folder + "/terrain.hf").c_str(), 6, 2, 0, 10, flat.data()));
    std::vector<unsigned char> shade(129 * 129 * 3, 64), tiles(64 * 64, 0);
    ASSERT_TRUE(write_shading(dir.file(folder + "/shading.ppm").c_str(), shade.data(), 129, true));
    tileinfo_surface dirt = {};
    dirt.texture = "@dirt.png";
    ASSERT_TRUE(write_tileinfo(dir.file(folder + "/tileinfo").c_str(), &dirt, 1));
    ASSERT_TRUE(write_tilemap(dir.file(folder + "/tilemap").c_str(), tiles.data(), (int)tiles.size()));
    ASSERT_TRUE(write_file(dir.file(folder + "/timing_gates"),
                           "startinggate:\n[30 0 100] 0\ncheckpoints:\n8 [55 0 80] [0 0 -1]\n"
                           "firstlap:\n0\nnormallap:\n0\n"));
    ASSERT_TRUE(write_file(dir.file(folder + "/statues"), statues));
  }
  void SetUp() override {
    asset_fixture::SetUp();
    const std::string quad = "4 2\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n1 1 0 0 0 1 1 1\n0 1 0 0 0 1 0 1\n0 1 2 0 2 3\n";
    for (const char *name : {"rock.jm", "shared.jm", "two.jm"}) write_file(dir.file(name), quad);
    png("one.png", 32, 32);
    png("two.png", 16, 16);
    png("shared.png", 8, 8);
    png("dirt.png", 4, 4);
    png("tach.png", 2, 2);
    track("one", "[10 0 10] 0 @rock.jm @one.png null\n[20 0 10] 0 @shared.jm @shared.png null\n");
    track("two", "[10 0 10] 0 @shared.jm @shared.png null\n[20 0 20] 0 @two.jm @two.png null\n");
    start(false);
    race_events_install(&manager_events);
    session_world_create();
    session_clear_slots();
  }
  void TearDown() override {
    session_shutdown();
    race_events_install(&loop_race_events);  // as wired
    timing_lines_prepare_hook = lines_prepare;  // as wired
    asset_fixture::TearDown();
  }
  static const statue *placed(const char *model_name) {
    for (int i = 0; i < statues.count; i++)
      if (statues.items[i].model_name && strcmp(statues.items[i].model_name, model_name) == 0) return &statues.items[i];
    return nullptr;
  }
  bool setup(const char *folder) {
    int32_t lineup[LINEUP_GATES] = {};
    lineup[0] = LINEUP_ROBOT;
    race_setup_args a = {lineup, false, false, 0, 1, 0, folder, nullptr, false, 0};
    return race_setup(a);
  }
};

TEST_F(two_tracks, the_second_track_keeps_only_what_it_uses) {
  ASSERT_NE(interface_pictures.tach, 0u);  // loaded at start-up, stamp 0
  debug_level = 1;
  ASSERT_TRUE(setup("one"));
  ASSERT_NE(placed("@rock.jm"), nullptr);
  uint32_t one = placed("@rock.jm")->texture;
  ASSERT_NE(one, 0u);
  EXPECT_STREQ(texture_name_of(one), "@one.png");
  uint32_t shared = load_texture("@shared.png");
  uint32_t rock = placed("@rock.jm")->model;
  ASSERT_NE(model_by_id(rock), nullptr);
  uint64_t memory_one = textures.texture_memory;
  int32_t generation = textures.texture_generation;
  bike *b = bike_slot_bike(0);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->visuals, nullptr);

  ASSERT_TRUE(setup("two"));
  EXPECT_EQ(textures.texture_generation, generation + 1);
  EXPECT_EQ(models.model_generation, generation + 1);
  EXPECT_FALSE(glIsTexture(one));
  EXPECT_TRUE(glIsTexture(shared));
  EXPECT_TRUE(glIsTexture(interface_pictures.tach));
  EXPECT_EQ(model_by_id(rock), nullptr);
  EXPECT_EQ(count_posted("deleting tid " + std::to_string(one) + " (@one.png)"), 1);
  EXPECT_EQ(count_posted("deleting model @rock.jm"), 1);
  // The statue's handle still finds its model after the cache closed up.
  ASSERT_NE(placed("@two.jm"), nullptr);
  ASSERT_NE(model_by_id(placed("@two.jm")->model), nullptr);
  EXPECT_STREQ(model_name(model_by_id(placed("@two.jm")->model)), "@two.jm");
  // 32x32 RGBA chain (5460 bytes) out, 16x16 (1364) in; the rest is the same.
  EXPECT_EQ(memory_one - textures.texture_memory, 5460u - 1364u);

  // Keeping the loaded track raises nothing.
  ASSERT_TRUE(setup("two"));
  EXPECT_EQ(textures.texture_generation, generation + 1);
  EXPECT_TRUE(glIsTexture(shared));
}

}  // namespace
