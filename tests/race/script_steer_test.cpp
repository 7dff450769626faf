// korvath-race scripts steer: the Left and Right keys through the bindings,
// and the script pad's axes as a rider's pad (axis 0 steering, axis 1 the
// throttle), each turning the bike the way it says.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/bend_track.h"
#include "support/race_runner.h"
#include "support/test_env.h"

namespace {

struct ride_end {
  double x = 0, steer = 0;
  bool ok = false;
};

// The human's last traced x and steering.
ride_end last_trace(const std::string &out) {
  ride_end r;
  for (size_t at = out.find("\nt "); at != std::string::npos; at = out.find("\nt ", at + 1)) {
    double t, x, y, z;
    if (sscanf(out.c_str() + at + 1, "t %lf slot 0 at (%lf, %lf, %lf)", &t, &x, &y, &z) != 4) continue;
    const size_t s = out.find(" steer ", at);
    if (s == std::string::npos) continue;
    r.x = x;
    r.steer = atof(out.c_str() + s + 7);
    r.ok = true;
  }
  return r;
}

TEST(script_steer, keys_and_pad_axes_steer_the_scripted_rider) {
  if (!file_exists(KV_BUILD_DIR "/tools/race/korvath-race")) GTEST_SKIP() << "korvath-race not built";
  temp_dir home, root;
  make_game_root(root.path, {});
  write_bend_track(root.path);
  auto ride = [&](const std::string &script) {
    write_file(home.file("steer.txt"), script);
    runner_result r = run_runner(home.path, "--track bend --ticks 2432 --trace 0 --trace-ticks 32 --script '" +
                                                home.file("steer.txt") + "'",
                                 "KV_HOME='" + root.path + "' ");
    EXPECT_EQ(r.status, 0) << r.out;
    ride_end e = last_trace(r.out);
    EXPECT_TRUE(e.ok) << r.out;
    return e;
  };
  // Facing -z from x = 128 with the throttle open from 16 s: left is -x.
  const ride_end straight = ride("16 press x\n");
  EXPECT_NEAR(straight.steer, 0, 1e-6);
  struct steer_case {
    const char *name, *script;
    int side;  // -1 left, 1 right
    double magnitude;
  } cases[] = {
      {"left key", "16 press x\n16.5 press left\n", -1, 1},
      {"right key", "16 press x\n16.5 press right\n", 1, 1},
      {"pad left", "16 axis 1 1\n16.5 axis 0 -1\n", -1, 1},
      {"pad right", "16 axis 1 1\n16.5 axis 0 1\n", 1, 1},
      {"pad half right, key throttle", "16 press x\n16.5 axis 0 0.5\n", 1, 0.5},
  };
  const ride_end left = ride(cases[0].script);
  for (const steer_case &c : cases) {
    SCOPED_TRACE(c.name);
    const ride_end e = ride(c.script);
    // The same sign as the Left key for a turn to the left.
    EXPECT_NEAR(e.steer, -c.side * left.steer * c.magnitude, 0.01);
    EXPECT_GT(c.side * (e.x - straight.x), 2);
  }
}

}  // namespace
