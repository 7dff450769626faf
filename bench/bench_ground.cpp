// The ground alone on the default course at 1280 x 720 (offscreen unless
// SDL_VIDEODRIVER says otherwise), drawn as the world pass draws it, every
// time figure also given as a ratio to the 32k-triangle baseline measured in
// the same run (`x_baseline` = figure / baseline frame):
// - frames from the chase view of the start line and of every checkpoint,
//   mean and worst ms and ground triangles, at the default ground detail and
//   at `ground_detail` 100 (budgets: 10,000 and 25,000 triangles);
// - one block composition at `dim` 128 and 256 on the framebuffer path and on
//   the copy path, and the first frame after loading (every block);
// - one full activation pass and one shading refresh;
// - the worst frame while a wheel digs with "--erode" 1.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gl_baseline.h"
#include "base/run_options.h"
#include "config/run_options_derive.h"
#include "config/settings.h"
#include "data/data.h"
#include "platform/sdl/video_sdl.h"
#include "platform/video.h"
#include "render/frame.h"
#include "render/ground.h"
#include "render/render_stats.h"
#include "sim/world.h"
#include "track/ground_height.h"
#include "track/heightfield.h"
#include "track/timing_gates.h"
#include "track/track_load.h"

namespace {

using gl_baseline::now;
const int W = 1280, H = 720;
const bool offscreen = setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0;

bool window_ready() {
  static bool tried = false, open = false;
  if (tried) return open;
  tried = true;
  (void)offscreen;
  char pattern[] = "/tmp/kv_bench_ground_XXXXXX";
  const char *home = mkdtemp(pattern);
  setenv("KV_HOME", KV_GAME_DIR, 1);
  setenv("XDG_DATA_HOME", home ? home : "/tmp", 1);
  video_install(&sdl_video);
  open = window_open("Korvath", W, H, 24, false);
  return open;
}

// (Re)loads the course with the renderer started afresh for these settings.
bool load(double ground_detail, bool fbo, int dim) {
  if (!window_ready()) return false;
  track_unload();
  render_shutdown();
  data_reset();
  settings_defaults();
  if (ground_detail > 0) settings.ground_detail.value = ground_detail;
  settings.use_fbo.selected = fbo ? 1 : 0;
  run_options_defaults(&run_opts);
  run_options_derive(&run_opts);
  if (dim > 0) run_opts.ground_texture_size = dim;
  return render_startup(false) && track_load("dozavurozu");
}

// The chase view of a point travelled in `direction`: 10 ft behind, 5 up.
struct view_point {
  float eye[3], forward[3];
};
view_point chase_of(const float at[3], float fx, float fz) {
  view_point v;
  float l = std::hypot(fx, fz);
  if (!(l > 0)) fx = 0, fz = -1, l = 1;
  v.forward[0] = fx / l, v.forward[1] = 0, v.forward[2] = fz / l;
  v.eye[0] = at[0] - 10 * v.forward[0], v.eye[2] = at[2] - 10 * v.forward[2];
  v.eye[1] = height_at(v.eye[0], v.eye[2]) + 5;
  return v;
}
std::vector<view_point> course_views() {
  std::vector<view_point> out;
  if (race_course.start_count > 0) {
    const start_position &s = race_course.starts[0];
    out.push_back(chase_of(s.position, -std::sin(s.heading), -std::cos(s.heading)));
  }
  for (int g = 0; g < race_course.gate_count; g++) {
    const timing_gate &t = race_course.gates[g];
    out.push_back(chase_of(t.position, t.direction[0], t.direction[2]));
  }
  return out;
}

// One ground frame as the world pass draws it; seconds, triangles.
double ground_frame(const view_point &v, int64_t *triangles) {
  render_stats_reset();
  double t0 = now();
  terrain_frame_update();
  ground_view_frame(v.eye, v.forward, W, H, 110, false);
  glFinish();
  double t = now() - t0;
  // A fan of k vertices after its centre draws k - 1 triangles.
  if (triangles) *triangles = ground.fan_vertices - ground.fans;
  return t;
}

// Frames at every view until nothing is left to compose, so the figures
// show the steady state.
void settle(const std::vector<view_point> &views) {
  for (const view_point &v : views)
    for (int f = 0; f < 100; f++) ground_frame(v, nullptr);
}

void BM_ground_course_views(benchmark::State &state) {
  const double detail = (double)state.range(0);
  if (!load(detail, true, 0)) {
    state.SkipWithError("no course");
    return;
  }
  std::vector<view_point> views = course_views();
  settle(views);
  double base = gl_baseline::baseline_seconds(8, false);
  double total = 0, worst = 0;
  int64_t tri_total = 0, tri_worst = 0, frames = 0;
  for (auto _ : state) {
    for (const view_point &v : views) {
      int64_t tri = 0;
      double t = ground_frame(v, &tri);
      total += t, worst = std::max(worst, t);
      tri_total += tri, tri_worst = std::max(tri_worst, tri);
      frames++;
    }
  }
  base = 0.5 * (base + gl_baseline::baseline_seconds(8, false));
  double mean = frames ? total / frames : 0;
  state.counters["views"] = (double)views.size();
  state.counters["mean_ms"] = 1e3 * mean;
  state.counters["worst_ms"] = 1e3 * worst;
  state.counters["mean_triangles"] = frames ? (double)tri_total / frames : 0;
  state.counters["worst_triangles"] = (double)tri_worst;
  state.counters["baseline_ms"] = 1e3 * base;
  state.counters["x_baseline_mean"] = base > 0 ? mean / base : 0;
}
BENCHMARK(BM_ground_course_views)->ArgName("ground_detail")->Arg(0)->Arg(100)->Iterations(3)->Unit(
    benchmark::kMillisecond)->UseRealTime();

// The first frame after loading composes every block; then one block made
// dirty again is composed alone.
void BM_ground_composition(benchmark::State &state) {
  const bool fbo = state.range(0) != 0;
  const int dim = (int)state.range(1);
  double first = 0, block = 0, base = 0;
  int64_t rounds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!load(0, fbo, dim)) {
      state.SkipWithError("no course");
      return;
    }
    std::vector<view_point> views = course_views();
    if (views.empty()) {
      state.SkipWithError("no start");
      return;
    }
    base += gl_baseline::baseline_seconds(4, false);
    state.ResumeTiming();
    double t0 = now();
    ground_textures_update();
    glFinish();
    first += now() - t0;
    state.PauseTiming();
    settle({views[0]});
    ground.block_dirty[0] = true;
    t0 = now();
    ground_textures_update();
    glFinish();
    block += now() - t0;
    rounds++;
    state.ResumeTiming();
  }
  state.counters["dim"] = ground.dim;
  state.counters["fbo"] = ground.use_fbo;
  state.counters["first_frame_ms"] = rounds ? 1e3 * first / rounds : 0;
  state.counters["block_ms"] = rounds ? 1e3 * block / rounds : 0;
  state.counters["baseline_ms"] = rounds ? 1e3 * base / rounds : 0;
  state.counters["x_baseline_block"] = base > 0 ? block / base : 0;
}
BENCHMARK(BM_ground_composition)
    ->ArgNames({"fbo", "dim"})
    ->Args({1, 128})
    ->Args({1, 256})
    ->Args({0, 128})
    ->Args({0, 256})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A whole activation pass after a change, and one shading texture refreshed.
void BM_ground_activation_and_refresh(benchmark::State &state) {
  if (!load(0, true, 0)) {
    state.SkipWithError("no course");
    return;
  }
  double base = gl_baseline::baseline_seconds(8, false);
  double activation = 0, refresh = 0;
  int64_t rounds = 0;
  for (auto _ : state) {
    ground.change_count++;
    double t0 = now();
    compute_activation(0);
    activation += now() - t0;
    ground.atlas_dirty[0] = true;
    ground.atlas_dirty_rect[0] = ground.atlas_dirty_rect[1] = 0;
    ground.atlas_dirty_rect[2] = ground.atlas_dirty_rect[3] = ground.side - 1;
    t0 = now();
    shading_refresh(1);
    glFinish();
    refresh += now() - t0;
    rounds++;
  }
  state.counters["activation_ms"] = rounds ? 1e3 * activation / rounds : 0;
  state.counters["refresh_ms"] = rounds ? 1e3 * refresh / rounds : 0;
  state.counters["baseline_ms"] = 1e3 * base;
  state.counters["x_baseline_activation"] = base > 0 && rounds ? activation / rounds / base : 0;
}
BENCHMARK(BM_ground_activation_and_refresh)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// A wheel digging in front of the start line every tick (8 ticks a frame,
// 60 frames): the worst ground frame, with the refresh and recompositions
// the digging causes.
void BM_ground_while_digging(benchmark::State &state) {
  if (!load(0, true, 0)) {
    state.SkipWithError("no course");
    return;
  }
  run_opts.erode = 1;
  std::vector<view_point> views = course_views();
  if (views.empty()) {
    state.SkipWithError("no start");
    return;
  }
  const view_point &v = views[0];
  settle({v});
  double base = gl_baseline::baseline_seconds(8, false);
  double worst = 0, total = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    for (int tick = 0; tick < 8; tick++) {
      sim_tick++;
      heightfield_deform(v.eye[0] + 12 * v.forward[0], v.eye[2] + 12 * v.forward[2], -0.002f);
    }
    double t = ground_frame(v, nullptr);
    worst = std::max(worst, t), total += t;
    frames++;
  }
  state.counters["worst_ms"] = 1e3 * worst;
  state.counters["mean_ms"] = frames ? 1e3 * total / frames : 0;
  state.counters["baseline_ms"] = 1e3 * base;
  state.counters["x_baseline_worst"] = base > 0 ? worst / base : 0;
}
BENCHMARK(BM_ground_while_digging)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
