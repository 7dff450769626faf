// The scene's processor work: ordering 5000 billboards (keys and the stable
// radix sort, against std::stable_sort of the same keys) and one tick of a
// full pool of 2000 roost particles over the default course (against a plain
// loop moving 2000 points). The full drawn frame is measured by running the
// game (see the README's "Cameras and the drawn world").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/run_options.h"
#include "data/data.h"
#include "render/billboard_draw.h"
#include "render/particles.h"
#include "track/billboards.h"
#include "track/surface.h"
#include "track/track_load.h"

namespace {

std::vector<billboard> scattered(int count) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> at(0, 2000);
  std::vector<billboard> items((size_t)count);
  for (billboard &b : items) {
    b = {};
    b.x = at(rng), b.z = at(rng), b.y = 10, b.size = 8, b.aspect = 0.5f;
    b.texture = 1 + rng() % 4;
    b.colour[3] = 255;
  }
  return items;
}

const float CAMERA[3] = {1000, 20, 2100}, BACKWARD[3] = {0, 0, 1};

void BM_billboard_order_radix(benchmark::State &state) {
  std::vector<billboard> items = scattered(5000);
  std::vector<int32_t> order;
  std::vector<uint32_t> keys;
  for (auto _ : state) {
    billboard_collect(items.data(), (int)items.size(), 2000, CAMERA, BACKWARD, &order, &keys);
    billboard_radix_sort(&order, &keys);
    benchmark::DoNotOptimize(order.data());
  }
}
BENCHMARK(BM_billboard_order_radix)->Unit(benchmark::kMicrosecond);

void BM_billboard_order_stable_sort_baseline(benchmark::State &state) {
  std::vector<billboard> items = scattered(5000);
  std::vector<int32_t> order;
  std::vector<uint32_t> keys;
  for (auto _ : state) {
    billboard_collect(items.data(), (int)items.size(), 2000, CAMERA, BACKWARD, &order, &keys);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return items[a].z < items[b].z; });
    benchmark::DoNotOptimize(order.data());
  }
}
BENCHMARK(BM_billboard_order_stable_sort_baseline)->Unit(benchmark::kMicrosecond);

bool load_course() {
  static bool loaded = false;
  if (loaded) return true;
  char templ[] = "/tmp/kvbench.XXXXXX";
  const char *home = mkdtemp(templ);
  setenv("XDG_DATA_HOME", home ? home : "/tmp", 1);
  setenv("KV_HOME", KV_GAME_DIR, 1);
  data_reset();
  loaded = track_load("dozavurozu");
  return loaded;
}

void BM_particles_step_full_pool(benchmark::State &state) {
  if (!load_course()) {
    state.SkipWithError("no course");
    return;
  }
  roost_params dirt = roost_defaults(ROOST_DIRT);
  dirt.drag = 0;
  for (auto _ : state) {
    state.PauseTiming();
    particles_clear();
    // High and rising: nothing lands during the measured tick.
    for (int k = 0; k < PARTICLE_POOL; k++) {
      roost_particle_spawn p = {{100 + (float)(k % 50), 200, 100 + (float)(k / 50)}, {1, 50, 1}, &dirt, 0};
      particle_emit(p);
    }
    state.ResumeTiming();
    particles_step();
    benchmark::DoNotOptimize(particles.live_count);
  }
}
BENCHMARK(BM_particles_step_full_pool)->Unit(benchmark::kMicrosecond);

void BM_particles_plain_loop_baseline(benchmark::State &state) {
  std::vector<float> p(PARTICLE_POOL * 6, 1.0f);
  for (auto _ : state) {
    for (int k = 0; k < PARTICLE_POOL; k++) {
      float *q = &p[(size_t)k * 6];
      for (int i = 0; i < 3; i++) q[i] += q[3 + i] / 128;
      q[4] -= 0.25f;
    }
    benchmark::DoNotOptimize(p.data());
  }
}
BENCHMARK(BM_particles_plain_loop_baseline)->Unit(benchmark::kMicrosecond);

}  // namespace
