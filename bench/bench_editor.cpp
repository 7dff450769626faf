// The track editor on the practice track (513 x 513 samples, like the other tracks), without GL:
// one brush step at Radius 64 and 128 px, Smooth at Strength 16, Snap, a
// Tilemap Edit step at Radius 128, editor_commit, the whole save and
// object_grid_rebuild with 500 statues. The baseline is one copy of the
// heights (what a commit does at least once); report ratios against it. The
// view is 640 x 360 at Zoom 1 (1.42 ft per pixel), the limit is one tick
// (7.8 ms) per step and 16 ms per commit.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/data.h"
#include "editor/editor.h"
#include "editor/editor_state.h"
#include "editor/editor_terrain.h"
#include "editor/editor_place.h"
#include "track/heightfield.h"
#include "track/placed_objects.h"
#include "track/statues.h"
#include "track/track_load.h"

namespace {

struct temp_home {
  std::string path;
  temp_home() {
    char pattern[] = "/tmp/kv_bench_editor_XXXXXX";
    const char *p = mkdtemp(pattern);
    path = p ? p : "/tmp";
  }
  ~temp_home() { std::filesystem::remove_all(path); }
} home;

bool load() {
  static bool loaded = false;
  if (loaded) return true;
  setenv("KV_HOME", KV_GAME_DIR, 1);
  setenv("XDG_DATA_HOME", home.path.c_str(), 1);
  data_reset();
  if (!track_load("practice")) return false;
  editor_init();
  editor_set_view(640, 360);
  editor_set_cursor(400, 180);
  loaded = true;
  return true;
}

void BM_copy_heights(benchmark::State &state) {
  if (!load()) return state.SkipWithError("no practice track");
  size_t n = (size_t)terrain.samples_per_side * terrain.samples_per_side;
  std::vector<float> copy(n);
  for (auto _ : state) {
    memcpy(copy.data(), terrain.heights, n * sizeof(float));
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_copy_heights);

void BM_brush_step(benchmark::State &state) {
  if (!load()) return state.SkipWithError("no practice track");
  editor.radius.value = (double)state.range(0);
  editor.strength.value = 8;
  for (auto _ : state) brush_step((int)state.range(1), 312, 256);
  editor_commit();
}
BENCHMARK(BM_brush_step)->ArgNames({"radius", "tool"})->Args({64, TOOL_RAISE})->Args({128, TOOL_RAISE})->Args({64, TOOL_SMOOTH});

void BM_smooth_strength_16(benchmark::State &state) {
  if (!load()) return state.SkipWithError("no practice track");
  editor.radius.value = 64;
  editor.strength.value = 16;
  for (auto _ : state) brush_step(TOOL_SMOOTH, 312, 256);
  editor_commit();
}
BENCHMARK(BM_smooth_strength_16);

void BM_snap(benchmark::State &state) {
  if (!load()) return state.SkipWithError("no practice track");
  editor.strength.value = 16;
  for (auto _ : state) snap_step(312, 256);
  editor_commit();
}
BENCHMARK(BM_snap);

void BM_commit(benchmark::State &state) {
  if (!load()) return state.SkipWithError("no practice track");
  for (auto _ : state) {
    editor.dirty = true;
    editor_commit();
  }
}
BENCHMARK(BM_commit);

void BM_tile_step_radius_128(benchmark::State &state) {
  if (!load()) return state.SkipWithError("no practice track");
  editor.mode = TOOL_TILEMAP;
  editor.radius.value = 128;
  for (auto _ : state) placement_drag(312, 256, 0);
  editor.mode = TOOL_RAISE;
}
BENCHMARK(BM_tile_step_radius_128);

void BM_save(benchmark::State &state) {
  if (!load()) return state.SkipWithError("no practice track");
  for (auto _ : state)
    if (!editor_save()) return state.SkipWithError("save failed");
}
BENCHMARK(BM_save)->Unit(benchmark::kMillisecond);

void BM_object_grid_rebuild_500(benchmark::State &state) {
  if (!load()) return state.SkipWithError("no practice track");
  while (statues.count < 500) statue_add(10.0f + (float)(statues.count % 40) * 12, 0, 10.0f + (float)(statues.count / 40) * 30, 0, "@haybale.jm", "@haybale.png", "@haybale.shp");
  for (auto _ : state) object_grid_rebuild();
}
BENCHMARK(BM_object_grid_rebuild_500);

}  // namespace
