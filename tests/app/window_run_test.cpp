// The program in a real (offscreen) window: the window's log lines, the saved
// window size and the recorded video frames of the three cameras.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace {

// One recorded frame of the video stream.
struct video_frame {
  const unsigned char *rgb;  // rows from the top
  int width, height;
  const unsigned char *at(int x, int y) const { return rgb + ((size_t)y * width + x) * 3; }
};

std::vector<video_frame> split_frames(const std::string &out) {
  std::vector<video_frame> frames;
  size_t at = 0;
  while (at < out.size()) {
    int w = 0, h = 0, n = 0;
    if (sscanf(out.c_str() + at, "P6\n%d %d\n255\n%n", &w, &h, &n) != 2 || n == 0) break;
    size_t size = (size_t)w * h * 3;
    if (at + n + size > out.size()) break;
    frames.push_back({(const unsigned char *)out.data() + at + n, w, h});
    at += n + size;
  }
  return frames;
}

double mean_difference(const video_frame &a, const video_frame &b) {
  double sum = 0;
  size_t n = (size_t)a.width * a.height * 3;
  for (size_t i = 0; i < n; i++) sum += std::abs((int)a.rgb[i] - (int)b.rgb[i]);
  return sum / n;
}

// Ride view, then the view key twice (orbit, trackside), at 10 frames a second.
TEST(window_run, windowed_run_records_the_world_from_three_cameras) {
  temp_dir home, root;
  make_game_root(root.path, {});
  write_file(home.file("Korvath/config"), "video_mode=Windowed\nxres=1280\nyres=720\n");
  write_file(home.file("script.txt"), "2.5 char 9\n5 char 9\n7.5 quit\n");
  std::string log = home.file("run.log");
  run_result r = run_korvath({"--record-video", "--track", "dozavurozu", "--lock-fps", "10"},
                             {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log, "SDL_VIDEODRIVER=offscreen",
                              "KOBA_OPTIONS=[script:" + home.file("script.txt") + "]"},
                             home.path);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<video_frame> frames = split_frames(r.out);
  ASSERT_GE(frames.size(), 6u);
  for (const video_frame &f : frames) {
    ASSERT_EQ(f.width, 1280);
    ASSERT_EQ(f.height, 720);
    // The sky is the clear: no pixel keeps the start-up clear colour.
    int kept = 0;
    for (int y = 0; y < f.height; y += 4)
      for (int x = 0; x < f.width; x += 4) {
        const unsigned char *p = f.at(x, y);
        kept += p[0] == 50 && p[1] == 153 && p[2] == 204;
      }
    EXPECT_EQ(kept, 0) << "frame " << (&f - frames.data()) << " of " << frames.size();
  }
  // The trackside camera looks level: sky above (blue strongest), not below.
  const video_frame &last = frames.back();
  auto blue_excess = [&](int y0, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; y++)
      for (int x = 0; x < last.width; x += 8) sum += (int)last.at(x, y)[2] - (int)last.at(x, y)[0];
    return sum / ((y1 - y0) * (last.width / 8));
  };
  EXPECT_GT(blue_excess(0, 40), 40) << frames.size() << " frames";
  EXPECT_LT(blue_excess(680, 720), 20);
  // Ride (first frame) and trackside (last) differ, and some frame between
  // (the orbit) differs from both; the script runs on real time, so which
  // frame that is depends on the machine's load.
  const video_frame &ride = frames.front();
  EXPECT_GT(mean_difference(ride, last), 4) << frames.size() << " frames";
  double orbit = 0;
  for (const video_frame &f : frames) orbit = std::max(orbit, std::min(mean_difference(f, ride), mean_difference(f, last)));
  EXPECT_GT(orbit, 4) << frames.size() << " frames";
  std::string text = read_file(log);
  const char *order[] = {"Options:", "Creating window", "Choosing pixel format", "Setting pixel format 0",
                         "Creating OpenGL context", "8 texture units", "GL_VENDOR: ", "GL_RENDERER: ",
                         "GL_VERSION: ", "GL_EXTENSIONS: ", "Deleting OpenGL context", "Closing input devices",
                         "Destroying window", "Window shutdown complete"};
  size_t at = 0;
  for (const char *line : order) {
    size_t found = text.find(std::string("] ") + line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
  std::string config = read_file(home.file("Korvath/config"));
  EXPECT_NE(config.find("xres=1280\nyres=720\n"), std::string::npos);
  EXPECT_NE(config.find("video_mode=Windowed\n"), std::string::npos);
}

}  // namespace
