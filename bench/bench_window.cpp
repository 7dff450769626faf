// The window and GL start-up, and an empty frame through the window core
// against a bare clear-and-swap on the same window (the ratio should be ~1).
// Runs on SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <GL/gl.h>

#include <cstdlib>

#include "config/settings.h"
#include "platform/sdl/video_sdl.h"
#include "platform/video.h"
#include "render/frame.h"

namespace {

// The environment variable is set only when it is unset, since the last argument is 0, so a driver
// named in the environment wins; this runs at static start-up, before any window opens.
const bool offscreen = setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0;

// The SDL back end is installed and the settings are reset before every open, so each benchmark
// starts from the same defaults.
void open_window(int w, int h) {
  video_install(&sdl_video);
  settings_defaults();
  window_open("Korvath", w, h, 32, false);
}

// The renderer is shut down before the window closes, the reverse of the start-up order.
void close_window() {
  render_shutdown();
  window_close();
}

// Only the open and render_startup are timed; closing runs with timing paused, so the five
// iterations each measure one start-up.
void BM_open_until_programs_built(benchmark::State &state) {
  for (auto _ : state) {
    open_window(640, 480);
    bool ok = render_startup(false);
    benchmark::DoNotOptimize(ok);
    state.PauseTiming();
    close_window();
    state.ResumeTiming();
  }
  (void)offscreen;
}
BENCHMARK(BM_open_until_programs_built)->Unit(benchmark::kMillisecond)->Iterations(5);

// Clear and swap straight on the SDL window, bypassing the window core, at the same two sizes as
// BM_empty_frame, so the two can be compared size by size.
void BM_bare_clear_and_swap(benchmark::State &state) {
  open_window((int)state.range(0), (int)state.range(1));
  SDL_Window *w = sdl_window();
  for (auto _ : state) {
    glViewport(0, 0, (GLsizei)state.range(0), (GLsizei)state.range(1));
    glClearColor(0.196078f, 0.6f, 0.8f, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(w);
  }
  close_window();
}
BENCHMARK(BM_bare_clear_and_swap)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

// When frame_begin returns false, the iteration times only that call.
void BM_empty_frame(benchmark::State &state) {
  open_window((int)state.range(0), (int)state.range(1));
  render_startup(false);
  for (auto _ : state) {
    int rect[4];
    if (frame_begin(rect)) {
      frame_set_viewport(rect[2], rect[3]);
      frame_draw_view(0);
      frame_end();
    }
  }
  close_window();
}
BENCHMARK(BM_empty_frame)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

}  // namespace
