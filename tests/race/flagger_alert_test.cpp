// The flaggers alert for a fallen rider in a race wired as the game is: a
// small flat track with two flaggers, a bike laid on its side, and the
// flagger watching the gate that bike heads for shows its alert picture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/message_log.h"
#include "config/settings.h"
#include "data/data.h"
#include "race/flaggers_update.h"
#include "race/lineup.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "race/timing.h"
#include "sim/assembly.h"
#include "sim/bike.h"
#include "sim/contact.h"
#include "sim/world.h"
#include "support/flat_track.h"
#include "support/test_env.h"
#include "track/flaggers.h"
#include "track/terrain_files.h"
#include "track/timing_gates.h"
#include "track/track_load.h"

namespace {

// The build's game data with a flat 128 x 128 track: six start positions along z = 100 facing -z; gates 0, 1, 2
// ahead at z = 80, 50, 20, each lap riding all three. Flagger 0 stands by
// gate 0 and watches it; flagger 1 watches gate 2.
struct fallen_rider : ::testing::Test {
  temp_dir home;
  scoped_env xdg{"XDG_DATA_HOME", home.path.c_str()};
  scoped_env kv_home{"KV_HOME", home.path.c_str()};

  void SetUp() override {
    make_game_root(home.path, {});  // the bikes' models give their parts shapes
    data_reset();
    message_log_clear();
    settings_defaults();
    ASSERT_TRUE(write_flat_track(home.path, "flat", 5, flat_track_gates(3)));
    ASSERT_TRUE(write_file(home.file("flat/flaggers"),
                           "[10 0 110] [12 0 110] 3 0.5 2\n@a0.png @a1.png @a2.png @a3.png @a4.png\n"
                           "[20 0 110] 4 1 @l0.png @l1.png @l2.png @l3.png\n"
                           "[48 0 84] 2 1 0 -1 -1 -1 @flag.png @alert.png\n"
                           "[48 0 24] 2 1 2 -1 -1 -1 @flag.png @alert.png\n"));
    session_world_create();
    session_clear_slots();
  }
  void TearDown() override {
    session_shutdown();
    data_reset();
  }

  // Lays the bike on its right side where it stands and lowers it until the
  // simulation's own ground contacts find a part other than a wheel touching.
  static void lay_down(bike *b) {
    const dReal *p = dBodyGetPosition(b->chassis);
    const double x = p[0], y = p[1], z = p[2];
    bike_translate(b, -x, -y, -z);
    bike_rotate(b, 0, 0, 1, -M_PI / 2);  // about the travel axis
    bike_translate(b, x, y, z);
    for (int k = 0; k < 64 && b->down_flag == 0; k++) {
      bike_ground_contacts(b);
      if (sim.contact_group) dJointGroupEmpty(sim.contact_group);
      bike_translate(b, 0, -0.125, 0);
    }
  }
  static std::vector<bool> alerts() {
    update_flaggers(sim_tick);
    std::vector<bool> out;
    for (int32_t i = 0; i < track_flaggers.count; i++) out.push_back(track_flaggers.items[i].alerted);
    return out;
  }
};

TEST_F(fallen_rider, flagger_before_the_next_gate_alerts) {
  int32_t lineup[LINEUP_GATES] = {};
  lineup[0] = LINEUP_HUMAN;
  lineup[1] = LINEUP_ROBOT;
  race_setup_args a = {lineup, false, false, 0, 3, 0, "flat", nullptr, false, 0};
  ASSERT_TRUE(race_setup(a));
  ASSERT_EQ(track_flaggers.count, 2);
  ASSERT_TRUE(race_course.active);
  EXPECT_EQ(alerts(), (std::vector<bool>{false, false}));  // both riders up on the grid

  bike *b = bike_slot_bike(0);
  lay_down(b);
  ASSERT_TRUE(bike_is_down(b));
  EXPECT_FALSE(bike_is_down(bike_slot_bike(1)));
  EXPECT_EQ(alerts(), (std::vector<bool>{true, false}));  // heading for gate 0

  // The gate it heads for as it gets on: first lap gates 1, 2, then the
  // normal lap's 0, 1 (no flagger watches gate 1).
  const struct {
    int32_t gates_passed;
    bool first, second;
  } cases[] = {{1, false, false}, {2, false, true}, {3, true, false}, {4, false, false}};
  for (const auto &c : cases) {
    race_timing.bikes[0].gates_passed = c.gates_passed;
    standings_update();
    EXPECT_EQ(alerts(), (std::vector<bool>{c.first, c.second})) << c.gates_passed;
  }

  // Back on its wheels, or finished, it no longer holds a flag out.
  race_timing.bikes[0].gates_passed = 0;
  standings_update();
  b->finished = 1;
  EXPECT_EQ(alerts(), (std::vector<bool>{false, false}));
  b->finished = 0;
  bike_reset_pose(b);
  EXPECT_EQ(alerts(), (std::vector<bool>{false, false}));
}

}  // namespace
