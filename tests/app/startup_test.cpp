// The program as a whole: start-up checks, a scripted headless run, Ctrl-C.
#include <gtest/gtest.h>

#include <string>

#include "support/test_env.h"

namespace {

// True when `part` occurs anywhere in `text`, so the tests match fragments of stderr and the log
// without depending on the prefixes or other lines around them.
bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Each test gets two fresh temporary folders: `home` is the working folder given to run_korvath,
// where the log, scripts and the personal Korvath folder end up, and `root` is the game data root
// named by KV_HOME.
struct startup_fixture : ::testing::Test {
  temp_dir home, root;
  // Environment for runs that need game data but no log: KV_HOME points at the data root, and
  // KOBA_OPTIONS selects headless video so no window is needed.
  std::vector<std::string> env() const { return {"KV_HOME=" + root.path, "KOBA_OPTIONS=[video:headless]"}; }
};

// make_game_root is never called, so the root is empty; the start-up problem goes to stderr, yet
// the exit code is 0, unlike the command-line errors below.
TEST_F(startup_fixture, missing_game_data_shows_the_message_and_exits_0) {
  run_result r = run_korvath({}, {"KV_HOME=" + root.path}, home.path);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(contains(r.err, "Problem starting Korvath: Can't find game data")) << r.err;
}

TEST_F(startup_fixture, command_line_errors_exit_1) {
  // Game data must exist so that start-up gets as far as the arguments; otherwise the missing-data
  // message would come first.
  make_game_root(root.path, {"dozavurozu"});
  // Each bad command line with its expected stderr, which must match in full, trailing newline
  // included, since the comparison is exact.
  struct {
    std::vector<std::string> args;
    const char *message;
  } cases[] = {
      {{"--erode", "x"}, "Bad arg for --erode\n"},
      {{"-x"}, "bad option '-x'\n"},
      {{"a", "b"}, "Too many files!\n"},
  };
  for (const auto &c : cases) {
    run_result r = run_korvath(c.args, env(), home.path);
    EXPECT_EQ(r.exit_code, 1) << c.message;
    EXPECT_EQ(r.err, c.message);
  }
}

TEST_F(startup_fixture, scripted_headless_run_logs_and_quits) {
  make_game_root(root.path, {"dozavurozu"});
  // Script lines are "<seconds> <action>": Escape is tapped at 0.2 s and the run quits itself at
  // 1.5 s, so nothing outside has to stop it.
  write_file(home.file("script.txt"), "0.2 tap esc\n1.5 quit\n");
  std::string log = home.file("run.log");
  run_result r = run_korvath({}, {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log,
                                  "KOBA_OPTIONS=[video:headless][script:" + home.file("script.txt") + "]"},
                             home.path);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string text = read_file(log);
  // Log lines carry a prefix ending in "] "; matching from there checks the message text whatever
  // the prefix holds.
  EXPECT_TRUE(contains(text, "] Logfile \"" + log + "\" opened\n")) << text;
  EXPECT_TRUE(contains(text, "] KOBA 0.31\n"));
  EXPECT_TRUE(contains(text, "Main loop ended")) << text;
  // The run creates the personal Korvath folder inside the working folder.
  EXPECT_TRUE(file_exists(home.file("Korvath")));
}

TEST_F(startup_fixture, interrupt_ends_the_game_cleanly) {
  make_game_root(root.path, {"dozavurozu"});
  std::string log = home.file("run.log");
  // Interrupted once the loop runs: by then the handlers are in place.
  run_result r = run_korvath({}, {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log, "KOBA_OPTIONS=[video:headless]"},
                             home.path, 120, [&] { return file_contains(log, "Main loop started"); });
  // Exit code 0 and the "Main loop ended" line show that the interrupt ended the loop and let the
  // run finish its logging, rather than cutting it off.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(read_file(log), "Main loop ended")) << read_file(log);
}

}  // namespace

namespace {

TEST_F(startup_fixture, configuration_survives_runs_and_feeds_the_render_settings) {
  make_game_root(root.path, {"dozavurozu"});
  write_file(home.file("quit.txt"), "0.2 quit\n");
  std::vector<std::string> e = {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + home.file("run.log"),
                                "KOBA_OPTIONS=[video:headless][script:" + home.file("quit.txt") + "]"};
  // The first run finds no config file and writes one with defaults; rfind with position 0 below
  // succeeds only when the file starts with the given lines.
  ASSERT_EQ(run_korvath({}, e, home.path).exit_code, 0);
  std::string config = read_file(home.file("Korvath/config"));
  ASSERT_EQ(config.rfind("xres=640\nyres=480\ndraw_fps=0\n", 0), 0u) << config;
  EXPECT_TRUE(contains(config, "\nscreenshot_key=(k)s\n"));

  // A hand-edited value survives, a garbage line is dropped, and the derived
  // settings follow the file unless the command line says otherwise.
  size_t at = config.find("model_texture_detail=");
  // Only the value's line is replaced, from `at` up to its newline, so the newline that followed
  // the value now ends the garbage line.
  config.replace(at, config.find('\n', at) - at, "model_texture_detail=4.000000\nthis is garbage");
  write_file(home.file("Korvath/config"), config);
  // With --debug the log reports the derived render settings; after the edit it must read texture
  // detail 6.
  ASSERT_EQ(run_korvath({"--debug"}, e, home.path).exit_code, 0);
  EXPECT_TRUE(contains(read_file(home.file("run.log")), "texture detail 6,"));
  std::string again = read_file(home.file("Korvath/config"));
  EXPECT_TRUE(contains(again, "\nmodel_texture_detail=4.000000\n"));
  EXPECT_FALSE(contains(again, "garbage"));
  // The command-line value overrides the file's for this run.
  ASSERT_EQ(run_korvath({"--debug", "--texture-detail=1"}, e, home.path).exit_code, 0);
  EXPECT_TRUE(contains(read_file(home.file("run.log")), "texture detail 1,"));
}

}  // namespace

namespace {

TEST_F(startup_fixture, default_track_of_the_kit_loads_and_runs_without_warnings) {
  // An empty list is passed this time, and the track is chosen with --track instead; the run quits
  // itself after one second.
  make_game_root(root.path, {});
  write_file(home.file("quit.txt"), "1 quit\n");
  std::string log = home.file("run.log");
  run_result r = run_korvath({"--track", "dozavurozu", "--debug"},
                             {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log,
                              "KOBA_OPTIONS=[video:headless][script:" + home.file("quit.txt") + "]"},
                             home.path);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string text = read_file(log);
  EXPECT_TRUE(contains(text, "Loading 'dozavurozu'")) << text;
  EXPECT_TRUE(contains(text, "timing gates")) << text;
  // Any warning or "Can't" line while the track loads and runs fails the test.
  EXPECT_FALSE(contains(text, "Warning")) << text;
  EXPECT_FALSE(contains(text, "Can't")) << text;
  EXPECT_TRUE(contains(text, "Finished deallocating track"));
}

}  // namespace

namespace {

// "--track" races the configured lineup, as New Race -> Start does: the
// robots in gates 1 and 6 ride the default course; with warp, laps go by in
// seconds.
TEST_F(startup_fixture, a_named_track_races_the_configured_lineup) {
  make_game_root(root.path, {});
  std::string config;
  // Builds the 40 gate lines slot00 to slot39 with two-digit numbers; gates 0 and 5 (gates 1 and 6
  // counting from one) hold robots, all others are empty.
  for (int g = 0; g < 40; g++)
    config += "slot" + std::string(g < 10 ? "0" : "") + std::to_string(g) + (g == 0 || g == 5 ? "=Robot\n" : "=Empty\n");
  write_file(home.file("Korvath/config"), config);
  write_file(home.file("quit.txt"), "8 quit\n");
  std::string log = home.file("run.log");
  run_result r = run_korvath({"--track", "dozavurozu", "--debug", "--warp"},
                             {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log,
                              "KOBA_OPTIONS=[video:headless][script:" + home.file("quit.txt") + "]"},
                             home.path);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The first race only: the warp's next one rotates the lineup a gate on.
  const std::string all = read_file(log);
  const size_t first = all.find("Race set up on");
  ASSERT_NE(first, std::string::npos) << all;
  // Cuts the log at the second "Race set up on"; if there is none, find gives npos and substr
  // keeps the rest of the log.
  const std::string text = all.substr(0, all.find("Race set up on", first + 1));
  EXPECT_TRUE(contains(text, "Slot 0 completed lap 1 in ")) << text;
  EXPECT_TRUE(contains(text, "Slot 5 completed lap 1 in ")) << text;
  // Slots 1, 2 and 19 are Empty in this file, though 19 defaults to Human, so none of them may
  // finish a lap.
  for (int slot : {1, 2, 19}) EXPECT_FALSE(contains(text, "Slot " + std::to_string(slot) + " completed")) << slot;
}

}  // namespace
