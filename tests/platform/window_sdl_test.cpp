/*
 * Runs the SDL video backend through the same window calls, with the log written to a temporary
 * file named by KOBA_LOGFILE so its lines can be checked. Each test opens a window, frame_size
 * reads the drawable size through one frame_begin and frame_end pair, and TearDown closes the
 * window and uninstalls the backend before it resets the log.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/sdl/video_sdl.h"
#include "platform/video.h"
#include "support/test_env.h"

namespace {

// The SDL backend on the offscreen driver, with its own log.
struct sdl_window_fixture : ::testing::Test {
  temp_dir dir;
  std::string log_path;
  void SetUp() override {
    log_reset();
    log_path = dir.file("log.txt");
    setenv("KOBA_LOGFILE", log_path.c_str(), 1);
    video_install(&sdl_video);
    input_queue_clear();
  }
  void TearDown() override {
    window_close();
    video_install(nullptr);
    input_queue_clear();
    log_reset();
    unsetenv("KOBA_LOGFILE");
  }
  std::string log() { return read_file(log_path); }
  void frame_size(int *w, int *h) {
    int rect[4] = {};
    ASSERT_TRUE(frame_begin(rect));
    frame_end();
    *w = rect[2];
    *h = rect[3];
  }
};

TEST_F(sdl_window_fixture, opens_and_closes_in_order) {
  ASSERT_TRUE(window_open("Korvath", 640, 480, 32, false));
  ASSERT_NE(sdl_window(), nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl_window()), "Korvath");
  int w, h;
  frame_size(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_NE(gl_proc_address("glCreateShaderObjectARB"), nullptr);
  window_close();
  // GL lookups succeed only while the window and its context exist.
  EXPECT_EQ(gl_proc_address("glCreateShaderObjectARB"), nullptr);
  // "Options:" comes only with the first window of the process (see window_run).
  const char *order[] = {"Creating window\n",     "Choosing pixel format\n",
                         "Setting pixel format 0\n", "Creating OpenGL context\n", "Deleting OpenGL context\n",
                         "Closing input devices\n",  "Destroying window\n",  "Window shutdown complete\n"};
  std::string text = log();
  size_t at = 0;
  for (const char *line : order) {
    // Each search starts where the previous line was found, so the lines must appear in this
    // order; the leading ] ties each match to the end of a timestamp prefix.
    size_t found = text.find(std::string("] ") + line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
}

TEST_F(sdl_window_fixture, full_screen_at_zero_takes_the_desktop) {
  ASSERT_TRUE(window_open("Korvath", 0, 0, 32, true));
  int w, h;
  frame_size(&w, &h);
  // A 0x0 full-screen request is expected to come out at the desktop size of 1024x768.
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
}

TEST_F(sdl_window_fixture, a_windowed_mode_change_resizes_and_logs) {
  ASSERT_TRUE(window_open("Korvath", 640, 480, 32, false));
  window_set_mode(800, 600, false);
  // After these two pumps the new size must be in effect and logged as a WM_SIZE line.
  window_pump_events();
  window_pump_events();
  int w, h;
  frame_size(&w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_NE(log().find("] WM_SIZE message 800x600\n"), std::string::npos);
}

TEST_F(sdl_window_fixture, the_close_box_queues_the_close_event) {
  ASSERT_TRUE(window_open("Korvath", 320, 240, 32, false));
  SDL_Event e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(sdl_window());
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  SDL_Event quit = {};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);  // ignored
  window_pump_events();
  input_event got;
  ASSERT_TRUE(input_next_event_any(&got));
  // Only the close box reaches the queue, as a pressed CLOSE_CODE event, and the window itself
  // stays open.
  EXPECT_EQ(got.code, CLOSE_CODE);
  EXPECT_EQ(got.pressed, 1);
  EXPECT_TRUE(window_is_open());
}

}  // namespace
