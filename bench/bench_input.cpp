// Input costs, each as a share of one tick (1/128 s) and against a bare
// SDL_PumpEvents on the same window, timed in the same run:
// - input_next_event with nothing pending (one window pump and an empty queue);
// - axis_read on a virtual pad's axis after a pump (the pump is the joystick
//   update, once per pump, so the read itself is a copy).
// Runs on SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise; pads
// are read without the window's focus.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>

#include "config/settings.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/input.h"
#include "platform/sdl/video_sdl.h"
#include "platform/video.h"

namespace {

using clock_type = std::chrono::steady_clock;

const bool offscreen = setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0;
double bare_pump_seconds = 0;  // the baseline, measured first

bool open_window() {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  video_install(&sdl_video);
  settings_defaults();
  if (!window_open("Korvath", 320, 240, 32, false)) return false;
  window_pump_events();
  input_queue_clear();
  return true;
}

void close_window() {
  window_close();
  video_install(nullptr);
}

template <class F>
double seconds_each(benchmark::State &state, F f) {
  int64_t n = 0;
  auto t0 = clock_type::now();
  for (auto _ : state) {
    f();
    n++;
  }
  return std::chrono::duration<double>(clock_type::now() - t0).count() / (double)(n ? n : 1);
}

void report(benchmark::State &state, double each) {
  state.counters["tick_share"] = each / (double)settings.tick_length;
  if (bare_pump_seconds > 0) state.counters["vs_bare_pump"] = each / bare_pump_seconds;
}

void BM_bare_sdl_pump(benchmark::State &state) {
  (void)offscreen;
  if (!open_window()) {
    state.SkipWithError("no window");
    return;
  }
  bare_pump_seconds = seconds_each(state, [] {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) benchmark::DoNotOptimize(e);
  });
  state.counters["tick_share"] = bare_pump_seconds / (double)settings.tick_length;
  close_window();
}

void BM_input_next_event_nothing_pending(benchmark::State &state) {
  if (!open_window()) {
    state.SkipWithError("no window");
    return;
  }
  kv_time now = input_time();
  double each = seconds_each(state, [&] {
    input_event e;
    benchmark::DoNotOptimize(input_next_event(now, &e));
  });
  report(state, each);
  close_window();
}

void BM_pump_and_axis_read_virtual_pad(benchmark::State &state) {
  if (!open_window()) {
    state.SkipWithError("no window");
    return;
  }
  SDL_VirtualJoystickDesc d = {};
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = 6;
  d.nbuttons = 16;
  d.nhats = 1;
  d.name = "USB Joystick";
  int index = SDL_JoystickAttachVirtualEx(&d);
  window_pump_events();
  axis_handle *x = axis_open("Joystick1.axis[0]");
  SDL_Joystick *j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  if (index < 0 || !x || !j) {
    state.SkipWithError("no virtual pad");
    close_window();
    return;
  }
  int16_t v = 0;
  double each = seconds_each(state, [&] {
    SDL_JoystickSetVirtualAxis(j, 0, v += 97);
    window_pump_events();
    benchmark::DoNotOptimize(axis_read(x));
  });
  report(state, each);
  // The read alone, between pumps.
  int64_t n = 0;
  auto t0 = clock_type::now();
  for (int i = 0; i < 1000000; i++, n++) benchmark::DoNotOptimize(axis_read(x));
  double read = std::chrono::duration<double>(clock_type::now() - t0).count() / (double)n;
  state.counters["read_alone_tick_share"] = read / (double)settings.tick_length;
  axis_close(x);
  SDL_JoystickDetachVirtual(index);
  window_pump_events();
  close_window();
}

}  // namespace

BENCHMARK(BM_bare_sdl_pump)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_input_next_event_nothing_pending)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pump_and_axis_read_virtual_pad)->Unit(benchmark::kMicrosecond);
