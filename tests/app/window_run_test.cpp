// The program in a real (offscreen) window: the window's log lines, the saved
// window size and the recorded video frames.
#include <gtest/gtest.h>

#include <string>

#include "support/test_env.h"

namespace {

TEST(window_run, windowed_run_records_the_fog_coloured_plan) {
  temp_dir home, root;
  make_game_root(root.path, {});
  write_file(home.file("Korvath/config"), "video_mode=Windowed\n");
  write_file(home.file("quit.txt"), "0.5 quit\n");
  std::string log = home.file("run.log");
  run_result r = run_korvath({"--record-video", "--track", "dozavurozu"},
                             {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log, "SDL_VIDEODRIVER=offscreen",
                              "KOBA_OPTIONS=[script:" + home.file("quit.txt") + "]"},
                             home.path);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string header = "P6\n640 480\n255\n";
  ASSERT_EQ(r.out.compare(0, header.size(), header), 0);
  ASSERT_GE(r.out.size(), header.size() + 640 * 480 * 3);
  // Corners are far from every bike marker: the track's fog colour.
  for (int p : {0, 639, 479 * 640, 480 * 640 - 1}) {
    const unsigned char *px = (const unsigned char *)r.out.data() + header.size() + p * 3;
    EXPECT_NEAR(px[0], 184, 2) << p;
    EXPECT_NEAR(px[1], 194, 2) << p;
    EXPECT_NEAR(px[2], 209, 2) << p;
  }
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
  EXPECT_NE(config.find("xres=640\nyres=480\n"), std::string::npos);
  EXPECT_NE(config.find("video_mode=Windowed\n"), std::string::npos);
}

}  // namespace
