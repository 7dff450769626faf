// Every track the release archive ships is listed with its title, sets up a
// race of robots that leave the gate and pass gates, and the race recorded
// there plays back in the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/race_runner.h"
#include "support/test_env.h"

namespace {

struct listed_track {
  std::string folder, title;
};

// "folder "title"" lines of korvath-race --list-tracks.
std::vector<listed_track> parse_list(const std::string &out) {
  std::vector<listed_track> tracks;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    size_t q = line.find(" \"");
    if (q == std::string::npos || line.back() != '"') continue;
    tracks.push_back({line.substr(0, q), line.substr(q + 2, line.size() - q - 3)});
  }
  return tracks;
}

TEST(shipped_tracks, each_is_listed_races_and_replays) {
  if (!file_exists(KV_BUILD_DIR "/tools/race/korvath-race")) GTEST_SKIP() << "korvath-race not built";
  temp_dir home, root;
  make_game_root(root.path, {});
  const std::string env = "KV_HOME='" + root.path + "' ";
  runner_result list = run_runner(home.path, "--list-tracks", env);
  ASSERT_EQ(list.status, 0) << list.out;
  const std::vector<listed_track> tracks = parse_list(list.out);
  const std::vector<std::pair<std::string, std::string>> shipped = {
      {"brakken", "Brakken Hillside"},     {"dozavurozu", "Dozavurozu Valley MX"}, {"practice", "Practice Loop"},
      {"quarrow", "Quarrow Hardpack"},     {"tarnhollow", "Tarnhollow Stadium"},   {"velmora", "Velmora Sands"}};
  ASSERT_EQ(tracks.size(), shipped.size()) << list.out;
  for (size_t i = 0; i < shipped.size(); i++) {  // sorted by title
    EXPECT_EQ(tracks[i].folder, shipped[i].first);
    EXPECT_EQ(tracks[i].title, shipped[i].second);
  }

  for (const listed_track &t : tracks) {
    SCOPED_TRACE(t.folder);
    temp_dir rider;  // each race records into its own personal folder
    // 3840 ticks: the gate drops 13 to 15 s in, then 15 s of racing.
    runner_result race = run_runner(
        rider.path, "--track " + t.folder + " --robots 3 --laps 1 --seed 5 --ticks 3840 --record --no-learning", env);
    ASSERT_EQ(race.status, 0) << race.out;
    ASSERT_NE(race.out.find("track " + t.folder + ","), std::string::npos) << race.out;
    int riders = 0, moving = 0;
    for (size_t at = race.out.find("\nslot "); at != std::string::npos; at = race.out.find("\nslot ", at + 1)) {
      riders++;
      const std::string line = race.out.substr(at + 1, race.out.find('\n', at + 1) - at - 1);
      const size_t g = line.find("gates ");
      if (g != std::string::npos && atoi(line.c_str() + g + 6) >= 1) moving++;
      EXPECT_NE(line.find(", air "), std::string::npos) << line;
    }
    EXPECT_EQ(riders, 3) << race.out;
    EXPECT_EQ(moving, 3) << race.out;  // everyone left the gate and passed a gate

    const std::string demo = rider.file("Korvath/demos/default.kvdemo");
    ASSERT_TRUE(file_exists(demo)) << race.out;
    write_file(rider.file("s.txt"), "0.3 tap esc\n3.0 quit\n");
    const std::string log = rider.file("play.log");
    run_result play = run_korvath({demo},
                                  {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log,
                                   "KOBA_OPTIONS=[video:headless][stepped-clock:on][script:" + rider.file("s.txt") + "]"},
                                  rider.path);
    EXPECT_EQ(play.exit_code, 0) << play.err;
    const std::string text = read_file(log);
    EXPECT_NE(text.find("Playing demo with 3 bikes"), std::string::npos) << text;
    EXPECT_NE(text.find("Main loop ended"), std::string::npos) << text;
  }
}

}  // namespace
