/*
 * Tests the SDL input back end through an offscreen window. The fixture installs the SDL video
 * driver and opens the window. Tests then push SDL events, call window_pump_events, and either
 * drain the input queue, where codes turns a release into a negative code, or read axes opened by
 * name. Key codes are KEY_CODE_BASE plus a set-1 scan code, and KEY_CODE_BASE is 4096, as Keypad
 * Enter's 4096 + 284 shows. Virtual joysticks test device naming, limits and unplugging.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/input.h"
#include "platform/keys.h"
#include "platform/log.h"
#include "platform/sdl/input_sdl.h"
#include "platform/sdl/video_sdl.h"
#include "platform/video.h"
#include "support/test_env.h"

namespace {

// An offscreen SDL window whose pump turns pushed events into queue events.
struct sdl_input_fixture : ::testing::Test {
  temp_dir dir;
  std::string log_path;
  void SetUp() override {
    // Offscreen windows never have the focus; pads must be read anyway.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    log_reset();
    log_path = dir.file("log.txt");
    // The log file is set before the window opens, so messages logged while opening and pumping,
    // such as pad names, land where log() reads them.
    setenv("KOBA_LOGFILE", log_path.c_str(), 1);
    input_queue_clear();
    video_install(&sdl_video);
    ASSERT_TRUE(window_open("Korvath", 320, 240, 32, false));
    // The pump and clear drop the events the window produced on opening, so each test sees only
    // its own events.
    window_pump_events();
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
  // Key events carry the window's ID and a repeat flag; text events carry neither.
  static void push_key(SDL_Scancode s, bool down, int repeat = 0) {
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = s;
    e.key.repeat = (Uint8)repeat;
    e.key.windowID = SDL_GetWindowID(sdl_window());
    SDL_PushEvent(&e);
  }
  static void push_text(const char *text) {
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
  }
  static std::vector<input_event> drain() {
    window_pump_events();
    std::vector<input_event> out;
    input_event e;
    while (input_next_event_any(&e)) out.push_back(e);
    return out;
  }
  static std::vector<int> codes(const std::vector<input_event> &events) {
    std::vector<int> c;
    for (const auto &e : events) c.push_back(e.code * (e.pressed ? 1 : -1));
    return c;
  }
};

TEST_F(sdl_input_fixture, keys_and_characters) {
  struct {
    const char *what;
    void (*push)();
    std::vector<int> expect;  // codes, negative for a release
  } cases[] = {
      {"x with repeats", [] {
         // The X key gives 4096 + 45 = 4141. In the expectation, the three repeat presses with
         // their texts appear as a single further press and character.
         push_key(SDL_SCANCODE_X, true);
         push_text("x");
         for (int i = 0; i < 3; i++) {
           push_key(SDL_SCANCODE_X, true, 1);
           push_text("x");
         }
         push_key(SDL_SCANCODE_X, false);
       },
       {4141, 'x', 4141, 'x', -4141}},
      {"tab", [] { push_key(SDL_SCANCODE_TAB, true); }, {4111, 9}},
      {"delete", [] { push_key(SDL_SCANCODE_DELETE, true); }, {4435, 127}},
      {"keypad enter", [] { push_key(SDL_SCANCODE_KP_ENTER, true); }, {4096 + 284, 13}},
      {"text", [] { push_text("\xc3\xa9\xe2\x82\xac" "a"); }, {233, 97}},
      {"unmapped", [] { push_key(SDL_SCANCODE_F13, true); }, {}},
  };
  for (const auto &c : cases) {
    c.push();
    std::vector<input_event> got = drain();
    EXPECT_EQ(codes(got), c.expect) << c.what;
    // Every event from one drain must carry the first event's time stamp.
    for (const auto &e : got) EXPECT_FALSE(time_before(e.time, got[0].time) || time_before(got[0].time, e.time));
  }
}

TEST(sdl_stamps, unwrap_to_the_nearest_time_and_never_into_the_future) {
  // adjustment persists between calls, so a correction made for one stamp moves later stamps too.
  int32_t adjustment = 0;
  // 2^32 ms + 10 ms from the clock's start: the server's 5 means 5 ms ago.
  int64_t now_ms = 4294967296LL + 10;
  kv_time now = {(int32_t)(now_ms / 1000), (int32_t)(now_ms % 1000) * 1000};
  kv_time t = sdl_unwrap_stamp(5, now, &adjustment);
  EXPECT_EQ((int64_t)t.sec * 1000 + t.usec / 1000, now_ms - 5);
  // Just before the wrap seen from just after it: still a few ms ago.
  t = sdl_unwrap_stamp(0xfffffffeu, now, &adjustment);
  // (2^32 + 10) - (2^32 - 2) = 12 ms ago, rather than a stamp about 49 days away.
  EXPECT_EQ((int64_t)t.sec * 1000 + t.usec / 1000, now_ms - 12);
  EXPECT_EQ(adjustment, 0);
  // 50 ms in the future: the present, and later stamps are moved back too.
  t = sdl_unwrap_stamp(10 + 50, now, &adjustment);
  EXPECT_EQ(t.sec, now.sec);
  EXPECT_EQ(t.usec, now.usec);
  EXPECT_EQ(adjustment, 50);
  t = sdl_unwrap_stamp(0, now, &adjustment);
  // With the 50 ms correction kept, stamp 0 is read as 10 + 50 ms before now.
  EXPECT_EQ((int64_t)t.sec * 1000 + t.usec / 1000, now_ms - 10 - 50);
}

#ifdef SDL_VIDEO_DRIVER_X11
// A KeyPress timed 300 ms ago stamps the X press and its character. After the MotionNotify event,
// the Y press (4096 + 21) is stamped at or after now. The two system events add nothing to the
// queue, which leaves three events.
TEST_F(sdl_input_fixture, an_x_event_time_stamps_the_events_up_to_the_next_one) {
  kv_time now = input_time();
  int64_t now_ms = (int64_t)now.sec * 1000 + now.usec / 1000;
  SDL_SysWMmsg press = {}, motion = {};
  press.subsystem = SDL_SYSWM_X11;
  press.msg.x11.event.type = KeyPress;
  press.msg.x11.event.xkey.time = (Time)(uint32_t)(now_ms - 300);
  motion.subsystem = SDL_SYSWM_X11;
  motion.msg.x11.event.type = MotionNotify;
  SDL_Event e = {};
  e.type = SDL_SYSWMEVENT;
  e.syswm.msg = &press;
  SDL_PushEvent(&e);
  push_key(SDL_SCANCODE_X, true);
  push_text("x");
  e.syswm.msg = &motion;
  SDL_PushEvent(&e);
  push_key(SDL_SCANCODE_Y, true);
  std::vector<input_event> got = drain();
  ASSERT_EQ(got.size(), 3u);
  auto ms = [](kv_time t) { return (int64_t)t.sec * 1000 + t.usec / 1000; };
  EXPECT_EQ(got[0].code, 4141);
  EXPECT_EQ(ms(got[0].time), now_ms - 300);
  EXPECT_EQ(ms(got[1].time), now_ms - 300);
  EXPECT_EQ(got[2].code, 4096 + 21);
  EXPECT_GE(ms(got[2].time), now_ms);
}
#endif

TEST_F(sdl_input_fixture, scan_codes_that_are_easy_to_get_wrong) {
  struct {
    SDL_Scancode s;
    int set1;
  } cases[] = {{SDL_SCANCODE_PAUSE, 69},          {SDL_SCANCODE_NUMLOCKCLEAR, 325}, {SDL_SCANCODE_KP_ENTER, 284},
               {SDL_SCANCODE_RCTRL, 285},          {SDL_SCANCODE_RALT, 312},         {SDL_SCANCODE_NONUSBACKSLASH, 86},
               {SDL_SCANCODE_NONUSHASH, 43},       {SDL_SCANCODE_X, 45},             {SDL_SCANCODE_F13, -1}};
  // -1 marks a scan code with no set-1 value.
  for (const auto &c : cases) EXPECT_EQ(sdl_scancode_to_set1(c.s), c.set1) << c.s;
}

TEST_F(sdl_input_fixture, every_fallback_key_name_resolves) {
  const char *names[] = {"Esc", "0", "9", "A", "Z", "-", "=", "Backspace", "Tab", "[", "]", "Enter", "Left Ctrl",
                         ";", "'", "`", "Left Shift", "\\", ",", ".", "/", "Right Shift", "Keypad *", "Space", " ",
                         "Caps Lock", "F1", "F10", "Pause", "Keypad 7", "Keypad -", "Keypad +", "Keypad .", "F11",
                         "F12", "Keypad Enter", "Right Ctrl", "Keypad /", "Num Lock", "Home", "Up", "Page Up", "Left",
                         "Right", "End", "Down", "Page Down", "Insert", "Delete", "up", "page down", "right ctrl"};
  // Lowercase forms such as "up" and "right ctrl" resolve as well, and so does a single space.
  for (const char *n : names) EXPECT_GE(key_code(n), KEY_CODE_BASE) << n;
  EXPECT_EQ(key_code("Keypad Enter"), KEY_CODE_BASE + 284);
  // 339 matches the Delete key's queued code, 4435 - 4096.
  EXPECT_EQ(key_code("Delete"), KEY_CODE_BASE + 339);
  EXPECT_STREQ(key_name(KEY_CODE_BASE + 45), "X");
  // The default bindings' key names, as the configuration writes them.
  const char *defaults[] = {"x", "c", "v", "left", "right", "z", "up", "down", "right ctrl", "b",
                            "n", "m", "pause", ".", "\\", "/", "[", "]", "t", "s"};
  for (const char *n : defaults) EXPECT_GE(key_code(n), KEY_CODE_BASE) << n;
}

TEST_F(sdl_input_fixture, mouse_buttons_motion_and_wheel) {
  SDL_Event e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.state = SDL_PRESSED;
  SDL_PushEvent(&e);
  int32_t right = key_code("Mouse.key[1]");
  ASSERT_GT(right, 0);
  std::vector<int> got = codes(drain());
  // One right-button press queues two events: 8194 and the code of Mouse.key[1], which mouse-right
  // also names.
  EXPECT_EQ(got, (std::vector<int>{8194, right}));
  EXPECT_EQ(key_code("mouse-right"), right);

  axis_handle *x = axis_open("mouse-x");
  axis_handle *wheel = axis_open("Mouse.axis[2]");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(wheel, nullptr);
  SDL_Event m = {};
  m.type = SDL_MOUSEMOTION;
  m.motion.xrel = 5;
  SDL_PushEvent(&m);
  SDL_Event w = {};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.y = 1;
  SDL_PushEvent(&w);
  window_pump_events();
  EXPECT_EQ(axis_read(x), 5);
  // Mouse-x is relative and consumed by reading, so a second read returns 0.
  EXPECT_EQ(axis_read(x), 0);
  // One wheel step reads as 120.
  EXPECT_EQ(axis_read(wheel), 120);
  axis_close(x);
  axis_close(wheel);

  axis_handle *cx = axis_open("cursor-x");
  ASSERT_NE(cx, nullptr);
  SDL_WarpMouseInWindow(sdl_window(), 37, 21);
  window_pump_events();
  // cursor-x gives the absolute position in the window after the warp.
  EXPECT_EQ(axis_read(cx), 37);
  axis_close(cx);
}

// Attaches an SDL virtual joystick with the given counts and returns its device index, or a
// negative value if SDL refuses.
int attach_pad(int axes, int buttons, int hats) {
  SDL_VirtualJoystickDesc d = {};
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = (Uint16)axes;
  d.nbuttons = (Uint16)buttons;
  d.nhats = (Uint16)hats;
  d.name = "USB Joystick";
  return SDL_JoystickAttachVirtualEx(&d);
}

// SDL_JoystickFromInstanceID finds only joysticks that are already open, so this works only after
// a pump has let the back end open the pad.
SDL_Joystick *pad_handle(int index) { return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index)); }

TEST_F(sdl_input_fixture, pads_arrive_named_in_order_with_hats_and_clamped_axes) {
  int a = attach_pad(2, 3, 1);
  int b = attach_pad(120, 600, 0);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  window_pump_events();
  input_device *one = device_find("Joystick1");
  input_device *two = device_find("Joystick2");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  // The single hat adds four buttons to the three real ones.
  EXPECT_EQ(one->button_count, 3 + 4);
  // The second pad's 120 axes and 600 buttons are cut to the device limits, and a log line is
  // written for each.
  EXPECT_EQ(two->axis_count, DEVICE_MAX_AXES);
  EXPECT_EQ(two->button_count, DEVICE_MAX_BUTTONS);
  std::string text = log();
  EXPECT_NE(text.find("Joystick 1 (USB Joystick)\n"), std::string::npos);
  EXPECT_NE(text.find("Wow! This thing has a lot of axes!\n"), std::string::npos);
  EXPECT_NE(text.find("Wow! This thing has a lot of buttons!\n"), std::string::npos);

  SDL_Joystick *j = pad_handle(a);
  ASSERT_NE(j, nullptr);
  axis_handle *x = axis_open("joystick-a-x");
  ASSERT_NE(x, nullptr);
  SDL_JoystickSetVirtualAxis(j, 0, -32768);
  window_pump_events();
  // -32768 is read as -32767, keeping the axis range symmetric.
  EXPECT_EQ(axis_read(x), -32767);

  int32_t hat_down = key_code("Joystick1.key[5]");  // 3 buttons, then up, right, down, left
  // joystick-a-1 names button index 0, which is the button pressed below.
  int32_t fire = key_code("joystick-a-1");
  ASSERT_GT(hat_down, 0);
  SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_DOWN);
  SDL_JoystickSetVirtualButton(j, 0, 1);
  std::vector<int> got = codes(drain());
  // The button is queued before the hat's down direction, even though the hat was set first.
  EXPECT_EQ(got, (std::vector<int>{fire, hat_down}));

  // Unplugged with the button held: released now, the axis reads 0.
  SDL_JoystickDetachVirtual(a);
  got = codes(drain());
  EXPECT_EQ(got, (std::vector<int>{-fire, -hat_down}));
  EXPECT_EQ(axis_read(x), 0);
  // Plugged back: the same record, the open handle reads again.
  int again = attach_pad(2, 3, 1);
  window_pump_events();
  EXPECT_EQ(device_find("Joystick3"), nullptr);
  SDL_JoystickSetVirtualAxis(pad_handle(again), 0, 1000);
  window_pump_events();
  EXPECT_EQ(axis_read(x), 1000);
  axis_close(x);
  // The remaining pads are detached so that later tests start without them.
  SDL_JoystickDetachVirtual(again);
  SDL_JoystickDetachVirtual(b);
}

}  // namespace
