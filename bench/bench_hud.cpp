// The HUD and overlays against the same frame without them, in one process:
// milliseconds per frame, their share of the frame (target at most 1/10),
// characters drawn and texture binds per frame; and rasterize_text per plate.
// Fonts and pictures come from the release archive. Offscreen unless
// SDL_VIDEODRIVER says otherwise.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/message_log.h"
#include "base/run_options.h"
#include "config/settings.h"
#include "data/data.h"
#include "platform/sdl/video_sdl.h"
#include "platform/video.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/hud.h"
#include "render/rasterize_text.h"
#include "render/render_stats.h"

namespace {

const bool offscreen = setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0;

void start() {
  static bool open = false;
  if (open) return;
  char pattern[] = "/tmp/kv_bench_hud_XXXXXX";
  const char *home = mkdtemp(pattern);
  setenv("KV_HOME", KV_GAME_DIR, 1);
  setenv("XDG_DATA_HOME", home ? home : "/tmp", 1);
  data_reset();
  video_install(&sdl_video);
  settings_defaults();
  run_options_defaults(&run_opts);
  window_open("Korvath", 1280, 720, 32, false);
  render_startup(false);
  run_opts.draw_fps = run_opts.draw_time = 1;
  frame_render_stats(true);
  for (int i = 0; i < MESSAGE_VISIBLE; i++) post_messagef("Message line %d of the log", i);
  open = true;
  (void)offscreen;
}

void frame(bool hud) {
  int rect[4];
  if (!frame_begin(rect)) return;
  frame_set_viewport(rect[2], rect[3]);
  frame_draw_view(0);
  if (hud) {
    double min_t = 1, max_t = 1.0 / 60;
    hud_begin(rect[2], rect[3]);
    rev_counter_draw(9000, 3);
    frame_draw_overlays(0, &min_t, &max_t);
    frame_draw_caption("Paused", 1);
  }
  // The software driver draws lazily: wait for the pixels in both cases.
  frame_finish();
  frame_end();
}

void BM_frame_without_hud(benchmark::State &state) {
  start();
  for (auto _ : state) frame(false);
}
BENCHMARK(BM_frame_without_hud)->Unit(benchmark::kMillisecond);

void BM_frame_with_hud(benchmark::State &state) {
  start();
  uint64_t chars = text_characters_drawn;
  int64_t binds = 0;
  for (auto _ : state) {
    render_stats.texture_binds = 0;
    frame(true);
    binds += render_stats.texture_binds;
  }
  state.counters["chars/frame"] =
      benchmark::Counter((double)(text_characters_drawn - chars), benchmark::Counter::kAvgIterations);
  state.counters["binds/frame"] = benchmark::Counter((double)binds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_frame_with_hud)->Unit(benchmark::kMillisecond);

void BM_rasterize_plate(benchmark::State &state) {
  start();
  std::vector<unsigned char> plate(128 * 128 * 4, 0);
  for (auto _ : state) {
    rasterize_text(plate.data(), 128, 128, "42");
    benchmark::DoNotOptimize(plate.data());
  }
}
BENCHMARK(BM_rasterize_plate)->Unit(benchmark::kMicrosecond);

}  // namespace
