// Races on the server core: waiting for riders, timing from the crossing
// reports, the order, the next race on the next track, restarts, a client
// held in an old race's handshake, probes and time-outs, and the crossing
// relay under loss.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "server_hub.h"

namespace {

server_config two_tracks(int wait_riders, int laps) {
  server_config c = hub::config();
  strcpy(c.tracks[1].name, "hills");
  c.tracks[1].first_count = 1;
  c.tracks[1].normal_count = 3;
  c.track_count = 2;
  c.wait_riders = wait_riders;
  c.laps = laps;
  return c;
}

// Acknowledges every server reliable in the inbox (numbers in order) and
// returns the texts and crossings acted on.
struct reliable_reader {
  int32_t expected = 0;
  std::vector<std::string> texts;
  std::vector<std::array<int32_t, 3>> crossings;
  void read(hub &h, raw_rider &r) {
    uint8_t b[64];
    for (const wire_message &m : inbox_of(h, r, MSG_RELIABLE)) {
      h.raw(r.e, b, wire_ack(b, r.slot, r.id, m.number));
      if (m.number != expected) continue;
      expected++;
      if (m.subtype == RELIABLE_TEXT) texts.emplace_back(m.text, (size_t)m.text_length);
      int32_t race, usable;
      if (m.subtype == RELIABLE_CROSSINGS && wire_crossings_header(m.payload, m.payload_length, &race, &usable))
        for (int32_t i = 0; i < usable; i++) {
          int32_t s, k, t;
          wire_crossings_record(m.payload, i, &s, &k, &t);
          crossings.push_back({s, k, t});
        }
    }
  }
};

bool has_message(hub &h, const raw_rider &r, int type) { return !inbox_of(h, r, type).empty(); }

}  // namespace

TEST(ServerRaces, WaitingThenARaceToItsOrderThenTheNextOnTheNextTrack) {
  hub h(two_tracks(2, 1));
  raw_rider a = describe_raw(h, 0, "m\n1\nann");
  h.tick();
  reliable_reader ra, rb;
  ra.read(h, a);
  EXPECT_EQ(ra.texts, std::vector<std::string>{"Waiting for 1 more riders"});
  EXPECT_FALSE(has_message(h, a, MSG_TRACK));
  EXPECT_EQ(h.server.race_id, 0);
  raw_rider b = describe_raw(h, 1, "m\n2\nbob");
  EXPECT_EQ(h.server.race_id, 1);
  ASSERT_TRUE(has_message(h, a, MSG_TRACK));
  handshake_all(h, {&a, &b});
  ASSERT_TRUE(h.server.clients[a.slot].started && h.server.clients[b.slot].started);
  // One lap on F = 2, N = 2: the finish is the second gate. Bob crosses it first.
  send_crossing(h, a, 0, 10);
  send_crossing(h, b, 0, 11);
  send_crossing(h, b, 1, 19);
  send_crossing(h, a, 1, 20);
  h.tick(2);
  EXPECT_TRUE(h.logged("race 1 order: 1 0"));
  rb.read(h, b);
  h.tick(2);
  rb.read(h, b);
  EXPECT_EQ(rb.crossings, (std::vector<std::array<int32_t, 3>>{{0, 0, 10}, {0, 1, 20}}));  // never its own
  // The next race follows 15 s later: told until acknowledged, then the next track.
  tick_talking(h, {&a, &b}, 14 * 128);
  EXPECT_EQ(h.server.race_id, 1);
  for (auto &q : h.to_client) q.second.clear();
  tick_talking(h, {&a, &b}, 2 * 128);
  EXPECT_EQ(h.server.race_id, 2);
  auto news = inbox_of(h, a, MSG_NEW_RACE);
  ASSERT_GE(news.size(), 3u);  // every half second
  EXPECT_EQ(news[0].race_id, 2);
  uint8_t buf[64];
  h.raw(a.e, buf, wire_restart_ack(buf, a.slot, a.id, 2));
  h.inbox(a.e).clear();
  h.tick();
  auto tracks = inbox_of(h, a, MSG_TRACK);
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(std::string(tracks[0].text, (size_t)tracks[0].text_length), "hills");
  h.inbox(a.e).clear();
  h.tick(128);
  EXPECT_TRUE(inbox_of(h, a, MSG_NEW_RACE).empty());
}

TEST(ServerRaces, AloneARestartIsAtOnceAndAClientInTheOldHandshakeFinishesIt) {
  hub h;
  raw_rider a = join_raw(h, 0, "m\n1\nann");
  EXPECT_EQ(h.server.race_id, 1);
  // Bob joins the running race: warm-up, and he hears of Ann as its rider.
  raw_rider b = describe_raw(h, 1, "m\n2\nbob");
  auto tracks = inbox_of(h, b, MSG_TRACK);
  ASSERT_EQ(tracks.size(), 1u);
  b.race = tracks[0].race_id;
  uint8_t buf[WIRE_SEND_MAX];
  h.inbox(b.e).clear();
  h.raw(b.e, buf, wire_track_ack(buf, b.slot, b.id, 1));
  h.tick();
  auto riders = inbox_of(h, b, MSG_RIDER);
  ASSERT_EQ(riders.size(), 1u);
  EXPECT_EQ(riders[0].slot, a.slot);
  // A repeated acknowledgment gets the same rider.
  h.inbox(b.e).clear();
  h.raw(b.e, buf, wire_track_ack(buf, b.slot, b.id, 1));
  h.tick();
  ASSERT_EQ(inbox_of(h, b, MSG_RIDER).size(), 1u);
  EXPECT_EQ(inbox_of(h, b, MSG_RIDER)[0].slot, a.slot);
  h.inbox(b.e).clear();
  // Ann, the only placed rider, asks for a restart: race 2 at once.
  h.raw(a.e, buf, wire_restart_request(buf, a.slot, a.id));
  h.tick();
  EXPECT_EQ(h.server.race_id, 2);
  EXPECT_TRUE(has_message(h, a, MSG_NEW_RACE));
  // Bob finishes race 1's handshake (a warm-up start), then hears of race 2.
  h.raw(b.e, buf, wire_rider_ack(buf, b.slot, b.id, 1, a.slot));
  h.tick();
  auto starts = inbox_of(h, b, MSG_START);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].race_id, 1);
  EXPECT_EQ(starts[0].slot, RACE_SLOT_NONE);
  EXPECT_FALSE(has_message(h, b, MSG_NEW_RACE));
  h.inbox(b.e).clear();
  h.raw(b.e, buf, wire_start_ack(buf, b.slot, b.id, 1));
  h.tick();
  auto news = inbox_of(h, b, MSG_NEW_RACE);
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0].race_id, 2);
  // In race 2 both are placed.
  h.inbox(b.e).clear();
  h.raw(b.e, buf, wire_restart_ack(buf, b.slot, b.id, 2));
  h.tick();
  b.race = 2;
  h.raw(a.e, buf, wire_restart_ack(buf, a.slot, a.id, 2));
  h.tick();
  a.race = 2;
  handshake_all(h, {&a, &b});
  const server_race *r = server_current_race(&h.server);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->placed[a.slot] && r->placed[b.slot]);
  // A crossing of the old race counts for nothing.
  a.race = 1;
  send_crossing(h, a, 0, 5);
  h.tick();
  EXPECT_EQ(h.server.log_count, 0);
  EXPECT_EQ(h.server.dropped[DROP_CROSSING], 1);
}

TEST(ServerRaces, WithTwoPlacedHalfMustAskAndAWaitTimesOut) {
  server_config c = hub::config();
  c.wait_riders = 3;
  c.wait_seconds = 5;
  hub h(c);
  raw_rider a = describe_raw(h, 0, "m\n1\nann");
  raw_rider b = describe_raw(h, 1, "m\n2\nbob");
  h.tick(4 * 128);
  EXPECT_EQ(h.server.race_id, 0);
  h.tick(128 + 10);
  EXPECT_EQ(h.server.race_id, 1);  // 5 s after the first began waiting
  handshake_all(h, {&a, &b});
  uint8_t buf[64];
  h.raw(a.e, buf, wire_restart_request(buf, a.slot, a.id));
  h.tick();
  EXPECT_EQ(h.server.race_id, 2);  // one of two is half
}

TEST(ServerRaces, SilentRidersTimeOutAndWarmupRidersAreProbed) {
  hub h;
  raw_rider a = join_raw(h, 0, "m\n1\nann");
  raw_rider b = join_raw(h, 1, "m\n2\nbob");  // warm-up
  reliable_reader rb;
  uint8_t buf[WIRE_SEND_MAX], state[PACKED_STATE_SIZE] = {};
  int probes = 0;
  for (int i = 0; i < 12 * 128; i++) {
    for (const wire_message &m : inbox_of(h, b, MSG_RELIABLE)) probes += m.subtype == 0;
    rb.read(h, b);
    h.inbox(b.e).clear();
    if (i == 0) h.raw(a.e, buf, wire_state(buf, a.slot, a.id, a.race, 0, 10, state));
    h.tick();
  }
  EXPECT_GE(probes, 2);
  EXPECT_TRUE(h.logged("slot 0 timed out"));  // Ann fell silent
  EXPECT_EQ(h.server.clients[a.slot].stage, STAGE_FREE);
  EXPECT_EQ(h.server.clients[b.slot].stage, STAGE_DESCRIBED);  // Bob answered the probes
  EXPECT_TRUE(h.logged("race 1 has no riders left"));
}

TEST(ServerRaces, CrossingsArriveOnceAndInOrderUnderThirtyPercentLoss) {
  server_config c = hub::config();
  c.wait_riders = 2;
  c.laps = 1000;
  hub h(c);
  raw_rider a = describe_raw(h, 0, "m\n1\nann");
  raw_rider b = describe_raw(h, 1, "m\n2\nbob");
  handshake_all(h, {&a, &b});
  h.loss = 30;
  reliable_reader ra, rb;
  uint8_t buf[WIRE_SEND_MAX], state[PACKED_STATE_SIZE] = {};
  const int32_t total = 60;
  int32_t acked = 0;  // Ann's crossings the server has acknowledged
  for (int i = 0; i < 200 * 128 && (acked < total || (int)rb.crossings.size() < total); i++) {
    for (const wire_message &m : inbox_of(h, a, MSG_ACK))
      if (m.number == acked) acked++;
    ra.read(h, a);  // the "Waiting for ..." line
    h.inbox(a.e).clear();
    if (acked < total && i % 64 == 0) send_crossing(h, a, acked, 10 + acked, acked);  // resend every 0.5 s
    if (i % 32 == 0) {  // both keep talking
      h.raw(a.e, buf, wire_state(buf, a.slot, a.id, a.race, 0, 10 + i, state));
      h.raw(b.e, buf, wire_state(buf, b.slot, b.id, b.race, 0, 10 + i, state));
    }
    rb.read(h, b);
    h.inbox(b.e).clear();
    h.tick();
  }
  ASSERT_EQ((int)rb.crossings.size(), total);
  for (int32_t k = 0; k < total; k++) EXPECT_EQ(rb.crossings[k], (std::array<int32_t, 3>{a.slot, k, 10 + k}));
  int64_t dropped = 0;
  for (int64_t d : h.server.dropped) dropped += d;
  EXPECT_EQ(dropped, 0);
}

TEST(ServerRaces, CrossingReportsAreChecked) {
  hub h;
  raw_rider a = join_raw(h, 0, "m\n1\nann");
  raw_rider w = join_raw(h, 1, "m\n2\nwes");  // warm-up: its reports don't count
  const int64_t before = h.server.dropped[DROP_CROSSING];
  struct {
    raw_rider *r;
    int32_t race, k, tick;
  } bad[] = {
      {&a, 2, 0, 5},         // another race
      {&a, 1, 4, 5},         // more than 3 ahead of nothing yet
      {&a, 1, -1, 5},        // negative gate
      {&a, 1, 0, -1},        // negative tick
      {&a, 1, 0, 1 << 28},   // far in the future
      {&w, 1, 0, 5},         // not placed
  };
  for (auto &x : bad) {
    uint8_t p[12];
    wire_put_int(p, x.race);
    wire_put_int(p + 4, x.k);
    wire_put_int(p + 8, x.tick);
    send_reliable(h, *x.r, RELIABLE_CROSSINGS, p, 12);
    h.tick();
  }
  EXPECT_EQ(h.server.dropped[DROP_CROSSING], before + 6);
  EXPECT_EQ(h.server.log_count, 0);
  // The placed rider hears of each refused gate of the running race, with
  // the count the server holds (in order, one reliable message each).
  int refused = 0;
  for (const std::string &l : h.log) refused += l.find(" refused") != std::string::npos;
  EXPECT_EQ(refused, 3);
  std::map<int32_t, std::array<int32_t, 3>> by_number;
  for (int i = 0; i < 12 && by_number.size() < 3; i++) {
    for (const wire_message &m : inbox_of(h, a, MSG_RELIABLE)) {
      uint8_t ack[16];
      h.raw(a.e, ack, wire_ack(ack, a.slot, a.id, m.number));
      if (m.subtype == RELIABLE_CROSSING_REFUSED && m.payload_length == 12)
        by_number[m.number] = {wire_get_int(m.payload), wire_get_int(m.payload + 4), wire_get_int(m.payload + 8)};
    }
    h.inbox(a.e).clear();
    h.tick(64);
  }
  std::vector<std::array<int32_t, 3>> told;
  for (const auto &t : by_number) told.push_back(t.second);
  EXPECT_EQ(told, (std::vector<std::array<int32_t, 3>>{{1, 4, 0}, {1, 0, 0}, {1, 0, 0}}));
  EXPECT_TRUE(inbox_of(h, w, MSG_RELIABLE).empty() || inbox_of(h, w, MSG_RELIABLE)[0].subtype != RELIABLE_CROSSING_REFUSED);
  send_crossing(h, a, 2, 5);  // within 3: a skipped start is allowed
  h.tick();
  EXPECT_EQ(h.server.log_count, 1);
  EXPECT_EQ(h.server.riders[a.slot].gates_passed, 3);
}

// When the race closes, every rider that rode it hears the server's order;
// the game's session keeps it for the results board and the bot's output.
TEST(ServerRaces, AClosedRaceTellsEveryRiderItsOrder) {
  server_config c = hub::config();
  c.wait_riders = 2;
  c.laps = 1;
  hub h(c);
  raw_rider a = describe_raw(h, 0, "m\n1\nann");
  net_set_address("127.0.0.1");
  handshake_all(h, {&a});
  for (int i = 0; i < 1000 && !(net.state == NET_RACING && net_player_placed()); i++) h.tick();
  ASSERT_TRUE(net_player_placed());
  int32_t order[WIRE_SLOTS];
  EXPECT_EQ(net_server_order(net.race_id, order), -1);  // still open
  send_crossing(h, a, 0, 5);
  send_crossing(h, a, 1, 10);
  for (int32_t k = 0; k < 2; k++) {
    uint8_t p[12];
    wire_put_int(p, net.race_id);
    wire_put_int(p + 4, k);
    wire_put_int(p + 8, sim_tick + 50);  // after the other rider's
    ASSERT_TRUE(reliable_enqueue(RELIABLE_CROSSINGS, p, sizeof p));
  }
  for (int i = 0; i < 2000 && net_server_order(net.race_id, order) < 0; i++) tick_talking(h, {&a}, 1);
  ASSERT_TRUE(h.logged("race 1 order: 0 1"));
  ASSERT_EQ(net_server_order(1, order), 2);
  EXPECT_EQ(order[0], a.slot);
  EXPECT_EQ(order[1], net.slot);
  // The raw rider gets the same, with gates and latest ticks.
  tick_talking(h, {&a}, 256);
  bool told = false;
  for (const wire_message &m : inbox_of(h, a, MSG_RELIABLE))
    if (m.subtype == RELIABLE_RACE_RESULTS && m.payload_length == 8 + 24) {
      told = wire_get_int(m.payload) == 1 && wire_get_int(m.payload + 4) == 2 && wire_get_int(m.payload + 8) == a.slot &&
             wire_get_int(m.payload + 12) == 2 && wire_get_int(m.payload + 16) == 10;
    }
  EXPECT_TRUE(told);
}

TEST(ServerRaces, ARaceNobodyRodeLogsNoOrder) {
  hub h;
  raw_rider a = join_raw(h, 0, "m\n1\nann");
  uint8_t b[WIRE_SEND_MAX];
  h.raw(a.e, b, wire_disconnect(b, a.slot, a.id));
  h.tick(2);
  EXPECT_TRUE(h.logged("race 1: nobody rode it"));
  for (const std::string &l : h.log) EXPECT_EQ(l.find("order:"), std::string::npos) << l;
}

// A placed rider who leaves (or times out) is announced to the race's other
// riders, and a rider still in the set-up is no longer told of him.
TEST(ServerRaces, ARiderWhoLeavesIsAnnouncedAndNotDescribedAnyMore) {
  server_config c = hub::config();
  c.wait_riders = 2;
  hub h(c);
  raw_rider a = describe_raw(h, 0, "m\n1\nann"), b = describe_raw(h, 1, "m\n2\nbob");
  handshake_all(h, {&a, &b});
  raw_rider late = describe_raw(h, 2, "m\n3\ncid");  // rides race 1 in warm-up
  uint8_t buf[WIRE_SEND_MAX];
  h.raw(b.e, buf, wire_disconnect(buf, b.slot, b.id));
  tick_talking(h, {&a}, 160);  // a's earlier reliables acknowledged first
  bool announced = false;
  for (const wire_message &m : inbox_of(h, a, MSG_RELIABLE))
    announced = announced || (m.subtype == RELIABLE_RIDER_LEFT && m.payload_length == 8 && wire_get_int(m.payload) == 1 &&
                              wire_get_int(m.payload + 4) == b.slot);
  EXPECT_TRUE(announced);
  // The late rider's set-up names only a.
  std::vector<int32_t> riders;
  for (int step = 0; step < 20; step++) {
    bytes last;
    if (last_handshake(h, late, &last)) {
      wire_message m;
      ASSERT_TRUE(wire_read_server(last.data(), (int)last.size(), &m));
      if (m.type == MSG_START) break;
      if (m.type == MSG_TRACK) late.race = m.race_id;
      if (m.type == MSG_RIDER) riders.push_back(m.slot);
      int n = m.type == MSG_TRACK ? wire_track_ack(buf, late.slot, late.id, late.race)
                                  : wire_rider_ack(buf, late.slot, late.id, late.race, m.slot);
      h.raw(late.e, buf, n);
    }
    h.tick();
  }
  EXPECT_EQ(riders, std::vector<int32_t>({a.slot}));
}
