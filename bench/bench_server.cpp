// The race server's tick with 40 racing clients over an in-memory transport:
// each client's state every 4 ticks, the relay of 39 states to each, a clock
// every 32 ticks. Reported: microseconds per tick and its share of
// tick_length (target below 1/20), states relayed per second (40 x 32 x 39 =
// 49,920 expected) and bytes per client per second each way (about 60 KB/s
// to each client and 2 KB/s from it, from the layout).
//
// BM_server_tick_40_loopback is the same race over real UDP sockets on
// 127.0.0.1: the server's own socket and one per client, so the server's
// time includes its sendto and recvfrom calls (server_us_per_tick, timed
// around the server's tick alone, and server_cpu_us_per_tick, the thread's
// CPU time over the same span, which a loaded machine inflates less; the
// clients' reading and answering are left out), and the bytes are those the
// clients' sockets received.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/udp.h"
#include "tools/server/server_core.h"

namespace {

struct datagram {
  server_endpoint from;
  int length;
  uint8_t bytes[WIRE_SEND_MAX];
};

struct fixture {
  race_server server;
  std::vector<datagram> inbound;
  size_t next_in = 0;
  double now = 1;
  int64_t bytes_to[SERVER_CLIENTS] = {};
  // The handshake message each client must answer (type, race, rider slot).
  int last_type[SERVER_CLIENTS] = {}, last_slot[SERVER_CLIENTS] = {};
  int32_t race[SERVER_CLIENTS] = {}, id[SERVER_CLIENTS] = {};
} *bench;

server_endpoint endpoint(int i) { return {0x7f000001, (uint16_t)(7000 + i)}; }

bool send_to(void *, server_endpoint to, const uint8_t *b, int n) {
  int i = to.port - 7000;
  if (i < 0 || i >= SERVER_CLIENTS) return true;
  bench->bytes_to[i] += n;
  wire_message m;
  if (!wire_read_server(b, n, &m)) return true;
  if (m.type == MSG_WELCOME) bench->id[i] = m.client_id;
  if (m.type == MSG_RELIABLE) {  // acknowledged at once
    datagram d;
    d.from = to;
    d.length = wire_ack(d.bytes, i, bench->id[i], m.number);
    bench->inbound.push_back(d);
  }
  if (m.type == MSG_TRACK || m.type == MSG_RIDER || m.type == MSG_START || m.type == MSG_WELCOME) {
    bench->last_type[i] = m.type;
    bench->last_slot[i] = m.slot;
    if (m.type != MSG_WELCOME) bench->race[i] = m.race_id;
  }
  return true;
}

bool receive(void *, uint8_t *b, int capacity, int *length, int *full, server_endpoint *from) {
  if (bench->next_in >= bench->inbound.size()) {
    bench->inbound.clear();
    bench->next_in = 0;
    return false;
  }
  const datagram &d = bench->inbound[bench->next_in++];
  *from = d.from;
  *full = d.length;
  *length = d.length < capacity ? d.length : capacity;
  memcpy(b, d.bytes, (size_t)*length);
  return true;
}

double clock() { return bench->now; }

template <typename F>
void client_sends(int i, F build) {
  datagram d;
  d.from = endpoint(i);
  d.length = build(d.bytes);
  bench->inbound.push_back(d);
}

void tick() {
  bench->now += 1.0 / 128;
  server_tick(&bench->server);
}

// One flat track of four gates, laps enough never to finish, 40 riders
// awaited; only time-outs are logged.
server_config bench_config() {
  server_config c = {};
  strcpy(c.tracks[0].name, "flat");
  c.tracks[0].first_count = c.tracks[0].normal_count = 4;
  c.track_count = 1;
  c.laps = 1000;
  c.gate_drop_ticks = 128;
  c.wait_riders = 40;
  c.next_race_seconds = 15;
  c.log_line = [](void *, const char *line) {
    if (strstr(line, "timed out")) fprintf(stderr, "%s\n", line);
  };
  return c;
}

// 40 clients through the handshake, all placed in race 1.
void set_up() {
  bench = new fixture;
  const server_config c = bench_config();
  const server_transport_ops t = {send_to, receive, nullptr};
  server_init(&bench->server, &c, &t, clock);
  for (int i = 0; i < SERVER_CLIENTS; i++) client_sends(i, [](uint8_t *b) { return wire_hello(b, false); });
  tick();
  for (int i = 0; i < SERVER_CLIENTS; i++)
    client_sends(i, [&](uint8_t *b) { return wire_client_info(b, i, bench->id[i], 0, "yz250\n1\nbench"); });
  tick();
  for (int round = 0; round < 60; round++) {
    for (int i = 0; i < SERVER_CLIENTS; i++) {
      int type = bench->last_type[i];
      if (type == MSG_TRACK) client_sends(i, [&](uint8_t *b) { return wire_track_ack(b, i, bench->id[i], bench->race[i]); });
      if (type == MSG_RIDER)
        client_sends(i, [&](uint8_t *b) { return wire_rider_ack(b, i, bench->id[i], bench->race[i], bench->last_slot[i]); });
      if (type == MSG_START) client_sends(i, [&](uint8_t *b) { return wire_start_ack(b, i, bench->id[i], bench->race[i]); });
      bench->last_type[i] = 0;
    }
    tick();
  }
}

void BM_server_tick_40_racing(benchmark::State &state) {
  if (!bench) set_up();
  uint8_t packed[PACKED_STATE_SIZE] = {};
  static int32_t client_tick = 1000;  // rising across runs
  int64_t ticks = 0;
  const int64_t relayed0 = bench->server.states_relayed, in0 = bench->server.bytes_in;
  int64_t out0[SERVER_CLIENTS];
  memcpy(out0, bench->bytes_to, sizeof out0);
  for (auto _ : state) {
    if (bench->server.clients[0].stage == STAGE_FREE) state.SkipWithError("a client was dropped");
    if (ticks % 4 == 3) {  // every client's state arrives before the relay tick
      client_tick += 4;
      for (int i = 0; i < SERVER_CLIENTS; i++)
        client_sends(i, [&](uint8_t *b) {
          return wire_state(b, i, bench->id[i], bench->race[i], bench->server.races[1].tick, client_tick, packed);
        });
    }
    tick();
    ticks++;

  }
  const double seconds = ticks / 128.0;
  int64_t out = 0;
  for (int i = 0; i < SERVER_CLIENTS; i++) out += bench->bytes_to[i] - out0[i];
  state.counters["states_relayed_per_s"] = (double)(bench->server.states_relayed - relayed0) / seconds;
  state.counters["bytes_to_client_per_s"] = (double)out / (double)SERVER_CLIENTS / seconds;
  state.counters["bytes_from_client_per_s"] = (double)(bench->server.bytes_in - in0) / (double)SERVER_CLIENTS / seconds;
  // The time per tick (the benchmark's own column) is to stay below this.
  state.counters["target_us"] = 1e6 / 128 / 20;
}
BENCHMARK(BM_server_tick_40_racing)->Unit(benchmark::kMicrosecond);

// ---- over loopback sockets ----------------------------------------------

struct loopback_fixture {
  race_server server;
  udp_socket sock = {-1};
  uint16_t port = 0;
  udp_socket clients[SERVER_CLIENTS];
  uint16_t client_port[SERVER_CLIENTS] = {};
  int32_t id[SERVER_CLIENTS] = {}, race[SERVER_CLIENTS] = {};
  int last_type[SERVER_CLIENTS] = {}, last_slot[SERVER_CLIENTS] = {}, rider_slot[SERVER_CLIENTS] = {};
  int64_t bytes_to[SERVER_CLIENTS] = {};
  double now = 1;
  bool ok = true;
} *loop;

constexpr uint32_t LOOPBACK = 0x7f000001;

bool loop_send_to(void *, server_endpoint to, const uint8_t *b, int n) {
  int error = 0;
  return udp_send(&loop->sock, to.address, to.port, b, n, &error) == UDP_DONE;
}

bool loop_receive(void *, uint8_t *b, int capacity, int *length, int *full, server_endpoint *from) {
  int error = 0;
  return udp_receive(&loop->sock, b, capacity, length, full, &from->address, &from->port, &error) == UDP_DONE;
}

double loop_clock() { return loop->now; }

void client_send(int i, const uint8_t *b, int n) {
  int error = 0;
  udp_send(&loop->clients[i], LOOPBACK, loop->port, b, n, &error);
}

// Every client reads what arrived: ids from welcomes, the handshake step to
// answer, and every reliable message acknowledged at once.
void clients_read() {
  uint8_t b[WIRE_RECEIVE_MAX + 1];
  for (int i = 0; i < SERVER_CLIENTS; i++) {
    int length = 0, full = 0, error = 0;
    while (udp_receive(&loop->clients[i], b, sizeof b, &length, &full, nullptr, nullptr, &error) == UDP_DONE) {
      loop->bytes_to[i] += full;
      wire_message m;
      if (!wire_read_server(b, length, &m)) continue;
      if (m.type == MSG_WELCOME) {
        loop->id[i] = m.client_id;
        loop->last_slot[i] = m.slot;
      }
      if (m.type == MSG_RELIABLE) {
        uint8_t ack[16];
        client_send(i, ack, wire_ack(ack, loop->last_slot[i], loop->id[i], m.number));
      }
      if (m.type == MSG_TRACK || m.type == MSG_RIDER || m.type == MSG_START) {
        loop->last_type[i] = m.type;
        loop->race[i] = m.race_id;
        if (m.type == MSG_RIDER) loop->rider_slot[i] = m.slot;
      }
    }
  }
}

void loop_tick() {
  loop->now += 1.0 / 128;
  server_tick(&loop->server);
}

// 40 clients on their own sockets through the handshake, placed in race 1.
void loop_set_up() {
  loop = new loopback_fixture;
  for (udp_socket &c : loop->clients) c.fd = -1;
  loop->ok = udp_open(&loop->sock) && udp_bind(&loop->sock, LOOPBACK, 0, &loop->port);
  for (int i = 0; i < SERVER_CLIENTS && loop->ok; i++)
    loop->ok = udp_open(&loop->clients[i]) && udp_bind(&loop->clients[i], LOOPBACK, 0, &loop->client_port[i]);
  if (!loop->ok) return;
  const server_config c = bench_config();
  const server_transport_ops t = {loop_send_to, loop_receive, nullptr};
  server_init(&loop->server, &c, &t, loop_clock);
  uint8_t b[WIRE_SEND_MAX];
  for (int i = 0; i < SERVER_CLIENTS; i++) client_send(i, b, wire_hello(b, false));
  loop_tick();
  clients_read();
  for (int i = 0; i < SERVER_CLIENTS; i++)
    client_send(i, b, wire_client_info(b, loop->last_slot[i], loop->id[i], 0, "yz250\n1\nbench"));
  for (int round = 0; round < 120; round++) {
    loop_tick();
    clients_read();
    for (int i = 0; i < SERVER_CLIENTS; i++) {
      const int type = loop->last_type[i], s = loop->last_slot[i];
      if (type == MSG_TRACK) client_send(i, b, wire_track_ack(b, s, loop->id[i], loop->race[i]));
      if (type == MSG_RIDER) client_send(i, b, wire_rider_ack(b, s, loop->id[i], loop->race[i], loop->rider_slot[i]));
      if (type == MSG_START) client_send(i, b, wire_start_ack(b, s, loop->id[i], loop->race[i]));
      loop->last_type[i] = 0;
    }
  }
}

void BM_server_tick_40_loopback(benchmark::State &state) {
  if (!loop) loop_set_up();
  if (!loop->ok) {
    state.SkipWithError("no loopback sockets");
    return;
  }
  uint8_t packed[PACKED_STATE_SIZE] = {};
  static int32_t client_tick = 1000;
  int64_t ticks = 0;
  double server_seconds = 0, server_cpu = 0;
  const int64_t relayed0 = loop->server.states_relayed, in0 = loop->server.bytes_in;
  int64_t out0[SERVER_CLIENTS];
  memcpy(out0, loop->bytes_to, sizeof out0);
  for (auto _ : state) {
    if (server_client_count(&loop->server) < SERVER_CLIENTS) state.SkipWithError("a client was dropped");
    if (ticks % 4 == 3) {
      client_tick += 4;
      uint8_t b[WIRE_SEND_MAX];
      const server_race *r = server_current_race(&loop->server);
      for (int i = 0; i < SERVER_CLIENTS; i++)
        client_send(i, b, wire_state(b, loop->last_slot[i], loop->id[i], loop->race[i], r ? r->tick : 0, client_tick,
                                     packed));
    }
    const auto t0 = std::chrono::steady_clock::now();
    timespec c0, c1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
    loop_tick();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
    server_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    server_cpu += (double)(c1.tv_sec - c0.tv_sec) + (double)(c1.tv_nsec - c0.tv_nsec) * 1e-9;
    clients_read();
    ticks++;
  }
  const double seconds = ticks / 128.0;
  int64_t out = 0;
  for (int i = 0; i < SERVER_CLIENTS; i++) out += loop->bytes_to[i] - out0[i];
  state.counters["server_us_per_tick"] = ticks > 0 ? server_seconds * 1e6 / (double)ticks : 0;
  state.counters["server_cpu_us_per_tick"] = ticks > 0 ? server_cpu * 1e6 / (double)ticks : 0;
  state.counters["states_relayed_per_s"] = (double)(loop->server.states_relayed - relayed0) / seconds;
  state.counters["bytes_to_client_per_s"] = (double)out / (double)SERVER_CLIENTS / seconds;
  state.counters["bytes_from_client_per_s"] = (double)(loop->server.bytes_in - in0) / (double)SERVER_CLIENTS / seconds;
  state.counters["target_us"] = 1e6 / 128 / 20;
}
BENCHMARK(BM_server_tick_40_loopback)->Unit(benchmark::kMicrosecond);

}  // namespace
