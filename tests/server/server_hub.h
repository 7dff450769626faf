// The server core and its clients in one process on virtual time: raw
// scripted clients (datagrams built by hand) and the game's own session,
// over in-memory queues with an optional loss in both directions.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/message_log.h"
#include "config/settings.h"
#include "net/session.h"
#include "sim/world.h"
#include "tools/server/server_core.h"


using bytes = std::vector<uint8_t>;
inline const server_endpoint GAME = {0x7f000001, 5000};

// The client's side of the game for a fixture whose `current` holds a server
// on the "flat" track: it knows the track, sets races up, has the server's
// digest and a named rider; the session starts afresh.
template <class Fixture> void client_game_install() {
  net_game.track_known = [](const char *f) { return strcmp(f, "flat") == 0; };
  net_game.setup_race = [](const net_race_request *) { return true; };
  net_game.track_digest = [](uint8_t out[DIGEST_SIZE]) {
    memcpy(out, Fixture::current->server.config.tracks[0].digest, DIGEST_SIZE);
    return true;
  };
  net_game.player_description = [](slot_description *d) {
    strcpy(d->model, "yz250");
    strcpy(d->name, "player");
  };
  settings_defaults();
  message_log_clear();
  net_reset();
  sim_tick = 0;
}

struct hub {
  static hub *current;
  double now = 50;
  race_server &server = *new race_server;  // about 10 MB: not on the stack
  std::deque<std::pair<server_endpoint, bytes>> to_server;
  std::map<uint64_t, std::deque<bytes>> to_client;  // by endpoint
  net_transport_ops client_ops;
  std::vector<std::string> log;
  int loss = 0;  // percent of datagrams lost, both directions
  std::mt19937 rng{7};
  bool lost() { return loss > 0 && (int)(rng() % 100) < loss; }
  const net_transport_ops *old_transport = net_transport;
  net_game_ops old_game = net_game;
  double (*old_clock)() = net_clock;

  static uint64_t key(server_endpoint e) { return (uint64_t)e.address << 16 | e.port; }

  explicit hub(server_config c = config()) {
    current = this;
    server_transport_ops t = {
        [](void *, server_endpoint to, const uint8_t *b, int n) {
          if (current->lost()) return true;
          current->to_client[key(to)].emplace_back(b, b + n);
          return true;
        },
        [](void *, uint8_t *b, int capacity, int *length, int *full, server_endpoint *from) {
          if (current->to_server.empty()) return false;
          auto d = current->to_server.front();
          current->to_server.pop_front();
          *from = d.first;
          *full = (int)d.second.size();
          *length = *full < capacity ? *full : capacity;
          if (*length > 0) memcpy(b, d.second.data(), (size_t)*length);
          return true;
        },
        nullptr};
    server_init(&server, &c, &t, [] { return current->now; });
    // The game's session talks to the server as endpoint GAME.
    client_ops = {[](const char *, uint16_t) { return NET_OPEN_OK; },
                  [](const uint8_t *b, int n, const char **) {
                    if (current->lost()) return true;
                    current->to_server.push_back({GAME, bytes(b, b + n)});
                    return true;
                  },
                  [](uint8_t *b, int capacity, int *length, int *full, const char **) {
                    auto &q = current->to_client[key(GAME)];
                    if (q.empty()) return NET_NOTHING;
                    bytes d = q.front();
                    q.pop_front();
                    *full = (int)d.size();
                    *length = *full < capacity ? *full : capacity;
                    memcpy(b, d.data(), (size_t)*length);
                    return NET_RECEIVED;
                  },
                  [] {}};
    net_transport = &client_ops;
    net_clock = [] { return current->now; };
    client_game_install<hub>();
  }
  ~hub() {
    delete &server;
    net_reset();
    net_transport = old_transport;
    net_game = old_game;
    net_clock = old_clock;
    current = nullptr;
  }
  static server_config config() {
    server_config c = {};
    strcpy(c.tracks[0].name, "flat");
    for (int i = 0; i < DIGEST_SIZE; i++) c.tracks[0].digest[i] = (uint8_t)(3 * i);
    c.tracks[0].first_count = 2;
    c.tracks[0].normal_count = 2;
    c.track_count = 1;
    c.laps = 3;
    c.wait_seconds = 10;
    c.next_race_seconds = 15;
    c.log_line = [](void *, const char *line) { current->log.push_back(line); };
    c.gate_drop_ticks = 15 * 128;
    c.max_clients = 40;
    return c;
  }
  // A tick of both: the game's session and the server.
  void tick(int n = 1) {
    for (int i = 0; i < n; i++) {
      now += 1.0 / 128;
      net_session_step();
      if (net_server_has_tick()) sim_tick++;
      server_tick(&server);
    }
  }
  void raw(server_endpoint from, const uint8_t *b, int n) {
    if (!lost()) to_server.push_back({from, bytes(b, b + n)});
  }
  bool logged(const std::string &line) const {
    for (const std::string &l : log)
      if (l == line) return true;
    return false;
  }
  std::deque<bytes> &inbox(server_endpoint e) { return to_client[key(e)]; }
};
inline hub *hub::current = nullptr;

inline server_endpoint raw_client(int i) { return {0x7f000001, (uint16_t)(6000 + i)}; }

// A raw client through the handshake to started, placed or not.
struct raw_rider {
  server_endpoint e;
  int32_t slot = -1, id = 0, race = 0;
  int32_t next_reliable = 0;
  int32_t state_tick = 0;
};

// Sends the rider's next reliable message once (the test repeats it).
inline void send_reliable(hub &h, raw_rider &r, int subtype, const uint8_t *payload, int n, int32_t number = -1) {
  uint8_t b[WIRE_SEND_MAX];
  h.raw(r.e, b, wire_reliable(b, r.slot, r.id, number >= 0 ? number : r.next_reliable++, subtype, payload, n));
}

inline void send_crossing(hub &h, raw_rider &r, int32_t k, int32_t tick, int32_t number = -1) {
  uint8_t p[12];
  wire_put_int(p, r.race);
  wire_put_int(p + 4, k);
  wire_put_int(p + 8, tick);
  send_reliable(h, r, RELIABLE_CROSSINGS, p, 12, number);
}

// The messages of one type in the rider's inbox (left in place).
inline std::vector<wire_message> inbox_of(hub &h, const raw_rider &r, int type) {
  std::vector<wire_message> out;
  for (const bytes &d : h.inbox(r.e)) {
    wire_message m;
    if (wire_read_server(d.data(), (int)d.size(), &m) && m.type == type) out.push_back(m);
  }
  return out;
}
inline raw_rider describe_raw(hub &h, int i, const char *description) {
  raw_rider r;
  r.e = raw_client(i);
  uint8_t b[WIRE_SEND_MAX];
  h.raw(r.e, b, wire_hello(b, false));
  h.tick();
  wire_message m;
  bytes w = h.inbox(r.e).front();
  h.inbox(r.e).clear();
  EXPECT_TRUE(wire_read_server(w.data(), (int)w.size(), &m));
  r.slot = m.slot;
  r.id = m.client_id;
  h.raw(r.e, b, wire_client_info(b, r.slot, r.id, 0, description));
  h.tick();
  return r;
}

// The newest handshake message (track, rider or start) in the inbox.
inline bool last_handshake(hub &h, const raw_rider &r, bytes *out) {
  bool found = false;
  for (const bytes &d : h.inbox(r.e)) {
    int8_t t = d.empty() ? -1 : (int8_t)d[0];
    if (t == MSG_TRACK || t == MSG_RIDER || t == MSG_START) *out = d, found = true;
  }
  h.inbox(r.e).clear();
  return found;
}

// Each rider from the track to the start acknowledgment, side by side (a
// started rider must not fall silent while the others finish theirs).
inline void handshake_all(hub &h, std::vector<raw_rider *> riders) {
  uint8_t b[WIRE_SEND_MAX];
  std::vector<bool> done(riders.size(), false);
  for (int step = 0; step < 200; step++) {
    bool all = true;
    for (size_t i = 0; i < riders.size(); i++) {
      raw_rider &r = *riders[i];
      bytes last;
      if (done[i] || !last_handshake(h, r, &last)) {
        all = all && done[i];
        continue;
      }
      all = false;
      wire_message m;
      EXPECT_TRUE(wire_read_server(last.data(), (int)last.size(), &m));
      if (m.type == MSG_TRACK) {
        r.race = m.race_id;
        h.raw(r.e, b, wire_track_ack(b, r.slot, r.id, r.race));
      } else if (m.type == MSG_RIDER) {
        h.raw(r.e, b, wire_rider_ack(b, r.slot, r.id, r.race, m.slot));
      } else {
        h.raw(r.e, b, wire_start_ack(b, r.slot, r.id, r.race));
        done[i] = true;
      }
    }
    h.tick();
    if (all) break;
  }
  for (size_t i = 0; i < riders.size(); i++) EXPECT_TRUE(done[i]) << "no start for slot " << riders[i]->slot;
  for (raw_rider *r : riders) h.inbox(r->e).clear();
}

inline void handshake_raw(hub &h, raw_rider &r) { handshake_all(h, {&r}); }

inline raw_rider join_raw(hub &h, int i, const char *description) {
  raw_rider r = describe_raw(h, i, description);
  handshake_raw(h, r);
  return r;
}


// Ticks with the riders talking: a state every 32 ticks, and every server
// reliable in their inboxes acknowledged.
inline void tick_talking(hub &h, std::vector<raw_rider *> riders, int n) {
  uint8_t b[WIRE_SEND_MAX], state[PACKED_STATE_SIZE] = {};
  for (int i = 0; i < n; i++) {
    if (i % 32 == 0)
      for (raw_rider *r : riders) {
        h.raw(r->e, b, wire_state(b, r->slot, r->id, r->race, 0, ++r->state_tick, state));
        for (const wire_message &m : inbox_of(h, *r, MSG_RELIABLE)) h.raw(r->e, b, wire_ack(b, r->slot, r->id, m.number));
      }
    h.tick();
  }
}
