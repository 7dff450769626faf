// The game tick against the physics floor, in CPU time of this thread (the
// machine may be shared): every figure is also printed as a ratio to the floor
// measured in the same run.
//
// The floor: the game's own bikes (1, 8, 40) standing on flat ground with one
// soft tyre contact per wheel and nothing else, the world step alone. The
// game tick: 40 robots on the real track with the game's collision shapes,
// packed on the start pad before the gate drops, then racing (a state half a
// minute after the drop of a fixed-seed race), and resting (the same bikes
// spread 30 ft apart and left alone).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "game/game_tick.h"
#include "base/run_options.h"
#include "config/controls.h"
#include "config/settings.h"
#include "data/data.h"
#include "platform/clock.h"
#include "race/lineup.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "race/timing.h"
#include "sim/assembly.h"
#include "sim/bike.h"
#include "sim/bike_spec.h"
#include "sim/contact.h"
#include "sim/ground.h"
#include "sim/world.h"
#include "track/heightfield.h"

// Every allocation of the process is counted (C++ new and C malloc, which
// ODE uses), so the benchmark shows what a game tick allocates once the race
// runs. glibc's own entry points do the work.
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}
static long long news = 0, mallocs = 0;

extern "C" void *malloc(size_t size) {
  mallocs++;
  return __libc_malloc(size);
}
extern "C" void *calloc(size_t n, size_t size) {
  mallocs++;
  return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, size_t size) {
  mallocs++;
  return __libc_realloc(p, size);
}
extern "C" void free(void *p) { __libc_free(p); }

void *operator new(size_t size) {
  news++;
  if (void *p = __libc_malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { __libc_free(p); }
void operator delete(void *p, size_t) noexcept { __libc_free(p); }

namespace {

std::string make_home() {
  char templ[] = "/tmp/kvbench.XXXXXX";
  std::string home = mkdtemp(templ) ? templ : "/tmp";
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("KV_HOME", KV_GAME_DIR, 1);
  data_reset();
  return home;
}

void remove_home(const std::string &home) {
  std::string cmd = "rm -rf '" + home + "'";
  if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", home.c_str());
}

float flat_ground(float, float) { return 0; }

// One soft contact under each wheel on the plane y = 0, as the tyre contact
// would make it (no rolling resistance, no terrain query).
void floor_contacts(bike *b) {
  for (wheel_contact &w : b->wheels) {
    if (!w.body) continue;
    const dReal *c = dBodyGetPosition(w.body);
    double depth = w.major_radius + w.minor_radius - c[1];
    if (!(depth > 0)) continue;
    tyre_softness soft = tyre_softness_at(depth, w.minor_radius);
    dContact contact;
    memset(&contact, 0, sizeof contact);
    contact.surface.mode = TYRE_CONTACT_MODE;
    contact.surface.mu = 1;
    contact.surface.soft_erp = soft.erp;
    contact.surface.soft_cfm = soft.cfm;
    contact.geom.pos[0] = c[0];
    contact.geom.pos[1] = 0;
    contact.geom.pos[2] = c[2];
    contact.geom.normal[1] = 1;
    contact.geom.depth = depth;
    dJointID j = dJointCreateContact(sim.physics_world, sim.contact_group, &contact);
    dJointAttach(j, w.body, 0);
  }
}

// CPU seconds per step of the floor with `bikes` bikes.
double floor_seconds(int bikes, int steps) {
  std::string home = make_home();
  sim_ground.extent = 1024;
  sim_ground.min_height = 0;
  sim_ground.height_at = flat_ground;
  sim_world_create();
  for (int i = 0; i < bikes; i++) {
    const bike_spec *spec = bike_spec_at(i % 18);
    bike *b = bike_create(spec ? spec->name : "crf250(2009)", i, "1", nullptr, nullptr, nullptr, nullptr);
    if (!b) continue;
    bike_translate(b, 200 + (i % 8) * 10, 0, 200 + (i / 8) * 10);
    bike_slot_set(i, b, BIKE_ROBOT);
  }
  auto step = [bikes] {
    for (int s = 0; s < bikes; s++)
      if (bike *b = bike_slot_bike(s)) floor_contacts(b);
    sim_world_step();
  };
  for (int i = 0; i < 64; i++) step();  // settle onto the contacts
  double t0 = thread_cpu_seconds();
  for (int i = 0; i < steps; i++) step();
  double t = (thread_cpu_seconds() - t0) / steps;
  sim_world_destroy();
  sim_ground_reset();
  remove_home(home);
  return t;
}

// The 40-bike floor of this run, measured once for the floor table.
double floor_40() {
  static double t = floor_seconds(40, 512);
  return t;
}

void BM_floor(benchmark::State &state) {
  const int bikes = (int)state.range(0);
  double t = 0;
  for (auto _ : state) t = floor_seconds(bikes, 256);
  state.counters["floor_ms"] = 1e3 * t;
  state.counters["per_bike_us"] = 1e6 * t / bikes;
  state.counters["x_floor40"] = t / floor_40();
}

enum race_state { RACE_PACKED, RACE_RACING, RACE_RESTING };

// A fixed-seed race of 40 amateur robots, brought to the state asked for.
bool race_start(race_state which) {
  action_table_reset();
  run_options_defaults(&run_opts);
  run_opts.learn_lines = false;
  settings_defaults();
  controls_resolve();
  session_world_create();
  session_clear_slots();
  sim_tick = 7;
  int32_t lineup[LINEUP_GATES];
  for (int g = 0; g < LINEUP_GATES; g++) lineup[g] = LINEUP_ROBOT;
  race_setup_args a = {};
  a.lineup = lineup;
  a.laps = 3;
  a.skill = 1;
  a.track = "dozavurozu";
  if (!race_setup(a)) return false;
  if (which == RACE_PACKED) {
    for (int i = 0; i < 256; i++) game_tick();  // settled on the pad, the gate still up
    return true;
  }
  if (which == RACE_RACING) {
    while (sim_tick < race_start_tick + 30 * 128) game_tick();
    return true;
  }
  // Resting: lifted onto the ground 30 ft apart, riders on, nobody riding.
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    bike *b = bike_slot_bike(s);
    if (!b) continue;
    const dReal *p = dBodyGetPosition(b->chassis);
    double x = terrain.extent / 2 + (s % 8 - 4) * 30, z = terrain.extent / 2 + (s / 8 - 2) * 30;
    bike_translate(b, x - p[0], height_at((float)x, (float)z) + 2 - p[1], z - p[2]);
    bike_slot_set(s, b, BIKE_LOCAL);
  }
  for (int i = 0; i < 256; i++) game_tick();
  return true;
}

void BM_game_tick_40(benchmark::State &state) {
  const race_state which = (race_state)state.range(0);
  // The floor just before and just after the ticks: a shared machine's
  // speed drifts, and the ratio should compare like with like.
  const double floor_before = floor_seconds(40, 512);
  std::string home = make_home();
  if (!race_start(which)) {
    state.SkipWithError("no race on dozavurozu");
    session_shutdown();
    controls_release();
    remove_home(home);
    return;
  }
  // The phase shares first: the profile's clock reads cost time.
  game_tick_profile = {};
  game_tick_profile.enabled = true;
  for (int i = 0; i < 256; i++) game_tick();
  game_tick_profile.enabled = false;
  int64_t ticks = 0;
  const long long news_before = news, mallocs_before = mallocs;
  const double t0 = thread_cpu_seconds();
  for (auto _ : state) {
    game_tick();
    ticks++;
  }
  const double per_tick = ticks ? (thread_cpu_seconds() - t0) / ticks : 0;
  const long long tick_news = news - news_before, tick_mallocs = mallocs - mallocs_before;
  session_shutdown();
  const double floor = 0.5 * (floor_before + floor_seconds(40, 512));
  state.counters["tick_ms"] = 1e3 * per_tick;
  state.counters["floor_ms"] = 1e3 * floor;
  state.counters["x_floor"] = floor > 0 ? per_tick / floor : 0;
  state.counters["news_per_tick"] = ticks ? (double)tick_news / ticks : 0;
  state.counters["mallocs_per_tick"] = ticks ? (double)tick_mallocs / ticks : 0;
  double total = 0;
  for (double s : game_tick_profile.seconds) total += s;
  static const char *const keys[PHASE_COUNT] = {"ground%", "bikes%", "ode%", "robots%",
                                                "bike_step%", "timing%", "packing%", "other%"};
  for (int k = 0; k < PHASE_COUNT; k++)
    state.counters[keys[k]] = total > 0 ? 100 * game_tick_profile.seconds[k] / total : 0;
  // The world step alone against the floor, and everything else: the step
  // is the part the contact model decides, the rest is the project's own.
  const double step_share = total > 0 ? game_tick_profile.seconds[PHASE_STEP] / total : 0;
  state.counters["ode_x_floor"] = floor > 0 ? step_share * per_tick / floor : 0;
  state.counters["rest_x_floor"] = floor > 0 ? (1 - step_share) * per_tick / floor : 0;
  controls_release();
  remove_home(home);
}

}  // namespace

BENCHMARK(BM_floor)->Arg(1)->Arg(8)->Arg(40)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_game_tick_40)
    ->ArgName("packed0_racing1_resting2")
    ->Arg(RACE_PACKED)
    ->Arg(RACE_RACING)
    ->Arg(RACE_RESTING)
    ->Iterations(512)
    ->Unit(benchmark::kMicrosecond);
