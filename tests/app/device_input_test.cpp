// Devices end to end: SDL events pushed into an offscreen window's pump and
// virtual pads, read by the main loop's ticks through the action table.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "base/run_options.h"
#include "config/binding_text.h"
#include "config/controls.h"
#include "config/controls_hotplug.h"
#include "config/settings.h"
#include "platform/device_hotplug.h"
#include "platform/devices.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/sdl/video_sdl.h"
#include "platform/video.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

namespace {

// Each entry copies the ACTION_COUNT action values of one tick; the list is global because on_tick
// takes a plain function with no context, and begin() empties it.
std::vector<std::vector<float>> ticks_seen;
void record_tick(const float *values) { ticks_seen.emplace_back(values, values + ACTION_COUNT); }

struct device_loop : ::testing::Test {
  temp_dir dir;
  std::string log_path;
  fake_clock clock{100.0};
  void SetUp() override {
    // Offscreen windows never have the focus; pads must be read anyway.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    log_reset();
    log_path = dir.file("log.txt");
    // The log goes to a file in the test's own folder so that the hotplug test can read back the
    // line naming a pad that arrives late.
    setenv("KOBA_LOGFILE", log_path.c_str(), 1);
    settings_defaults();
    run_options_defaults(&run_opts);
    action_table_reset();
    main_loop_defaults();
    input_queue_clear();
    video_install(&sdl_video);
    ASSERT_TRUE(window_open("Korvath", 320, 240, 32, false));
    // Pumping once and clearing the queue drops whatever events opening the window produced, so
    // each test starts with an empty queue.
    window_pump_events();
    input_queue_clear();
  }
  // Bindings as the configuration left them, resolved as start-up does.
  void begin() {
    controls_resolve();
    main_loop_begin(false);
    // With no race named, main_loop_begin leaves the main menu open; -1 closes it so keys and pads
    // reach the action table rather than the menu.
    loop.menu_state = -1;
    ticks_seen.clear();
    loop.on_tick = record_tick;
  }
  void TearDown() override {
    // The hook is cleared first so that no later test's tick calls record_tick.
    loop.on_tick = nullptr;
    controls_release();
    window_close();
    video_install(nullptr);
    input_queue_clear();
    log_reset();
    unsetenv("KOBA_LOGFILE");
  }
  // Passes of 1/60 s for `seconds`.
  void play(double seconds) {
    // The 1e-9 absorbs rounding in the sum of 1/60 steps: 0.25 s gives 15 passes, where a sum
    // landing just under 0.25 would otherwise run a 16th.
    for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) {
      clock.advance(1.0 / 60);
      main_loop_pass();
    }
  }
  static void push_key(SDL_Scancode s, bool down, int repeat = 0) {
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = s;
    e.key.repeat = (Uint8)repeat;
    // The window ID ties the pushed event to the offscreen window, as SDL does for real key
    // events.
    e.key.windowID = SDL_GetWindowID(sdl_window());
    SDL_PushEvent(&e);
  }
  // Counts the recorded ticks in which `action` reached `at_least`; each comparison adds 0 or 1.
  static int ticks_over(int action, float at_least) {
    int n = 0;
    for (const auto &v : ticks_seen) n += v[action] >= at_least;
    return n;
  }
};

// Returns the new virtual pad's device index, or a negative value if SDL refuses. Its name appears
// in the hotplug log line checked below.
int attach_pad() {
  SDL_VirtualJoystickDesc d = {};
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = 2;
  d.nbuttons = 4;
  d.name = "USB Joystick";
  return SDL_JoystickAttachVirtualEx(&d);
}

// Goes from device index to instance ID to the handle the program opened, so the test moves the
// same joystick that the bindings read.
SDL_Joystick *pad_handle(int index) { return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index)); }

TEST_F(device_loop, x_held_half_a_second_throttles_64_ticks_with_repeats_in_between) {
  begin();
  play(0.25);
  push_key(SDL_SCANCODE_X, true);
  play(0.25);
  // Repeats carry repeat=1 and must neither end nor restart the hold.
  for (int i = 0; i < 8; i++) push_key(SDL_SCANCODE_X, true, 1);  // auto-repeat
  play(0.25);
  push_key(SDL_SCANCODE_X, false);
  play(0.25);
  // At 128 ticks a second, 0.5 s of holding gives 64 ticks, and the whole second gives 128.
  EXPECT_NEAR(ticks_over(ACTION_THROTTLE, 1.0f), 64, 1);
  // Every tick with any throttle has full throttle, so no tick sees a partial value.
  EXPECT_EQ(ticks_over(ACTION_THROTTLE, 1e-6f), ticks_over(ACTION_THROTTLE, 1.0f));
  EXPECT_NEAR((int)ticks_seen.size(), 128, 2);
}

TEST_F(device_loop, a_pad_steers_through_the_binding_and_a_late_pad_binds_when_it_arrives) {
  int first = attach_pad();
  ASSERT_GE(first, 0);
  window_pump_events();  // rolled in while the window opens in the game; here at the first pump
  ASSERT_NE(device_find("Joystick1"), nullptr);
  binding_parse(&settings.bindings[BIND_LEFT], "(-0.0625,-0.9375)Joystick1.axis[0]");
  binding_parse(&settings.bindings[BIND_THROTTLE], "(0.0625,0.9375)Joystick2.axis[1]");
  begin();
  ASSERT_NE(settings.bindings[BIND_LEFT].axis, nullptr);
  // Joystick2 is not present yet, so its binding stays unresolved.
  EXPECT_EQ(settings.bindings[BIND_THROTTLE].axis, nullptr);

  play(0.1);
  SDL_JoystickSetVirtualAxis(pad_handle(first), 0, -32768);
  // The first tick of the next pass is the first to read the moved axis.
  size_t before = ticks_seen.size();
  play(1.0 / 60);
  ASSERT_GT(ticks_seen.size(), before);
  // Axis 0 at its minimum, through the Joystick1 range, gives full steer.
  EXPECT_FLOAT_EQ(ticks_seen[before][ACTION_STEER], 1.0f);
  SDL_JoystickSetVirtualAxis(pad_handle(first), 0, 0);
  play(1.0 / 60);
  EXPECT_FLOAT_EQ(ticks_seen.back()[ACTION_STEER], 0.0f);

  // Plugged in mid-run: rolled in under the next name, its binding resolves.
  int late = attach_pad();
  ASSERT_GE(late, 0);
  play(1.0 / 60);
  EXPECT_NE(read_file(log_path).find("Joystick 2 (USB Joystick)\n"), std::string::npos) << read_file(log_path);
  ASSERT_NE(settings.bindings[BIND_THROTTLE].axis, nullptr);
  SDL_JoystickSetVirtualAxis(pad_handle(late), 1, 32767);
  before = ticks_seen.size();
  play(1.0 / 60);
  ASSERT_GT(ticks_seen.size(), before);
  EXPECT_FLOAT_EQ(ticks_seen[before][ACTION_THROTTLE], 1.0f);
  EXPECT_FLOAT_EQ(ticks_seen[before][ACTION_STEER], 0.0f);

  // Both pads are detached and the events pumped before TearDown closes the window.
  SDL_JoystickDetachVirtual(late);
  SDL_JoystickDetachVirtual(first);
  window_pump_events();
}

}  // namespace
