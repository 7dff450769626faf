// The game with a sound device: SDL's disk back end writes what the feeder
// thread queues; "[waveout:no]" and "--nosound" open nothing; SIGINT still
// closes the sound before a clean exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_env.h"

namespace {

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

const char *const DEVICE_LINES[] = {"Opening waveOut audio...\n", "Found a ",         "Waveout rate: 22050\n",
                                    "Waveout channels: 16\n",      "Audio opened!\n",  "Audio thread begin\n",
                                    "Closing audio\n",             "Audio thread end\n"};

struct device_run : ::testing::Test {
  temp_dir home, root;
  void SetUp() override {
    make_game_root(root.path, {});
    write_file(home.file("s.txt"), "2.0 quit\n");
  }
  run_result run(const std::string &options, const std::vector<std::string> &args, const std::string &audio,
                 std::string *log, int signal_ms = 0) {
    std::string path = home.file("log.txt");
    std::vector<std::string> env = {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + path,
                                    "KOBA_OPTIONS=[video:headless]" + options, "SDL_AUDIODRIVER=" + audio,
                                    "SDL_DISKAUDIOFILE=" + home.file("out.raw")};
    run_result r = run_korvath(args, env, home.path, 60, signal_ms);
    *log = read_file(path);
    return r;
  }
};

TEST_F(device_run, disk_device_gets_the_queued_sound) {
  std::string log;
  run_result r = run("[script:" + home.file("s.txt") + "][sound-mixahead:1000]", {"--track", "dozavurozu"}, "disk", &log);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char *line : DEVICE_LINES) EXPECT_TRUE(contains(log, line)) << line << "\n" << log;
  EXPECT_TRUE(contains(log, "Waveout mixahead: 500\n")) << log;
  EXPECT_TRUE(contains(log, "Found a System audio output device\n")) << log;
  // About 44,100 bytes a second (stereo bytes at 22050 Hz) for about 2 s.
  size_t bytes = read_file(home.file("out.raw")).size();
  EXPECT_GT(bytes, 60000u);
  EXPECT_LT(bytes, 200000u);
}

TEST_F(device_run, waveout_off_or_nosound_opens_nothing) {
  struct {
    const char *options;
    const char *arg;
  } cases[] = {{"[waveout:no]", "--track"}, {"", "--nosound"}};
  for (const auto &c : cases) {
    std::string log;
    std::vector<std::string> args = {"--track", "dozavurozu"};
    if (std::string(c.arg) == "--nosound") args.push_back("--nosound");
    run_result r = run(std::string("[script:") + home.file("s.txt") + "]" + c.options, args, "disk", &log);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(contains(log, "waveOut")) << log;
    EXPECT_FALSE(contains(log, "Audio opened!")) << log;
    EXPECT_FALSE(file_exists(home.file("out.raw"))) << c.options << c.arg;
  }
}

TEST_F(device_run, sigint_with_sound_open_closes_it_and_exits_0) {
  std::string log;
  run_result r = run("", {"--track", "dozavurozu"}, "dummy", &log, 1500);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(log, "Audio opened!\n")) << log;
  EXPECT_TRUE(contains(log, "Closing audio\n")) << log;
  EXPECT_TRUE(contains(log, "Audio thread end\n")) << log;
}

}  // namespace
