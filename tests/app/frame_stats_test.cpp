// The frame statistics file: the summary's median and 95th percentile over
// frame times, and the file's heading, one line a pass with the pass's ticks
// and drawing counts, and the summary at the end.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/frame_stats.h"
#include "config/settings.h"
#include "data/data.h"
#include "platform/memory.h"
#include "platform/sdl/video_sdl.h"
#include "platform/video.h"
#include "render/frame.h"
#include "render/render_stats.h"
#include "support/test_env.h"

namespace {

TEST(frame_summary, median_and_95th_percentile_by_nearest_rank) {
  struct {
    std::vector<double> times;
    double median, p95, longest;
  } rows[] = {
      {{0.010}, 0.010, 0.010, 0.010},
      {{0.030, 0.010}, 0.020, 0.030, 0.030},  // even count: the middle two's mean
      {{0.005, 0.020, 0.010}, 0.010, 0.020, 0.020},
      // 20 frames: the 19th smallest is the 95th percentile, the one slow frame isn't.
      {{0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01,
        0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.02, 0.50},
       0.01, 0.02, 0.50},
  };
  for (auto &r : rows) {
    frame_summary s = frame_summary_of(r.times.data(), (int64_t)r.times.size());
    EXPECT_EQ(s.frames, (int64_t)r.times.size());
    EXPECT_DOUBLE_EQ(s.median, r.median);
    EXPECT_DOUBLE_EQ(s.p95, r.p95);
    EXPECT_DOUBLE_EQ(s.longest, r.longest);
    EXPECT_NEAR(s.fps, (double)s.frames / s.seconds, 1e-9);
  }
  EXPECT_EQ(frame_summary_of(nullptr, 0).frames, 0);
}

TEST(frame_stats, a_line_a_pass_then_the_summary) {
  temp_dir dir;
  const std::string path = dir.file("frames.txt");
  ASSERT_TRUE(frame_stats_open(path.c_str()));
  EXPECT_TRUE(frame_stats_active());
  render_stats_reset();
  render_stats.bikes = 7, render_stats.triangles = 100, render_stats.ground_triangles = 50;
  render_stats.draw_calls = 9, render_stats.texture_binds = 4;
  frame_stats_pass(2, false);
  frame_stats_pass(3, true);
  frame_stats_close();
  EXPECT_FALSE(frame_stats_active());
  frame_stats_pass(1, true);  // closed: nothing more is written

  std::istringstream in(read_file(path));
  std::string heading, summary, line;
  std::vector<std::string> lines;
  ASSERT_TRUE(std::getline(in, heading));
  EXPECT_EQ(heading.rfind("# frame wall_ms cpu_ms main_ms ticks bikes triangles draw_calls texture_binds", 0), 0u);
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  for (int i = 0; i < 2; i++) {
    long long frame, triangles;
    double wall, cpu, main, rss, heap, heap_free;
    int ticks, bikes, calls, binds;
    ASSERT_EQ(sscanf(lines[i].c_str(), "%lld %lf %lf %lf %d %d %lld %d %d %lf %lf %lf", &frame, &wall, &cpu, &main,
                     &ticks, &bikes, &triangles, &calls, &binds, &rss, &heap, &heap_free),
              12)
        << lines[i];
    EXPECT_EQ(frame, i + 1);
    EXPECT_GE(wall, 0);
    EXPECT_GE(cpu, 0);
    EXPECT_GE(main, 0);
    EXPECT_LE(main, cpu + 0.1);   // one thread's share of the process's
    EXPECT_EQ(ticks, 2 + i);
    EXPECT_EQ(bikes, 7);
    EXPECT_EQ(triangles, 150);
    EXPECT_EQ(calls, 9);
    EXPECT_EQ(binds, 4);
    EXPECT_GT(rss, 0);
    int64_t known_heap, known_free;
    if (heap_figures(&known_heap, &known_free))
      EXPECT_GT(heap, 0);  // this test's own vectors at least
    else
      EXPECT_EQ(heap, 0);  // another allocator in the C library's place
    EXPECT_GE(heap_free, 0);
  }
  EXPECT_EQ(lines[2].rfind("# frames 2, ", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find("95th percentile"), std::string::npos);
  EXPECT_NE(lines[2].find("peak memory"), std::string::npos);
  // The second pass was the first after the gate drop: memory from there on.
  EXPECT_NE(lines[2].find("gate drop at frame 2, "), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("resident at the gate drop "), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("main thread median "), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("longest on the main thread after it "), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("at the end "), std::string::npos) << lines[2];
}

// With the renderer up, one pass in 30 draws the baseline frame first; the
// summary gives the racing passes' median CPU as a ratio to it.
TEST(frame_stats, the_summary_compares_racing_frames_with_the_baseline_frame) {
  temp_dir dir;
  scoped_env xdg("XDG_DATA_HOME", dir.path.c_str());
  scoped_env kv("KV_HOME", dir.file("game").c_str());
  data_reset();
  settings_defaults();
  video_install(&sdl_video);
  ASSERT_TRUE(window_open("Korvath", 64, 48, 32, false));
  ASSERT_TRUE(render_startup(false));
  const std::string path = dir.file("frames.txt");
  ASSERT_TRUE(frame_stats_open(path.c_str()));
  for (int i = 0; i < 61; i++) {
    frame_stats_baseline(64, 48);
    frame_stats_pass(2, i > 0);
  }
  frame_stats_close();
  render_shutdown();
  window_close();
  video_install(nullptr);

  const std::string text = read_file(path);
  const size_t at = text.find("racing frames' median CPU ");
  ASSERT_NE(at, std::string::npos) << text;
  double racing = -1, base = -1, ratio = -1;
  long long drawn = 0;
  ASSERT_EQ(sscanf(text.c_str() + at, "racing frames' median CPU %lf ms, the baseline frame's %lf ms (median of %lld), "
                                      "%lf x baseline", &racing, &base, &drawn, &ratio),
            4)
      << text.substr(at);
  EXPECT_EQ(drawn, 3);  // passes 1, 31 and 61
  EXPECT_GT(base, 0);
  EXPECT_GE(racing, 0);
  EXPECT_NEAR(ratio, racing / base, 0.01 + 0.01 * ratio);
}

TEST(frame_stats, a_file_that_cant_be_written_is_refused) {
  temp_dir dir;
  EXPECT_FALSE(frame_stats_open(dir.file("no/such/folder/frames.txt").c_str()));
  EXPECT_FALSE(frame_stats_active());
}

}  // namespace
