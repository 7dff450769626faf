// Scripts that move the window cursor and press its buttons.
#include <gtest/gtest.h>

#include "platform/devices.h"
#include "platform/input.h"
#include "platform/script.h"
#include "support/fake_clock.h"

namespace {

kv_time at(double s) { return time_from_seconds(s); }

TEST(script, moves_the_cursor_and_clicks_its_left_button) {
  fake_clock clock(50.0);
  input_queue_clear();
  devices_close_all();
  // Bad positions are reported; the good lines stand.
  EXPECT_FALSE(script_load_text("0.1 move 12 34\n0.2 tap cursor-left\n0.3 move 5\n0.3 move 1 2 3\n"
                                "0.3 move x y\n0.5 move -3 700\n",
                                at(50.0)));
  devices_open_window_input(nullptr);
  axis_handle *x = axis_open("cursor-x"), *y = axis_open("cursor-y");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  // At 50.15 only the move due at 50.1 has run, giving x 12 and y 34; the tap due at 50.2 is still
  // waiting.
  script_pump(at(50.15));
  EXPECT_EQ(axis_read(x), 12);
  EXPECT_EQ(axis_read(y), 34);
  // One tap line yields a press followed by a release of the left button, both delivered by this
  // single pump.
  script_pump(at(50.3));
  input_event e;
  ASSERT_TRUE(input_next_event_any(&e));
  EXPECT_EQ(e.code, MOUSE_LEFT_CODE);
  EXPECT_EQ(e.pressed, 1);
  ASSERT_TRUE(input_next_event_any(&e));
  EXPECT_EQ(e.code, MOUSE_LEFT_CODE);
  EXPECT_EQ(e.pressed, 0);
  // Only the last move takes effect after the tap: a negative x and a large y are accepted, while
  // the lines with one, three or non-numeric coordinates were refused at load.
  script_pump(at(50.6));
  EXPECT_EQ(axis_read(x), -3);
  EXPECT_EQ(axis_read(y), 700);
  axis_close(x);
  axis_close(y);
  script_stop();
  devices_close_all();
}

}  // namespace
