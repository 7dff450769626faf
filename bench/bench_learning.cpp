// Line learning costs: game_tick with 40 bikes recording and testing for
// stops, learning on against off (microseconds per tick and their ratio);
// one line accepted into a full group, duplicate test and eviction included
// (against one 40-bike tick); and saving a full store safely (ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "game/game_tick.h"
#include "data/data.h"
#include "data/safe_write.h"
#include "race/timing.h"
#include "track/timing_gates.h"
#include "race/line_learning.h"
#include "robot/lines.h"
#include "sim/assembly.h"
#include "sim/bike_spec.h"
#include "sim/ground.h"
#include "sim/world.h"

namespace {

// Height function for the whole ground: it returns 0 everywhere, so every bike stands on the plane
// y = 0 whatever its x and z.
float flat_ground(float, float) { return 0; }

// fill_store writes GROUPS groups times LINE_SLOTS slots of POINTS-point lines, and the learn
// buffer in BM_accept_into_full_group holds the same POINTS, so the candidate is compared against
// lines of equal length.
constexpr int GROUPS = 30, POINTS = 64;

// Builds a throwaway world and tears it down again: a temporary data home, flat ground, one timing
// gate and the given number of bikes; the destructor frees learning, timing, world, ground and
// lines, then deletes the temporary directory.
struct bench_world {
  std::string home;
  explicit bench_world(int bikes) {
    char templ[] = "/tmp/kvbench.XXXXXX";
    // mkdtemp rewrites templ in place, so on success home is the new directory's name.
    home = mkdtemp(templ) ? templ : "/tmp";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("KV_HOME", KV_GAME_DIR, 1);
    data_reset();
    sim_ground.extent = 1024;
    sim_ground.min_height = 0;
    sim_ground.height_at = flat_ground;
    sim_world_create();
    // One far gate: timing is active, nobody ever crosses.
    timing_gates_reset();
    timing_gate &g = race_course.gates[race_course.gate_count++];
    g.position[0] = 5000;
    g.direction[0] = 1;
    g.radius = 1;
    race_course.sequence[race_course.first_count++] = 0;
    // The normal-lap sequence is stored after the first-lap entries; first_count is already 1
    // here, so gate 0 lands at index 1.
    race_course.sequence[race_course.first_count + race_course.normal_count++] = 0;
    race_course.first_segments = race_course.normal_segments = 1;
    race_course.active = true;
    race_start_tick = 0;
    for (int i = 0; i < bikes; i++) {
      // Specs repeat every 18 bikes; a null spec falls back to a fixed bike name.
      const bike_spec *spec = bike_spec_at(i % 18);
      bike *b = bike_create(spec ? spec->name : "crf250(2009)", i, "1", nullptr, nullptr, nullptr, nullptr);
      // A bike that fails to build leaves its slot empty, so fewer than `bikes` may race.
      if (!b) continue;
      // Eight bikes per row, 10 apart: bike 13 stands at x = 250, z = 210.
      bike_translate(b, 200 + (i % 8) * 10, 2, 200 + (i / 8) * 10);
      bike_slot_set(i, b, BIKE_LOCAL);  // every bike records, as replayed bikes would
      timing_set_present(i, true);
    }
  }
  ~bench_world() {
    learning_free_all();
    timing_bikes_reset();
    timing_gates_reset();
    sim_world_destroy();
    sim_ground_reset();
    lines_clear();
    std::string cmd = "rm -rf '" + home + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", home.c_str());
  }
};

// Builds a fresh 40-bike world for each call, runs 128 unmeasured ticks, then times `ticks` ticks;
// learning_enabled is put back to true so later benchmarks start with learning on.
double us_per_tick(bool learning, int ticks) {
  bench_world w(40);
  learning_enabled = learning;
  for (int i = 0; i < 128; i++) game_tick();  // settle
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < ticks; i++) game_tick();
  double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / ticks;
  learning_enabled = true;
  return us;
}

void BM_game_tick_40_learning(benchmark::State &state) {
  // Registered with Arg(0) and Arg(1): the same 40-bike tick with learning off, then on.
  const bool learning = state.range(0) != 0;
  bench_world w(40);
  learning_enabled = learning;
  for (auto _ : state) game_tick();
  learning_enabled = true;
}

// Off, on, off, on in one process; the counter is on / off.
void BM_learning_tick_ratio(benchmark::State &state) {
  double off = 0, on = 0;
  for (auto _ : state) {
    // Each iteration builds two worlds, off then on, so both see the same process state; the ratio
    // is taken from the summed times.
    off += us_per_tick(false, 512);
    on += us_per_tick(true, 512);
  }
  state.counters["on_over_off"] = off > 0 ? on / off : 0;
  state.counters["off_us"] = off / state.iterations();
}

void fill_store() {
  lines_prepare_counts(1, GROUPS - 1);
  line_point p[POINTS];
  for (int32_t g = 0; g < GROUPS; g++)
    for (int32_t s = 0; s < LINE_SLOTS; s++) {
      // Slot s gets x = s along the whole line and z stepping by -5 per point, so lines in
      // different slots never coincide.
      for (int i = 0; i < POINTS; i++) p[i] = {(float)s, 1, -5.0f * i, 40, 0.1f};
      line_add(g, s, p, POINTS, 1000, 2000);
    }
}

void BM_accept_into_full_group(benchmark::State &state) {
  bench_world w(1);
  fill_store();
  // Crossings at 640 and 1280 give the section from gate 0 to gate 1 a span of 640 ticks.
  timing_set_crossing(0, 0, 640);
  timing_set_crossing(0, 1, 1280);
  learn_buffer &b = learn_states[0].buffers[0];
  // The buffer is filled by hand: capacity and count both equal POINTS, and every iteration
  // overwrites all of it.
  b.points = (line_point *)calloc(POINTS, sizeof(line_point));
  b.capacity = b.n = POINTS;
  int64_t accepted = 0;
  float shift = 0;
  for (auto _ : state) {
    shift += 0.5f;  // never a duplicate of the line accepted before
    // x = 0.25 lies between the slot-0 and slot-1 lines of the full store, and the speed is 41
    // against their 40.
    for (int i = 0; i < POINTS; i++) b.points[i] = {0.25f, 1, -5.0f * i + shift, 41, 0.1f};
    accepted += learning_learn_section(0, 0, -1, 0, 1) != 0;
  }
  // The 40-bike tick is measured after the loop, as the scale the accept time is read against.
  double tick_us = us_per_tick(false, 256);
  state.counters["accepted"] = (double)accepted;
  state.counters["tick_us"] = tick_us;
}

void BM_lines_save_full_store(benchmark::State &state) {
  bench_world w(0);
  fill_store();
  // Each iteration saves the same full store again; a failed save ends the run with an error.
  for (auto _ : state)
    if (!data_save_safely("@bench/lines_amateur", "riding lines", [](data_stream *s, void *) { return lines_write(s); }, nullptr))
      state.SkipWithError("save failed");
}

}  // namespace

BENCHMARK(BM_game_tick_40_learning)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_learning_tick_ratio)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_accept_into_full_group)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_lines_save_full_store)->Unit(benchmark::kMillisecond);
