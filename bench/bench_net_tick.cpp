// One client tick online with 39 remote riders: the session step taking a
// full inflow (a states message of 21 records and one of 18 every 4 ticks,
// 1867 bytes, about 60 KB/s) and the game tick, against the offline tick of
// 40 bikes in the same process. Target: below 1/8 of tick_length and below
// the offline tick; no allocation in steady state.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/game_tick.h"
#include "game/online_ops.h"
#include "data/data.h"
#include "net/session.h"
#include "replay/packed_state.h"
#include "sim/assembly.h"
#include "sim/bike_spec.h"
#include "sim/ground.h"
#include "sim/world.h"

namespace {

// Height function returning 0 everywhere: all 40 bikes rest on a flat plane.
float flat_ground(float, float) { return 0; }

// Prebuilt server traffic for one 4-tick cycle: two states messages, handed out one per receive
// call until pending reaches 0.
struct inflow {
  uint8_t messages[2][WIRE_SEND_MAX];
  int lengths[2];
  int pending;  // messages still to deliver this tick
  int32_t server_tick;
} feed;

// One packed state per slot, captured when the bike is built; slots 1 to 39 feed the state
// records.
uint8_t states[40][PACKED_STATE_SIZE];

// Transport stubs: opening and sending always succeed, and receiving draws only from feed.
net_open_result open_ok(const char *, uint16_t) { return NET_OPEN_OK; }
bool send_ok(const uint8_t *, int, const char **) { return true; }
net_receive_result receive_feed(uint8_t *b, int capacity, int *length, int *full, const char **) {
  if (feed.pending == 0) return NET_NOTHING;
  // With pending 2 this gives i = 0, then with pending 1 it gives i = 1, so messages go out in
  // order; once pending is 0 the session gets NET_NOTHING.
  int i = 2 - feed.pending--;
  *full = feed.lengths[i];
  *length = *full < capacity ? *full : capacity;
  memcpy(b, feed.messages[i], (size_t)*length);
  return NET_RECEIVED;
}
void close_none() {}
const net_transport_ops FEED_OPS = {open_ok, send_ok, receive_feed, close_none};

// The session's clock reads fake_now, which online_tick advances by 1/128 each tick, so session
// time follows ticks, not wall time.
double fake_now;
double bench_clock() { return fake_now; }
bool setup_none(const net_race_request *) { return true; }

void build_feed() {
  // Each cycle moves the server tick on by 4; the first message carries slots 1 to 21 and the
  // second slots 22 to 39, with record ids equal to the slot.
  feed.server_tick += 4;
  int32_t t = feed.server_tick;
  int n = wire_states(feed.messages[0], 7, t, 0, 21);
  for (int i = 0; i < 21; i++) wire_put_state_record(feed.messages[0], i, (uint32_t)(1 + i), 10, t, states[1 + i]);
  feed.lengths[0] = n;
  n = wire_states(feed.messages[1], 7, t, 0, 18);
  for (int i = 0; i < 18; i++) wire_put_state_record(feed.messages[1], i, (uint32_t)(22 + i), 10, t, states[22 + i]);
  feed.lengths[1] = n;
  feed.pending = 2;
}

struct bench_world {
  std::string home;
  explicit bench_world(bool online) {
    char templ[] = "/tmp/kvbench.XXXXXX";
    home = mkdtemp(templ) ? templ : "/tmp";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("KV_HOME", KV_GAME_DIR, 1);
    data_reset();
    sim_ground.extent = 1024;
    sim_ground.min_height = 0;
    sim_ground.height_at = flat_ground;
    sim_world_create();
    for (int i = 0; i < 40; i++) {
      const bike_spec *spec = bike_spec_at(i % 18);
      bike *b = bike_create(spec ? spec->name : "crf250(2009)", i, "1", nullptr, nullptr, nullptr, nullptr);
      if (!b) continue;
      bike_translate(b, 200 + (i % 8) * 10, 2, 200 + (i / 8) * 10);
      // Offline, every slot is a robot; online, slot 0 is local and slots 1 to 39 are remote.
      bike_slot_set(i, b, !online ? BIKE_ROBOT : i == 0 ? BIKE_LOCAL : BIKE_REMOTE);
      pack_bike_state(b, states[i]);
    }
    if (!online) return;
    net_transport = &FEED_OPS;
    net_clock = bench_clock;
    net_game.setup_race = setup_none;
    game_online_install(&net_online_ops);
    net_reset();
    // Place the session in a race as the server would: slot 0, race slot 0.
    net.connected = net.has_address = true;
    net.state = NET_RACING;
    net.slot = net.race_slot = 0;
    net.race_id = 7;
    feed.server_tick = 1000;
    sim_tick = 1000;
    // Client tick, server tick and estimate all start at 1000, level with feed.server_tick.
    net.last_server_tick = net.server_tick_estimate = 1000;
  }
  ~bench_world() {
    net_reset();
    // Puts the UDP transport back so nothing after this benchmark reads the fake feed.
    net_transport = &net_udp_transport;
    sim_world_destroy();
    sim_ground_reset();
    std::string cmd = "rm -rf '" + home + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", home.c_str());
  }
};

void online_tick() {
  // sim_tick starts at 1000, a multiple of 4, so the very first tick already receives a full feed.
  if (sim_tick % 4 == 0) build_feed();
  fake_now += 1.0 / 128;
  net_session_step();
  game_tick();
}

double seconds_per_tick(bool online, int ticks) {
  bench_world w(online);
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < ticks; i++) online ? online_tick() : game_tick();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / ticks;
}

void BM_net_client_tick_39_remote(benchmark::State &state) {
  // The offline world is built, timed and destroyed before the online one exists.
  double offline = seconds_per_tick(false, 256);
  bench_world w(true);
  auto t0 = std::chrono::steady_clock::now();
  int64_t ticks = 0;
  for (auto _ : state) {
    online_tick();
    ticks++;
  }
  double online = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / (double)ticks;
  state.counters["us_per_tick"] = online * 1e6;
  // Multiplying by 128 divides by a 1/128 s tick: 200 us per tick gives 0.0256.
  state.counters["share_of_tick_length"] = online * 128;  // target below 0.125
  state.counters["ratio_to_offline_40"] = offline > 0 ? online / offline : 0;  // target below 1
}

}  // namespace

BENCHMARK(BM_net_client_tick_39_remote)->Unit(benchmark::kMicrosecond);
