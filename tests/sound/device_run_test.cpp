// The game with a sound device: SDL's disk back end writes what the feeder
// thread queues; "[waveout:no]" and "--nosound" open nothing; SIGINT still
// closes the sound before a clean exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace {

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

const char *const DEVICE_LINES[] = {"Opening waveOut audio...\n", "Found a ",         "Waveout rate: 22050\n",
                                    "Waveout channels: 16\n",      "Audio opened!\n",  "Audio thread begin\n",
                                    "Closing audio\n",             "Audio thread end\n"};

// Seconds from the log line holding `from` to the one holding `to`, by
// their "[h:mm:ss.cc]" stamps; -1 when either is missing.
double logged_seconds(const std::string &log, const char *from, const char *to) {
  auto stamp = [&](const char *text) {
    size_t at = log.find(text);
    if (at == std::string::npos) return -1.0;
    size_t line = log.rfind("\n[", at);
    int h = 0, m = 0;
    double sec = 0;
    if (sscanf(log.c_str() + (line == std::string::npos ? 0 : line + 1), "[%d:%d:%lf]", &h, &m, &sec) != 3) return -1.0;
    return h * 3600.0 + m * 60.0 + sec;
  };
  double a = stamp(from), b = stamp(to);
  return a < 0 || b < 0 ? -1 : b - a;
}

struct device_run : ::testing::Test {
  temp_dir home, root;
  void SetUp() override {
    make_game_root(root.path, {});
    write_file(home.file("s.txt"), "2.0 quit\n");
  }
  run_result run(const std::string &options, const std::vector<std::string> &args, const std::string &audio,
                 std::string *log, bool interrupt = false) {
    std::string path = home.file("log.txt");
    std::vector<std::string> env = {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + path,
                                    "KOBA_OPTIONS=[video:headless]" + options, "SDL_AUDIODRIVER=" + audio,
                                    "SDL_DISKAUDIOFILE=" + home.file("out.raw")};
    // Interrupted once the loop runs, the sound open by then.
    auto looping = [&] { return file_contains(path, "Main loop started"); };
    run_result r = run_korvath(args, env, home.path, 120, interrupt ? std::function<bool()>(looping) : nullptr);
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
  // 44,100 bytes a second (stereo bytes at 22050 Hz) while the device is
  // open: the 2 s of the script and however long a busy machine takes to
  // start and stop, which the log's stamps tell.
  double open_seconds = logged_seconds(log, "Audio opened!\n", "Closing audio\n");
  ASSERT_GT(open_seconds, 1.9) << log;
  size_t bytes = read_file(home.file("out.raw")).size();
  EXPECT_GT(bytes, 60000u);
  EXPECT_LT((double)bytes, (open_seconds + 1.0) * 44100) << open_seconds << " s open";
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
  run_result r = run("", {"--track", "dozavurozu"}, "dummy", &log, true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(contains(log, "Audio opened!\n")) << log;
  EXPECT_TRUE(contains(log, "Closing audio\n")) << log;
  EXPECT_TRUE(contains(log, "Audio thread end\n")) << log;
}

}  // namespace
