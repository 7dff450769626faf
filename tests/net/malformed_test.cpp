// Datagrams a hostile server or a spoofed sender might send: the client drops
// them or refuses the connection, never crashes, never writes outside a table.
#include <gtest/gtest.h>

#include <algorithm>

#include "net/net_fixture.h"

namespace {

bytes of(int n, const uint8_t *b) { return bytes(b, b + n); }

// Every server type cut short, unknown types, and the empty datagram.
std::vector<bytes> short_and_unknown() {
  std::vector<bytes> out;
  out.push_back({});
  for (int type = 0; type <= 18; type++) {
    int fixed = wire_server_fixed_size(type);
    for (int len = 1; len < fixed; len++) {
      bytes b((size_t)len, 0xff);
      b[0] = (uint8_t)type;
      out.push_back(b);
    }
  }
  for (int type : {-128, -1, 19, 127}) out.push_back(bytes(64, (uint8_t)type));
  return out;
}

void send_all(net_fixture &f, const std::vector<bytes> &list) {
  for (const bytes &b : list) f.server(b);
  f.step();
}

}  // namespace

TEST(Malformed, ShortAndUnknownMessagesChangeNothing) {
  net_fixture f;
  net_set_address("127.0.0.1");
  f.step();
  send_all(f, short_and_unknown());
  EXPECT_EQ(net.state, NET_CONTACTING);
  EXPECT_EQ(net.slot, RACE_SLOT_NONE);
  f.race();
  EXPECT_EQ(net.state, NET_RACING);
  int32_t tick = sim_tick, estimate = server_tick_estimate();
  send_all(f, short_and_unknown());
  EXPECT_EQ(net.state, NET_RACING);
  EXPECT_EQ(sim_tick, tick);
  EXPECT_EQ(server_tick_estimate(), estimate + 1);
  EXPECT_TRUE(net_session_active());
}

TEST(Malformed, SlotsOutsideTheTables) {
  for (int32_t slot : {-1, 41, INT32_MAX, INT32_MIN}) {
    net_fixture f;
    net_set_address("127.0.0.1");
    f.step();
    f.posted();
    f.server_build([&](uint8_t *b) { return wire_welcome(b, slot, 1, SERVER_PROTOCOL); });
    f.step();
    EXPECT_EQ(f.posted(), std::vector<std::string>({"Protocol error from server (welcome)\n", "Disconnecting\n"}))
        << slot;
    EXPECT_EQ(net.slot, RACE_SLOT_NONE);
  }
  for (int32_t slot : {-1, 41, INT32_MAX}) {
    net_fixture f;
    f.race(slot);
    EXPECT_EQ(net.state, NET_DISCONNECTING) << slot;
    EXPECT_EQ(f.setups, 0);
  }
  // Riders outside 0-39 are ignored.
  net_fixture f;
  net_set_address("127.0.0.1");
  f.step();
  f.server_build([](uint8_t *b) { return wire_welcome(b, 3, 1, SERVER_PROTOCOL); });
  f.step();
  f.server_build([&](uint8_t *b) { return wire_track(b, 7, 0, 3, 1792, f.digest, "flat"); });
  f.step();
  for (int32_t slot : {-1, 40, 41, INT32_MAX})
    f.server_build([&](uint8_t *b) { return wire_rider(b, 7, slot, "evil|%n%n\n%s%s\n%n"); });
  f.step();
  EXPECT_EQ(net.state, NET_TRACK_ACK);
  EXPECT_EQ(net.highest_rider_slot, RACE_SLOT_NONE);
}

TEST(Malformed, TrackValuesOutOfRange) {
  struct {
    int32_t limit, laps, drop;
  } cases[] = {{-1, 3, 0}, {0, -1, 0}, {0, 3, -1}, {(1 << 24) + 1, 3, 0}, {0, INT32_MAX, 0}, {0, 3, INT32_MIN}};
  for (auto c : cases) {
    net_fixture f;
    net_set_address("127.0.0.1");
    f.step();
    f.server_build([](uint8_t *b) { return wire_welcome(b, 3, 1, SERVER_PROTOCOL); });
    f.step();
    f.posted();
    f.server_build([&](uint8_t *b) { return wire_track(b, 7, c.limit, c.laps, c.drop, f.digest, "flat"); });
    f.step();
    EXPECT_EQ(f.posted()[0], "Protocol error from server (track)\n");
    EXPECT_EQ(net.state, NET_DISCONNECTING);
  }
}

TEST(Malformed, StatesRecordsBeyondTheDatagram) {
  net_fixture f;
  f.race();
  f.posted();
  uint8_t state[PACKED_STATE_SIZE] = {};
  struct {
    int32_t count;
    int records;  // records actually present
    bool too_small;
  } cases[] = {{-1, 0, false}, {22, 21, true}, {INT32_MAX, 2, true}, {2, 2, false}};
  for (auto c : cases) {
    uint8_t b[WIRE_SEND_MAX];
    wire_states(b, 7, 600, 0, c.count);
    int n = 17;
    for (int i = 0; i < c.records; i++) n = wire_put_state_record(b, i, 40 + i, 1, 600 + i, state);
    f.server(of(n, b));
    f.step();
    std::vector<std::string> p = f.posted();
    EXPECT_EQ(!p.empty() && p[0] == "State packet too small", c.too_small) << c.count;
    f.now += 1;  // past the repeat limit of that line
  }
  // Slot bits 40-63 never index the tables; the echo still updates the ping.
  for (int first : {40, 52}) {
    uint8_t b[WIRE_SEND_MAX];
    wire_states(b, 7, 700, 0, 12);
    for (int i = 0; i < 12; i++) wire_put_state_record(b, i, (uint32_t)(first + i), 5, 700, state);
    f.server(of(17 + 12 * STATE_RECORD_SIZE, b));
  }
  f.step();
  EXPECT_EQ(net.state, NET_RACING);
  // States with a tick below 1 are ignored.
  f.server_build([&](uint8_t *x) { return wire_states(x, 7, 0, 0, 0); });
  f.server_build([&](uint8_t *x) { return wire_states(x, 7, -1, 0, 0); });
  int32_t tick = sim_tick;
  f.step();
  EXPECT_EQ(sim_tick, tick);
}

TEST(Malformed, ReliableTooShortForItsSubtypeUsesUpItsNumber) {
  net_fixture f;
  f.race();
  f.sent.clear();
  uint8_t payload[8] = {7, 0, 0, 0};
  f.server_build([&](uint8_t *b) { return wire_server_reliable(b, 0, RELIABLE_CROSSINGS, payload, 7); });
  f.step();
  EXPECT_EQ(net.expected_reliable, 1);
  // Crossing records: k -1 and huge, slot out of range, n beyond the payload.
  int32_t records[] = {1, -1, 5, 2, INT32_MAX, 5, -1, 3, 5, 40, 3, 5, INT32_MAX, 3, 5};
  uint8_t p[256];
  int n = wire_crossings_payload(p, 7, 5, records);
  wire_put_int(p + 4, INT32_MAX);
  f.server_build([&](uint8_t *b) { return wire_server_reliable(b, 1, RELIABLE_CROSSINGS, p, n); });
  f.step();
  EXPECT_EQ(net.expected_reliable, 2);
}

TEST(Malformed, PeerTextsAreData) {
  net_fixture f;
  f.race();
  f.posted();
  const char evil[] = "%n%n%s%s\0after";
  f.server_build([&](uint8_t *b) {
    int n = wire_error(b, "");
    memcpy(b + n, evil, sizeof evil);
    return n + (int)sizeof evil;
  });
  f.step();
  std::vector<std::string> p = f.posted();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p[0], "%n%n%s%s");
  EXPECT_EQ(net.state, NET_DISCONNECTING);
}

// A hostile server repeating one error: the line shows at most once a second
// (on screen and in the log, which takes every posted line), and when it
// shows again it carries the count held back.
TEST(Malformed, RepeatedErrorsAreRateLimited) {
  net_fixture f;
  f.race();
  f.posted();
  auto flood = [&](int n) {
    for (int i = 0; i < n; i++) {
      uint8_t b[WIRE_SEND_MAX];
      wire_states(b, 7, 600, 0, 2);  // two records named, none present
      f.server(of(17, b));
    }
  };
  flood(500);
  f.step();
  flood(500);
  f.step(64);  // half a second on
  EXPECT_EQ(f.posted(), std::vector<std::string>({"State packet too small"}));
  f.now += 0.5;
  flood(3);
  f.step();
  EXPECT_EQ(f.posted(), std::vector<std::string>({"State packet too small (999 more)\n"}));
  // Another line is limited on its own; each error text from the server too.
  for (int i = 0; i < 50; i++) f.server_build([](uint8_t *b) { return wire_error(b, "go away"); });
  f.server_build([](uint8_t *b) { return wire_server_full(b); });
  f.step();
  std::vector<std::string> p = f.posted();
  EXPECT_EQ(std::count(p.begin(), p.end(), "go away"), 1);
  EXPECT_EQ(std::count(p.begin(), p.end(), "Server is full\n"), 1);
  EXPECT_EQ(p.size(), 3u);  // and "Disconnecting"
}
