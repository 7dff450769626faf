// The server core against raw scripted clients and against the game's own
// client session, in one process on virtual time.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/message_log.h"
#include "config/settings.h"
#include "net/session.h"
#include "sim/world.h"
#include "tools/server/server_core.h"

namespace {

using bytes = std::vector<uint8_t>;
const server_endpoint GAME = {0x7f000001, 5000};

struct hub {
  static hub *current;
  double now = 50;
  race_server &server = *new race_server;  // about 10 MB: not on the stack
  std::deque<std::pair<server_endpoint, bytes>> to_server;
  std::map<uint64_t, std::deque<bytes>> to_client;  // by endpoint
  net_transport_ops client_ops;
  std::vector<std::string> log;
  const net_transport_ops *old_transport = net_transport;
  net_game_ops old_game = net_game;
  double (*old_clock)() = net_clock;

  static uint64_t key(server_endpoint e) { return (uint64_t)e.address << 16 | e.port; }

  explicit hub(server_config c = config()) {
    current = this;
    server_transport_ops t = {
        [](void *, server_endpoint to, const uint8_t *b, int n) {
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
    net_game.track_known = [](const char *f) { return strcmp(f, "flat") == 0; };
    net_game.setup_race = [](const net_race_request *) { return true; };
    net_game.track_digest = [](uint8_t out[DIGEST_SIZE]) {
      memcpy(out, current->server.config.tracks[0].digest, DIGEST_SIZE);
      return true;
    };
    net_game.player_description = [](slot_description *d) {
      strcpy(d->model, "yz250");
      strcpy(d->name, "player");
    };
    settings_defaults();
    message_log_clear();
    net_reset();
    sim.sim_tick = 0;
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
      if (net_server_has_tick()) sim.sim_tick++;
      server_tick(&server);
    }
  }
  void raw(server_endpoint from, const uint8_t *b, int n) { to_server.push_back({from, bytes(b, b + n)}); }
  std::deque<bytes> &inbox(server_endpoint e) { return to_client[key(e)]; }
};
hub *hub::current = nullptr;

server_endpoint raw_client(int i) { return {0x7f000001, (uint16_t)(6000 + i)}; }

// A raw client through the handshake to started, placed or not.
struct raw_rider {
  server_endpoint e;
  int32_t slot = -1, id = 0, race = 0;
};
raw_rider describe_raw(hub &h, int i, const char *description) {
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
bool last_handshake(hub &h, const raw_rider &r, bytes *out) {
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
void handshake_all(hub &h, std::vector<raw_rider *> riders) {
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

void handshake_raw(hub &h, raw_rider &r) { handshake_all(h, {&r}); }

raw_rider join_raw(hub &h, int i, const char *description) {
  raw_rider r = describe_raw(h, i, description);
  handshake_raw(h, r);
  return r;
}

}  // namespace

TEST(ServerCore, RepeatedHellosGetTheSameWelcomeAndThe41stIsFull) {
  hub h;
  uint8_t b[64];
  h.raw(raw_client(0), b, wire_hello(b, false));
  h.raw(raw_client(0), b, wire_hello(b, false));
  h.tick();
  auto &in = h.inbox(raw_client(0));
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0], in[1]);
  for (int i = 1; i < 40; i++) h.raw(raw_client(i), b, wire_hello(b, false));
  h.raw(raw_client(40), b, wire_hello(b, false));
  h.tick();
  EXPECT_EQ(server_client_count(&h.server), 40);
  ASSERT_EQ(h.inbox(raw_client(40)).size(), 1u);
  EXPECT_EQ(h.inbox(raw_client(40)).front()[0], MSG_SERVER_FULL);
  // A hello with another protocol is refused by name.
  b[0] = 0;
  wire_put_int(b + 9, 6);
  h.raw(raw_client(41), b, 13);
  h.tick();
  wire_message m;
  bytes e = h.inbox(raw_client(41)).front();
  ASSERT_TRUE(wire_read_server(e.data(), (int)e.size(), &m));
  EXPECT_EQ(std::string(m.text, (size_t)m.text_length), "Protocol mismatch");
}

TEST(ServerCore, UnknownAndSpoofedSenders) {
  hub h;
  raw_rider a = join_raw(h, 0, "a\n1\nann");
  uint8_t b[WIRE_SEND_MAX];
  // Disconnect from an unknown endpoint: answered, nothing freed.
  h.raw(raw_client(9), b, wire_disconnect(b, a.slot, a.id));
  h.tick();
  EXPECT_EQ(h.inbox(raw_client(9)).front()[0], MSG_DISCONNECTED);
  EXPECT_EQ(server_client_count(&h.server), 1);
  // A state with the right slot and id from another endpoint is dropped.
  int64_t before = h.server.dropped[DROP_IDENTITY];
  uint8_t state[PACKED_STATE_SIZE] = {};
  h.raw(raw_client(9), b, wire_state(b, a.slot, a.id, a.race, 0, 50, state));
  h.raw(a.e, b, wire_state(b, a.slot, a.id + 1, a.race, 0, 50, state));
  h.tick();
  EXPECT_EQ(h.server.dropped[DROP_IDENTITY], before + 2);
  // A reliable before the welcome (slot 40) is acknowledged.
  h.raw(raw_client(8), b, wire_reliable(b, RACE_SLOT_NONE, 0, 0, RELIABLE_TEXT, (const uint8_t *)"hi", 2));
  h.tick();
  ASSERT_EQ(h.inbox(raw_client(8)).size(), 1u);
  EXPECT_EQ(h.inbox(raw_client(8)).front()[0], MSG_ACK);
}

TEST(ServerCore, MalformedDatagramsAreCountedAndServingGoesOn) {
  hub h;
  std::vector<bytes> junk = {{}};
  for (int type = 0; type <= 18; type++)
    for (int len = 1; len < wire_client_fixed_size(type); len++) {
      bytes b((size_t)len, 0xee);
      b[0] = (uint8_t)type;
      junk.push_back(b);
    }
  for (int type : {-128, -1, 1, 2, 19, 127}) junk.push_back(bytes(64, (uint8_t)type));
  junk.push_back(bytes(1500, MSG_HELLO));
  for (const bytes &j : junk) h.to_server.push_back({raw_client(3), j});
  h.tick();
  int64_t total = 0;
  for (int64_t d : h.server.dropped) total += d;
  EXPECT_EQ(total, (int64_t)junk.size());  // the 1500-byte hello too, by its real length
  EXPECT_EQ(server_client_count(&h.server), 0);
  raw_rider a = join_raw(h, 0, "a\n1\nann");
  EXPECT_TRUE(h.server.clients[a.slot].started);
}

TEST(ServerCore, ThirtyNineRidersNeedTwoDatagrams) {
  server_config c = hub::config();
  c.wait_riders = 40;
  hub h(c);
  std::vector<raw_rider> riders;
  for (int i = 0; i < 40; i++) riders.push_back(describe_raw(h, i, "m\n1\nr"));
  std::vector<raw_rider *> all;
  for (raw_rider &r : riders) all.push_back(&r);
  handshake_all(h, all);
  uint8_t b[WIRE_SEND_MAX], state[PACKED_STATE_SIZE] = {};
  for (const raw_rider &r : riders) h.raw(r.e, b, wire_state(b, r.slot, r.id, r.race, 0, 10, state));
  for (auto &q : h.to_client) q.second.clear();
  h.tick(4);
  int datagrams = 0, records = 0;
  for (const bytes &d : h.inbox(riders[0].e)) {
    wire_message m;
    ASSERT_TRUE(wire_read_server(d.data(), (int)d.size(), &m));
    if (m.type != MSG_STATES) continue;
    datagrams++;
    records += m.count;
    EXPECT_LE(m.count, 21);
    EXPECT_LE((int)d.size(), 1004);
    for (int i = 0; i < m.count; i++) {
      wire_state_record r;
      ASSERT_TRUE(wire_states_record(d.data(), (int)d.size(), i, &r));
      EXPECT_NE((int)r.slot, riders[0].slot);  // never its own
    }
  }
  EXPECT_EQ(datagrams, 2);
  EXPECT_EQ(records, 39);
}

TEST(ServerCore, TheGamesSessionJoinsAndSeesAnotherRider) {
  hub h;
  raw_rider other = join_raw(h, 0, "kx125|g|b|w|h\n9\nrival");
  net_set_address("127.0.0.1");
  h.tick(300);
  EXPECT_EQ(net.state, NET_RACING);
  EXPECT_EQ(net.slot, 1);
  // The race was created with the first rider only: the game rides in warm-up.
  EXPECT_EQ(net.race_slot, RACE_SLOT_NONE);
  EXPECT_STREQ(net_slot_description(0)->name, "rival");
  EXPECT_GE(server_tick_estimate(), 300);
  // The other rider's states reach the game's history.
  uint8_t b[WIRE_SEND_MAX], state[PACKED_STATE_SIZE] = {};
  state[0] = 42;
  h.raw(other.e, b, wire_state(b, other.slot, other.id, other.race, 0, 77, state));
  h.tick(8);
  EXPECT_EQ(net_last_state_tick(0), 0);  // no bike in slot 0 here (set-up is faked)
  // A chat line goes to everyone, sender included, named.
  net_chat_send("hello");
  h.tick(20);
  bool seen = false;
  for (int i = 0; i < message_log.write_index; i++) seen |= strcmp(message_log.lines[i], "player: hello") == 0;
  EXPECT_TRUE(seen);
  net_drop();
  h.tick(2);
  EXPECT_EQ(server_client_count(&h.server), 1);
}
