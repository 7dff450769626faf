// The whole drawn frame at 1280 x 720 (offscreen unless SDL_VIDEODRIVER says
// otherwise): the default course at the start with 40 robots in the gates,
// seen from the viewed bike's chase camera, lens flares on, glFinish and the
// swap included. Measured in the same run against a baseline of 32,768
// textured triangles covering the view (one 256 x 256 mipmapped texture,
// depth test, one glDrawElements): `x_baseline` is baseline ms / frame ms
// (aim: 0.5 or more). Per frame: draw calls, texture binds, program changes,
// billboards, model and ground vertices. The HUD and every overlay line on
// top: their ms and share of the frame (aim: 1/10 or less), characters drawn.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "gl_baseline.h"
#include "race_bench.h"
#include "game/game_tick.h"
#include "app/main_loop.h"
#include "base/message_log.h"
#include "base/run_options.h"
#include "config/controls.h"
#include "config/run_options_derive.h"
#include "config/settings.h"
#include "data/data.h"
#include "platform/sdl/video_sdl.h"
#include "platform/video.h"
#include "race/lineup.h"
#include "race/race_events.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "render/camera.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/hud.h"
#include "render/particles.h"
#include "render/render_assets.h"
#include "render/render_stats.h"
#include "render/texture.h"
#include "render/world_pass.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "track/ground_height.h"

namespace {

const int W = 1280, H = 720;
void flares_on() { settings.lens_flare.selected = 1; }

camera_record camera;
bool ready = false;

bool start() {
  static bool tried = false;
  if (tried) return ready;
  tried = true;
  char pattern[] = "/tmp/kv_bench_frame_XXXXXX";
  if (!race_bench::open(W, H, pattern, flares_on)) return false;
  for (int i = 0; i < 256; i++) game_tick();  // settled in the gates
  bike *b = bike_slot_bike(race_session.viewed_slot);
  if (!b) b = bike_slot_bike(0);
  if (!b) return false;
  const float centre[3] = {0, 2.52f, 0.52f};
  camera_chase(b, centre, &camera);
  // Every overlay line on.
  run_opts.draw_fps = run_opts.draw_time = 1;
  frame_render_stats(true);
  for (int i = 0; i < MESSAGE_VISIBLE; i++) post_messagef("Message line %d of the log", i);
  ready = true;
  return true;
}

using gl_baseline::now;

// One full frame; with `hud`, returns the seconds the HUD and overlays took
// (glFinish on both sides of them).
double full_frame(bool hud) {
  int rect[4];
  if (!frame_begin(rect)) return 0;
  frame_set_viewport(rect[2], rect[3]);
  set_projection(rect[2], rect[3]);
  terrain_frame_update();
  world_view view = {race_session.viewed_slot, false, true};
  world_pass(camera.position, camera.rotation, view);
  double hud_seconds = 0;
  if (hud) {
    glFinish();
    double t0 = now();
    double min_t = 1, max_t = 1.0 / 60;
    frame_draw_hud(VIEW_ORBIT, race_session.viewed_slot);
    frame_draw_overlays(race_session.viewed_slot, &min_t, &max_t);
    glFinish();
    hud_seconds = now() - t0;
  }
  glFinish();
  frame_end();
  return hud_seconds;
}

void BM_frame_40_bikes(benchmark::State &state) {
  if (!start()) {
    state.SkipWithError("no race on dozavurozu");
    return;
  }
  full_frame(false);
  const double base_before = gl_baseline::baseline_seconds(8, true);
  int64_t frames = 0, calls = 0, binds = 0, programs = 0, billboards = 0, vertices = 0, fan = 0;
  double t0 = now();
  for (auto _ : state) {
    full_frame(false);
    frames++;
    calls += render_stats.draw_calls;
    binds += render_stats.texture_binds;
    programs += render_stats.program_changes;
    billboards += render_stats.billboards;
    vertices += render_stats.vertices;
    fan += render_stats.fan_vertices;
  }
  const double per_frame = frames ? (now() - t0) / frames : 0;
  const double base = 0.5 * (base_before + gl_baseline::baseline_seconds(8, true));
  auto per = [&](int64_t v) { return frames ? (double)v / frames : 0; };
  state.counters["frame_ms"] = 1e3 * per_frame;
  state.counters["fps"] = per_frame > 0 ? 1 / per_frame : 0;
  state.counters["baseline_ms"] = 1e3 * base;
  state.counters["x_baseline"] = per_frame > 0 ? base / per_frame : 0;
  state.counters["draw_calls"] = per(calls);
  state.counters["binds"] = per(binds);
  state.counters["programs"] = per(programs);
  state.counters["billboards"] = per(billboards);
  state.counters["model_vertices"] = per(vertices);
  state.counters["ground_vertices"] = per(fan);
}
BENCHMARK(BM_frame_40_bikes)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_frame_40_bikes_with_hud(benchmark::State &state) {
  if (!start()) {
    state.SkipWithError("no race on dozavurozu");
    return;
  }
  full_frame(true);
  int64_t frames = 0;
  double hud = 0;
  uint64_t chars = text_characters_drawn;
  double t0 = now();
  for (auto _ : state) {
    hud += full_frame(true);
    frames++;
  }
  const double per_frame = frames ? (now() - t0) / frames : 0;
  const double hud_per_frame = frames ? hud / frames : 0;
  state.counters["frame_ms"] = 1e3 * per_frame;
  state.counters["hud_ms"] = 1e3 * hud_per_frame;
  state.counters["hud_share"] = per_frame > 0 ? hud_per_frame / per_frame : 0;
  state.counters["chars"] = frames ? (double)(text_characters_drawn - chars) / frames : 0;
}
BENCHMARK(BM_frame_40_bikes_with_hud)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
