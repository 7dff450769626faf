// Return to Course through korvath-race: a rider who misses a bend rides into
// the fence at the terrain's edge and stays inside; put back at the last gate
// passed, facing along the course, it rides on through the gate it missed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "support/bend_track.h"
#include "support/race_runner.h"
#include "support/test_env.h"

namespace {

std::string human_line(const std::string &out) {
  size_t at = out.find("slot 0 human");
  return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

struct return_run : ::testing::Test {
  temp_dir home, root;
  void SetUp() override {
    if (!file_exists(KV_BUILD_DIR "/tools/race/korvath-race")) GTEST_SKIP() << "korvath-race not built";
    make_game_root(root.path, {});
    write_bend_track(root.path);
  }
  std::string demo() { return read_file(home.file("Korvath/demos/default.kvdemo")); }
  runner_result ride(const std::string &script, const std::string &more = "") {
    write_file(home.file("ride.txt"), script);
    return run_runner(home.path, "--track bend --laps 1 --ticks 6400 " + more + " --script '" + home.file("ride.txt") + "'",
                      "KV_HOME='" + root.path + "' ");
  }
};

TEST_F(return_run, the_fence_holds_and_return_to_course_rides_on_through_the_missed_gate) {
  // "r" before the gate drops is refused; the throttle from 16 s runs the
  // bike into the fence, and on along it, but never out of the square.
  runner_result stuck = ride("5 tap r\n16 press x\n", "--trace 0 --trace-ticks 16");
  ASSERT_EQ(stuck.status, 0) << stuck.out;
  EXPECT_NE(human_line(stuck.out).find("gates 1, laps 0"), std::string::npos) << stuck.out;
  double nearest_edge = 1e9, t, x, y, z;
  int traced = 0;
  for (size_t at = stuck.out.find("t "); at != std::string::npos; at = stuck.out.find("\nt ", at + 1)) {
    if (sscanf(stuck.out.c_str() + at + (stuck.out[at] == '\n'), "t %lf slot 0 at (%lf, %lf, %lf)", &t, &x, &y, &z) != 4)
      continue;
    traced++;
    EXPECT_GT(x, 0) << t;
    EXPECT_LT(x, 256) << t;
    EXPECT_GT(z, 0) << t;
    EXPECT_LT(z, 256) << t;
    // Before the drop "r" did not move it.
    if (t < 16) {
      EXPECT_GT(z, 220) << t;
    }
    nearest_edge = std::min({nearest_edge, x, z, 256 - x, 256 - z});
  }
  EXPECT_GT(traced, 300);
  EXPECT_LT(nearest_edge, 16);  // it met the fence

  // The same ride, and "r" once it is at the fence: back at gate 0, it rides
  // the bend through gate 1 and finishes the lap, the wait included in it.
  const std::string script = "16 press x\n28 tap r\n";
  runner_result back = ride(script);
  ASSERT_EQ(back.status, 0) << back.out;
  EXPECT_NE(human_line(back.out).find("gates 2, laps 1, position 1, finished"), std::string::npos) << back.out;
  double drop = 0, lap = 0;
  ASSERT_EQ(sscanf(back.out.c_str(), "gate drop at %lf", &drop), 1) << back.out;
  const size_t lap_at = back.out.find("  lap 1 ");
  ASSERT_NE(lap_at, std::string::npos) << back.out;
  ASSERT_EQ(sscanf(back.out.c_str() + lap_at, "  lap 1 %lf", &lap), 1);
  EXPECT_GT(lap, 28 + 3 - drop);

  // A rerun is the same ride to the tick.
  runner_result again = ride(script);
  EXPECT_EQ(human_line(again.out), human_line(back.out));
  EXPECT_EQ(again.out.substr(lap_at, 20), back.out.substr(lap_at, 20));
}

// The return is in the demo as any move of the bike is: one jump from the
// fence back to gate 0 in the recorded states, then the ride on from there.
TEST_F(return_run, the_return_is_recorded_in_the_demo) {
  runner_result r = ride("16 press x\n28 tap r\n", "--record");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string d = demo();
  int bikes = 0;
  ASSERT_EQ(sscanf(d.c_str(), "KV05 %d", &bikes), 1) << d.substr(0, 80);
  ASSERT_EQ(bikes, 1);
  size_t at = 0;
  for (int line = 0; line < 2 + 2 * bikes; line++) at = d.find('\n', at) + 1;
  auto fraction = [&](size_t p) {
    const unsigned char *b = (const unsigned char *)d.data() + p;
    return (b[0] | b[1] << 8 | b[2] << 16) / double((1 << 24) - 1);
  };
  int jumps = 0;
  double px = -1, pz = -1, landed_x = 0, landed_z = 0;
  for (; at + 39 <= d.size(); at += 39) {
    const double x = 256 * fraction(at), z = 256 * fraction(at + 6);
    if (px >= 0 && std::hypot(x - px, z - pz) > 50) jumps++, landed_x = x, landed_z = z;
    px = x, pz = z;
  }
  EXPECT_EQ(jumps, 1);
  EXPECT_NEAR(landed_x, 128, 3);
  EXPECT_NEAR(landed_z, 180, 3);
}

}  // namespace
