// The order of the key consumers: which one takes an event in each state, and
// that every press queued within one frame reaches them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/chat.h"
#include "app/key_routing.h"
#include "app/main_loop.h"
#include "app/menu.h"
#include "base/run_options.h"
#include "config/controls.h"
#include "config/settings.h"
#include "platform/input.h"
#include "platform/keys.h"
#include "platform/video.h"
#include "support/fake_clock.h"

namespace {

// SetUp resolves the controls after the settings and the action table are back to defaults, so
// binding key codes are the default ones. Chat and quit are reset too, so no state leaks between
// tests.
struct routing : ::testing::Test {
  fake_clock clock{100.0};
  void SetUp() override {
    settings_defaults();
    run_options_defaults(&run_opts);
    action_table_reset();
    controls_resolve();
    main_loop_defaults();
    input_queue_clear();
    chat_reset();
    quit_reset();
  }
  void TearDown() override {
    // calibration_start(nullptr) ends any calibration that a test left running.
    calibration_start(nullptr);
    input_queue_clear();
    quit_reset();
  }
};

enum opened { NOTHING, MAIN_MENU, CHAT_LINE, CALIBRATING };

// One row gives the state before the event, the key and whether it is pressed (1) or released (0),
// the consumer expected to take it, and the menu state expected after it.
struct routing_case {
  const char *what;
  opened open;
  int view_mode;
  // The key comes from a function because CASES is built before SetUp sets the bindings that
  // fixed_keys and binding_key_code read.
  int32_t (*code)();
  int32_t pressed;
  const char *taker;  // nullptr: nobody takes it
  int menu_after;
};

int32_t esc() { return fixed_keys.esc; }
int32_t pause_key() { return binding_key_code(BIND_PAUSE); }
int32_t chat_key_code() { return binding_key_code(BIND_CONSOLE); }
int32_t view_key() { return VIEW_KEY_CODE; }
int32_t letter_a() { return 'a'; }
int32_t next_bike() { return binding_key_code(BIND_NEXT); }

const routing_case CASES[] = {
    {"the open chat line takes a character", CHAT_LINE, VIEW_RIDE, letter_a, 1, "console and chat", MENU_CHAT},
    {"the open chat line takes the pause key", CHAT_LINE, VIEW_RIDE, pause_key, 1, "console and chat", MENU_CHAT},
    {"esc closes the chat line through the menu", CHAT_LINE, VIEW_RIDE, esc, 1, "menu", -1},
    {"the chat key opens the line", NOTHING, VIEW_RIDE, chat_key_code, 1, "console and chat", MENU_CHAT},
    {"esc opens the menu before riding sees it", NOTHING, VIEW_RIDE, esc, 1, "menu", MENU_MAIN},
    {"esc closes the menu", MAIN_MENU, VIEW_RIDE, esc, 1, "menu", -1},
    {"an open menu takes the pause key", MAIN_MENU, VIEW_RIDE, pause_key, 1, "menu", MENU_MAIN},
    {"an open menu takes releases too", MAIN_MENU, VIEW_RIDE, pause_key, 0, "menu", MENU_MAIN},
    {"the view key goes to the camera", NOTHING, VIEW_RIDE, view_key, 1, "camera", -1},
    {"next bike goes to the camera", NOTHING, VIEW_TRACKSIDE, next_bike, 1, "camera", -1},
    {"with nothing open the pause key reaches riding", NOTHING, VIEW_RIDE, pause_key, 1, "riding", -1},
    {"a release reaches nobody", NOTHING, VIEW_RIDE, pause_key, 0, nullptr, -1},
    {"in the empty view nobody takes the pause key", NOTHING, VIEW_EMPTY, pause_key, 1, nullptr, -1},
    {"a calibration takes esc before the menu", CALIBRATING, VIEW_RIDE, esc, 1, "calibration", MENU_CONTROLS},
    {"a calibration takes the chat key", CALIBRATING, VIEW_RIDE, chat_key_code, 1, "calibration", MENU_CONTROLS},
};

TEST_F(routing, each_event_goes_to_the_first_consumer_that_takes_it) {
  for (const routing_case &c : CASES) {
    SCOPED_TRACE(c.what);
    // Each row starts from a fresh loop and chat, so a menu or view left by the previous row can't
    // decide this one.
    main_loop_defaults();
    chat_reset();
    loop.view_mode = c.view_mode;
    loop.menu_state = c.open == MAIN_MENU ? MENU_MAIN : c.open == CHAT_LINE ? MENU_CHAT : -1;
    if (c.open == CALIBRATING) {
      // A calibration runs under the controls menu, which it leaves open after taking a key.
      loop.menu_state = MENU_CONTROLS;
      ASSERT_TRUE(calibration_start(&settings.bindings[BIND_THROTTLE]));
    }
    const key_consumer *taker = route_event(c.code(), c.pressed);
    // gtest's EXPECT_STREQ treats two null pointers as equal, which covers the rows where nobody
    // takes the event.
    EXPECT_STREQ(taker ? taker->name : nullptr, c.taker);
    EXPECT_EQ(loop.menu_state, c.menu_after);
    // Only the riding consumer pauses: nothing above it lets the key through.
    EXPECT_EQ(loop.paused, c.taker && std::string(c.taker) == "riding");
    calibration_start(nullptr);
  }
}

TEST_F(routing, a_key_released_under_a_menu_is_not_left_held) {
  const int32_t x = key_code("x");
  // The press goes to riding and holds throttle; the menu then takes the release.
  route_event(x, 1);
  loop.menu_state = MENU_MAIN;
  EXPECT_STREQ(route_event(x, 0)->name, "menu");
  float values[ACTION_COUNT] = {};
  // The throttle must read zero after that release, or it would stay held after the menu closes.
  action_table_sum(values);
  EXPECT_EQ(values[ACTION_THROTTLE], 0.0f);
}

// Presses are queued with their times, not sampled once a frame: three
// presses inside one frame move the highlight three times.
TEST_F(routing, every_press_queued_within_a_frame_is_delivered) {
  main_loop_begin(false);
  loop.menu_state = MENU_MAIN;
  loop.selected_item = 0;
  const int32_t down = fixed_keys.down;
  const double start = clock.now();
  for (int i = 0; i < 3; i++) {
    // The presses fall at +0.001, +0.003 and +0.005 s and the releases at +0.002, +0.004 and
    // +0.006 s, all inside one 1/60 s frame.
    input_queue_add(down, 1, time_from_seconds(start + 0.001 + 0.002 * i));
    input_queue_add(down, 0, time_from_seconds(start + 0.002 + 0.002 * i));
  }
  clock.advance(1.0 / 60);
  main_loop_pass();
  // An empty queue shows that the single pass consumed all six events. The three down presses move
  // the highlight from 0 to 3.
  EXPECT_EQ(input_queue_count(), 0);
  EXPECT_EQ(loop.selected_item, 3);
}

}  // namespace
