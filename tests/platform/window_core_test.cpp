/*
 * Checks how a requested size picks a display mode, how the mode list is built and logged, and how
 * the window layer drives a video backend. A backend is a table of functions; the tests install
 * either a fake one, whose global state they steer and read, or the headless one. A frame is
 * bracketed by frame_begin, which may refuse, and frame_end, which swaps. window_set_mode only
 * queues a change, which runs during the next window_pump_events with the window marked busy.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/display_modes.h"
#include "platform/log.h"
#include "platform/video.h"
#include "support/test_env.h"

namespace {

TEST(display_modes, nearest_mode_rule) {
  // The zero entry ends the list; 800x700 and 700x800 each exceed 700x700 by 100 in one direction,
  // which sets up the tie case.
  const display_mode list[] = {{640, 480, 32}, {1024, 768, 32}, {1280, 1024, 32}, {800, 700, 32}, {700, 800, 32}, {0, 0, 0}};
  struct {
    int w, h;
    bool found;
    int out_w, out_h;
  } cases[] = {
      {800, 600, true, 800, 700},     // smallest excess among those large enough
      {3000, 2000, false, 0, 0},      // nothing that large: the desktop
      {0, 600, false, 0, 0},          // W or H 0: the desktop
      {800, 0, false, 0, 0},
      {700, 700, true, 800, 700},     // a tie: the first listed
      {640, 480, true, 640, 480},     // exact
      {1025, 768, true, 1280, 1024},
  };
  for (const auto &c : cases) {
    int w = 0, h = 0;
    // For 800x600 the modes both wide and tall enough are 1024x768, 1280x1024 and 800x700, and
    // 800x700 exceeds it least; when found is false, w and h are not checked.
    EXPECT_EQ(display_mode_nearest(list, c.w, c.h, &w, &h), c.found) << c.w << "x" << c.h;
    if (c.found) {
      EXPECT_EQ(w, c.out_w) << c.w << "x" << c.h;
      EXPECT_EQ(h, c.out_h) << c.w << "x" << c.h;
    }
  }
  const display_mode the_part[] = {{640, 480, 32}, {1024, 768, 32}, {1280, 1024, 32}, {0, 0, 0}};
  int w, h;
  ASSERT_TRUE(display_mode_nearest(the_part, 800, 600, &w, &h));
  // Without 800x700 the least excess for 800x600 is 1024x768; both sides are packed into one
  // number so that a single comparison checks them.
  EXPECT_EQ(w * 10000 + h, 1024 * 10000 + 768);
}

struct mode_list_fixture : ::testing::Test {
  temp_dir dir;
  std::string log_path;
  void SetUp() override {
    log_reset();
    display_modes_reset();
    log_path = dir.file("log.txt");
    // The logger is reset before the variable is set, so the test's first message opens this file.
    setenv("KOBA_LOGFILE", log_path.c_str(), 1);
  }
  void TearDown() override {
    log_reset();
    unsetenv("KOBA_LOGFILE");
    // Resetting the mode list lets the next test build it again, since a built list otherwise
    // stays as it is.
    display_modes_reset();
  }
};

TEST_F(mode_list_fixture, filters_depths_duplicates_and_empty_sizes) {
  system_mode desktop = {1024, 768, 4, 60};
  system_mode found[] = {
      {1024, 768, 32, 60}, {1024, 768, 32, 75},  // refresh rates only: one entry
      {0, 0, 0, 0},                              // what an offscreen display reports
      {0, 600, 24, 60},                          // would end the list early
      {800, 600, 16, 60}, {640, 480, 12, 60},
  };
  // Of the six found modes only 1024x768x32 (once, despite two refresh rates) and 800x600x16
  // remain; the list then ends with a zero width at index 2.
  display_modes_build(&desktop, found, 6);
  const display_mode *l = display_modes_list();
  EXPECT_EQ(l[0].width, 1024);
  EXPECT_EQ(l[0].depth, 32);
  EXPECT_EQ(l[1].width, 800);
  EXPECT_EQ(l[1].depth, 16);
  EXPECT_EQ(l[2].width, 0);
  // Built once: a second build changes nothing.
  display_modes_build(nullptr, nullptr, 0);
  EXPECT_EQ(display_modes_list()[0].width, 1024);
  std::string log = read_file(log_path);
  // Every candidate is logged, with (ignored) on those left out; the desktop mode is logged but
  // not added.
  EXPECT_NE(log.find("Registry mode is 1024x768x4@60hz (ignored)\n"), std::string::npos);
  EXPECT_NE(log.find("Found mode 1024x768x32@60hz\n"), std::string::npos);
  EXPECT_NE(log.find("Found mode 1024x768x32@75hz\n"), std::string::npos);
  EXPECT_NE(log.find("Found mode 0x0x0@0hz (ignored)\n"), std::string::npos);
  EXPECT_NE(log.find("Found mode 0x600x24@60hz (ignored)\n"), std::string::npos);
  EXPECT_NE(log.find("Found mode 640x480x12@60hz (ignored)\n"), std::string::npos);
}

TEST_F(mode_list_fixture, long_messages_are_logged_whole) {
  std::string big(7805, 'x');
  // A 7805-character argument must reach the file uncut.
  log_printf("GL_EXTENSIONS: %s\n", big.c_str());
  std::string log = read_file(log_path);
  EXPECT_NE(log.find("GL_EXTENSIONS: " + big + "\n"), std::string::npos);
}

// A backend the test steers: visibility and what a mode change observes.
struct fake_window {
  bool open = false, visible = true;
  int width = 640, height = 480, swaps = 0, mode_changes = 0;
  bool frame_during_change = true;
};
// Global because the backend callbacks are plain functions with no context argument; SetUp resets
// it for each test.
fake_window fake;

bool fake_open(const char *, int w, int h, int, bool) {
  fake.open = true;
  // A zero size opens at 1024x768, as a desktop size would.
  fake.width = w > 0 ? w : 1024;
  fake.height = h > 0 ? h : 768;
  return true;
}
void fake_close() { fake.open = false; }
bool fake_size(int *w, int *h) {
  // Returning false while hidden is how a minimised window looks to the window layer, and both
  // frames and size queries then fail.
  if (!fake.open || !fake.visible) return false;
  *w = fake.width;
  *h = fake.height;
  return true;
}
bool fake_swap() {
  fake.swaps++;
  return fake.open;
}
void fake_pump() {}
void fake_box(const char *, const char *) {}
void fake_set_mode(int w, int h, bool) {
  fake.mode_changes++;
  int rect[4];
  // The change runs with busy set: no frame may begin meanwhile.
  fake.frame_during_change = frame_begin(rect);
  // frame_end is called only after a frame that began, so a refused frame_begin leaves nothing to
  // close.
  if (fake.frame_during_change) frame_end();
  fake.width = w;
  fake.height = h;
}
// Reports no system modes and no desktop mode.
int fake_modes(system_mode *, bool *has, system_mode *, int) {
  *has = false;
  return 0;
}
// Positional, so the entries must follow the field order of video_backend; the eighth is left
// null.
const video_backend fake_backend = {"fake",   fake_open,   fake_close,    fake_size, fake_swap,
                                    fake_pump, fake_box, nullptr, fake_set_mode, fake_modes};

struct window_fixture : ::testing::Test {
  void SetUp() override {
    fake = fake_window();
    video_install(&fake_backend);
    // Every window test starts from an open 640x480 window.
    ASSERT_TRUE(window_open("Korvath", 640, 480, 32, false));
  }
  void TearDown() override {
    window_close();
    video_install(nullptr);
  }
};

TEST_F(window_fixture, frames_skip_while_minimised_and_the_mutex_is_released) {
  int rect[4];
  ASSERT_TRUE(frame_begin(rect));
  EXPECT_EQ(rect[0], 0);
  EXPECT_EQ(rect[2], 640);
  EXPECT_EQ(rect[3], 480);
  // One frame_end gives exactly one swap.
  EXPECT_TRUE(frame_end());
  EXPECT_EQ(fake.swaps, 1);
  // frame_end released the mutex: the size query (which locks it) answers.
  int w, h;
  EXPECT_TRUE(window_drawable_size(&w, &h));
  fake.visible = false;
  EXPECT_FALSE(frame_begin(rect));
  EXPECT_FALSE(window_drawable_size(&w, &h));
  fake.visible = true;
  ASSERT_TRUE(frame_begin(rect));
  EXPECT_TRUE(frame_end());
}

TEST_F(window_fixture, a_mode_change_waits_for_the_pump_and_runs_busy) {
  EXPECT_TRUE(window_set_mode(800, 600, false));
  // The request is only recorded: nothing changes until a pump, and a frame drawn in between still
  // has the old 640 width.
  EXPECT_EQ(fake.mode_changes, 0);
  int rect[4];
  ASSERT_TRUE(frame_begin(rect));
  EXPECT_EQ(rect[2], 640);
  frame_end();
  window_pump_events();
  EXPECT_EQ(fake.mode_changes, 1);
  // frame_begin was refused during the change, and busy is cleared again once the pump returns.
  EXPECT_FALSE(fake.frame_during_change);
  EXPECT_FALSE(window_busy());
  ASSERT_TRUE(frame_begin(rect));
  EXPECT_EQ(rect[2], 800);
  EXPECT_EQ(rect[3], 600);
  frame_end();
  window_set_busy(true);
  // Busy set by hand refuses frames in the same way.
  EXPECT_FALSE(frame_begin(rect));
  window_set_busy(false);
  window_pump_events();
  EXPECT_EQ(fake.mode_changes, 1);  // nothing queued twice
}

TEST(window_headless, has_a_size_but_no_gl) {
  video_install(&headless_video);
  ASSERT_TRUE(window_open("Korvath", 0, 0, 32, true));
  int rect[4];
  ASSERT_TRUE(frame_begin(rect));
  // A headless full-screen window at 0x0 still gets a 640-wide frame, but has no GL functions to
  // look up.
  EXPECT_EQ(rect[2], 640);
  EXPECT_TRUE(frame_end());
  EXPECT_EQ(gl_proc_address("glClear"), nullptr);
  window_close();
  video_install(nullptr);
}

}  // namespace
