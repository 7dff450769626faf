// A 40-robot race on the default course at 1280 x 720 (offscreen unless
// SDL_VIDEODRIVER says otherwise), raced while it is drawn: every frame runs
// the ticks 1/60 s of game time asks for, then draws the view with glFinish
// and the swap, as the game's loop does. Four views: the start with the whole
// field in view (before the gate drop), and the orbit, chase and first-person
// views of a rider in the pack after it. Each reports the process CPU and the
// wall time of a frame as a ratio to a baseline frame of 32,768 textured
// triangles drawn after every measured frame (`cpu_x_base`, `wall_x_base`:
// frame over baseline; aim 1.5 or less, goal 1.0), the same for the drawing alone
// (`draw_cpu_x_base`), and the frame's bikes, triangles, draw calls and binds.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <ode/ode.h>
#include <stdlib.h>
#include <time.h>

#include <cmath>

#include "gl_baseline.h"
#include "race_bench.h"
#include "base/game_clock.h"
#include "base/run_options.h"
#include "config/controls.h"
#include "config/run_options_derive.h"
#include "config/settings.h"
#include "data/data.h"
#include "game/game_tick.h"
#include "platform/sdl/video_sdl.h"
#include "platform/video.h"
#include "race/lineup.h"
#include "race/race_events.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "render/camera.h"
#include "render/frame.h"
#include "render/particles.h"
#include "render/render_assets.h"
#include "render/render_stats.h"
#include "render/render_view.h"
#include "render/world_pass.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "track/ground_height.h"

namespace {

const int W = 1280, H = 720;

double cpu_now() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}
using gl_baseline::now;

enum { VIEW_START, VIEW_ORBITING, VIEW_CHASING, VIEW_FIRST_PERSON };

bool ready = false;
int drop_tick = 0;

bool start() {
  static bool tried = false;
  if (tried) return ready;
  tried = true;
  char pattern[] = "/tmp/kv_bench_race_XXXXXX";
  if (!race_bench::open(W, H, pattern, nullptr)) return false;
  drop_tick = race_start_tick;
  ready = true;
  return true;
}

// The field's middle and a camera behind and above it looking at it: the
// whole gate row in view.
void start_camera(camera_record *c) {
  float mid[3] = {0, 0, 0}, heading[2] = {0, 0};
  int n = 0;
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    const bike *b = bike_slot_bike(s);
    if (!b) continue;
    const dReal *p = dBodyGetPosition(b->chassis), *r = dBodyGetRotation(b->chassis);
    for (int k = 0; k < 3; k++) mid[k] += (float)p[k];
    heading[0] += (float)-r[2], heading[1] += (float)-r[10];
    n++;
  }
  if (!n) return;
  for (float &m : mid) m /= (float)n;
  float l = std::sqrt(heading[0] * heading[0] + heading[1] * heading[1]);
  if (l > 0) heading[0] /= l, heading[1] /= l;
  const float eye[3] = {mid[0] - 45 * heading[0], mid[1] + 25, mid[2] - 45 * heading[1]};
  for (int k = 0; k < 3; k++) c->position[k] = eye[k], c->velocity[k] = 0;
  look_at_rotation(eye, mid, c->rotation);
}

render_view view_of(int which) {
  render_view v = {};
  v.viewed_slot = race_session.viewed_slot;
  const bike *b = bike_slot_bike(v.viewed_slot);
  v.viewport[0] = W, v.viewport[1] = H;
  v.ghosts = true;
  const float centre[3] = {0, 2.52f, 0.52f};
  switch (which) {
    case VIEW_START: start_camera(&v.camera); break;
    case VIEW_ORBITING: camera_orbit(b, centre, 0, 10, 5, &v.camera); break;
    case VIEW_CHASING: camera_chase(b, centre, &v.camera); break;
    default:
      camera_ride(b, &v.camera);
      v.first_person = true;
      break;
  }
  return v;
}

// Views a rider in the middle of the field.
void view_mid_pack() {
  for (int s = 0; s < BIKE_SLOT_COUNT; s++)
    if (bike_slot_bike(s) && s >= 20) {
      race_session.viewed_slot = s;
      return;
    }
}

double tick_debt = 0;

// One game frame: the ticks 1/60 s asks for, then the drawn view.
void race_frame(int which, bool ticks) {
  if (ticks) {
    tick_debt += (1.0 / 60) / settings.tick_length;
    while (tick_debt >= 1) game_tick(), tick_debt -= 1;
  }
  int rect[4];
  if (!frame_begin(rect)) return;
  frame_set_viewport(rect[2], rect[3]);
  terrain_frame_update();
  render_draw_view(view_of(which));
  glFinish();
  frame_end();
}

void run_view(benchmark::State &state, int which) {
  if (!start()) {
    state.SkipWithError("no race on dozavurozu");
    return;
  }
  view_mid_pack();
  if (which == VIEW_START) {
    // Settled in the gates, well before the drop.
    while (sim_tick < drop_tick - 3 * 128 && sim_tick < 7 + 256) game_tick();
  } else {
    // Six seconds after the drop: the pack bunched at the first turn.
    while (sim_tick < drop_tick + 6 * 128) game_tick();
  }
  // Composed ground and loaded textures: the frames measured are the steady ones.
  for (int i = 0; i < 24; i++) race_frame(which, which != VIEW_START);
  gl_baseline::baseline_frame(true);
  // A baseline frame follows every race frame, so that a machine whose speed
  // drifts during the run (other work, a shared host) slows both alike.
  int64_t frames = 0, bikes = 0, triangles = 0, calls = 0, binds = 0;
  double draw_cpu = 0, frame_cpu = 0, frame_wall = 0, base_cpu = 0, base_wall = 0;
  for (auto _ : state) {
    const double t0 = now(), cpu0 = cpu_now();
    // The start stays before the drop: its frames draw without ticks.
    bool ticks = which != VIEW_START;
    if (ticks) {
      tick_debt += (1.0 / 60) / settings.tick_length;
      while (tick_debt >= 1) game_tick(), tick_debt -= 1;
    }
    double d0 = cpu_now();
    race_frame(which, false);
    const double t1 = now(), cpu1 = cpu_now();
    draw_cpu += cpu1 - d0, frame_cpu += cpu1 - cpu0, frame_wall += t1 - t0;
    frames++;
    bikes += render_stats.bikes;
    triangles += render_stats.triangles + render_stats.ground_triangles;
    calls += render_stats.draw_calls;
    binds += render_stats.texture_binds;
    state.PauseTiming();  // the benchmark's own time stays the race frame's
    gl_baseline::baseline_frame(true);
    base_cpu += cpu_now() - cpu1, base_wall += now() - t1;
    state.ResumeTiming();
  }
  const double wall = frames ? frame_wall / frames : 0, cpu = frames ? frame_cpu / frames : 0;
  if (frames) base_cpu /= frames, base_wall /= frames;
  auto per = [&](int64_t v) { return frames ? (double)v / frames : 0; };
  state.counters["frame_ms"] = 1e3 * wall;
  state.counters["frame_cpu_ms"] = 1e3 * cpu;
  state.counters["base_cpu_ms"] = 1e3 * base_cpu;
  state.counters["cpu_x_base"] = base_cpu > 0 ? cpu / base_cpu : 0;
  state.counters["wall_x_base"] = base_wall > 0 ? wall / base_wall : 0;
  state.counters["draw_cpu_x_base"] = base_cpu > 0 && frames ? draw_cpu / frames / base_cpu : 0;
  state.counters["bikes"] = per(bikes);
  state.counters["triangles"] = per(triangles);
  state.counters["draw_calls"] = per(calls);
  state.counters["binds"] = per(binds);
}

void BM_race40_start(benchmark::State &s) { run_view(s, VIEW_START); }
void BM_race40_orbit(benchmark::State &s) { run_view(s, VIEW_ORBITING); }
void BM_race40_chase(benchmark::State &s) { run_view(s, VIEW_CHASING); }
void BM_race40_first_person(benchmark::State &s) { run_view(s, VIEW_FIRST_PERSON); }
BENCHMARK(BM_race40_start)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_race40_orbit)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_race40_chase)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_race40_first_person)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
