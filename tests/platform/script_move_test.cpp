// Scripted cursor moves: parsed with the other lines, reported by
// script_cursor once due, and never ahead of earlier events or of the tick
// whose events reach their time.
#include <gtest/gtest.h>

#include "platform/devices.h"
#include "platform/input.h"
#include "platform/script.h"
#include "support/fake_clock.h"

namespace {

kv_time at(double s) { return time_from_seconds(s); }

TEST(script_move, moves_follow_the_events_before_them) {
  fake_clock clock(10.0);
  input_queue_clear();
  EXPECT_FALSE(script_load_text("1 move 400 180\n0.5 char 9\n1.5 move 7\n2 move -1 3\n", at(10.0)))
      << "the two bad moves are reported";
  int32_t x = -5, y = -5;
  EXPECT_FALSE(script_cursor(&x, &y));
  script_event_cutoff(nullptr);
  script_pump(at(11.2));
  EXPECT_FALSE(script_cursor(&x, &y)) << "the Tab before it is still queued";
  input_event e;
  ASSERT_TRUE(input_next_event_any(&e));
  EXPECT_EQ(e.code, 9);
  // Taking events up to 10.9: the move (due at 11.0) waits for a later tick.
  kv_time cutoff = at(10.9);
  script_event_cutoff(&cutoff);
  script_pump(at(11.2));
  EXPECT_FALSE(script_cursor(&x, &y));
  cutoff = at(11.0);
  script_event_cutoff(&cutoff);
  script_pump(at(11.2));
  ASSERT_TRUE(script_cursor(&x, &y));
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 180);
  script_stop();
  EXPECT_FALSE(script_cursor(&x, &y));
  script_event_cutoff(nullptr);
}

// Axis lines set the script pad's axes when due; bad ones are reported.
TEST(script_move, axis_lines_move_the_script_pad) {
  fake_clock clock(10.0);
  input_queue_clear();
  EXPECT_FALSE(script_load_text("1 axis 0 -0.5\n2 axis 3 1\n1 axis 8 0\n1 axis 0 1.5\n1 axis 2\n", at(10.0)))
      << "the three bad axis lines are reported";
  script_event_cutoff(nullptr);
  script_pump(at(11.5));
  const input_device *pad = device_find(SCRIPT_PAD_NAME);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->axes[0], -16383);
  EXPECT_EQ(pad->axes[3], 0) << "not due yet";
  script_pump(at(12.0));
  EXPECT_EQ(pad->axes[3], 32767);
  script_stop();
}

}  // namespace
