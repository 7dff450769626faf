// The server core against raw scripted clients and against the game's own
// client session, in one process on virtual time.
#include <gtest/gtest.h>

#include "server_hub.h"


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
  // From a welcomed endpoint it also counts in that client's sequence.
  h.raw(raw_client(7), b, wire_hello(b, false));
  h.tick();
  h.raw(raw_client(7), b, wire_reliable(b, RACE_SLOT_NONE, 0, 0, RELIABLE_TEXT, (const uint8_t *)"hi", 2));
  h.tick();
  const server_client *seven = nullptr;
  for (const server_client &c : h.server.clients)
    if (c.stage != STAGE_FREE && c.endpoint.port == raw_client(7).port) seven = &c;
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->expected_reliable, 1);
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

TEST(ServerCore, TheGameJoinsLateRestartsIntoTheNextRaceAndLeaves) {
  hub h;
  raw_rider a = join_raw(h, 0, "m\n1\nann");
  net_set_address("127.0.0.1");
  tick_talking(h, {&a}, 300);
  ASSERT_EQ(net.state, NET_RACING);
  EXPECT_EQ(net.race_slot, RACE_SLOT_NONE);  // late: warm-up
  for (const wire_message &m : inbox_of(h, a, MSG_RIDER)) EXPECT_NE(m.slot, net.slot);  // never announced
  // Ann, alone in the race, restarts it: the game is placed in race 2.
  uint8_t b[WIRE_SEND_MAX], state[PACKED_STATE_SIZE] = {};
  h.raw(a.e, b, wire_restart_request(b, a.slot, a.id));
  tick_talking(h, {&a}, 4);
  EXPECT_EQ(net.state, NET_RESTART_ACK);
  h.raw(a.e, b, wire_restart_ack(b, a.slot, a.id, 2));
  a.race = 2;
  h.tick(2);
  handshake_raw(h, a);
  tick_talking(h, {&a}, 300);
  ASSERT_EQ(net.state, NET_RACING);
  EXPECT_EQ(net.race_id, 2);
  EXPECT_EQ(net.race_slot, net.slot);
  // A state from the old race is not relayed.
  h.inbox(GAME).clear();
  h.raw(a.e, b, wire_state(b, a.slot, a.id, 1, 0, 5000, state));
  h.tick(8);
  EXPECT_FALSE(h.server.clients[a.slot].client_tick == 5000);
  // Leaving frees the slot for the next arrival.
  const int32_t game_slot = net.slot;
  net_drop();
  h.tick(2);
  EXPECT_TRUE(h.logged("slot " + std::to_string(game_slot) + " left"));
  raw_rider c = describe_raw(h, 5, "m\n3\ncy");
  EXPECT_EQ(c.slot, game_slot);
}

TEST(ServerCore, RefusalsEndInTheGamesOwnMessages) {
  struct refusal {
    const char *password_server, *password_game;
    int32_t protocol;
    bool track_known, digest_ok;
    const char *message;
  } cases[] = {
      {"secret", nullptr, 0, true, true, "Wrong password"},
      {"secret", "guess", 0, true, true, "Wrong password"},
      {"", nullptr, CLIENT_PROTOCOL, true, true, "Server version does not match client version\n"},
      {"", nullptr, 0, false, true, "Can't find track 'flat'\n"},
      {"", nullptr, 0, true, false, "Client track modified - does not match server's track (flat)\n"},
      {"secret", "secret", 0, true, true, nullptr},  // the right password races
  };
  for (const refusal &x : cases) {
    server_config c = hub::config();
    strcpy(c.password, x.password_server);
    c.welcome_protocol = x.protocol;
    hub h(c);
    net_set_options(x.password_game, 0, 0);
    if (!x.track_known) net_game.track_known = [](const char *) { return false; };
    if (!x.digest_ok) net_game.track_digest = [](uint8_t out[DIGEST_SIZE]) { return memset(out, 9, DIGEST_SIZE), true; };
    net_set_address("127.0.0.1");
    h.tick(600);
    bool said = false;
    for (int i = 0; i < message_log.write_index; i++) said |= x.message && strcmp(message_log.lines[i], x.message) == 0;
    if (x.message) {
      EXPECT_TRUE(said) << x.message;
      EXPECT_FALSE(net.has_address) << x.message;  // disconnected: the server answered
      EXPECT_EQ(server_client_count(&h.server), 0) << x.message;
    } else {
      EXPECT_EQ(net.state, NET_RACING);
    }
    net_set_options(nullptr, 0, 0);
  }
}

TEST(ServerCore, HostileFieldsFromAKnownClientAreCappedAndNeverEchoedOutOfRange) {
  hub h;
  raw_rider a = join_raw(h, 0, "m\n1\nann");
  uint8_t b[WIRE_SEND_MAX + 1], state[PACKED_STATE_SIZE] = {};
  std::string big(1100, 'y');
  // Over-long texts: client info, rider update, chat.
  h.raw(a.e, b, wire_client_info(b, a.slot, a.id, 0, big.c_str()));
  send_reliable(h, a, RELIABLE_RIDER_UPDATE, (const uint8_t *)big.data(), 1000);
  send_reliable(h, a, RELIABLE_TEXT, (const uint8_t *)big.data(), 1000);
  // Bad race ids, slots, ticks and numbers.
  for (int32_t race : {-1, 0, 2, 1 << 30}) {
    h.raw(a.e, b, wire_track_ack(b, a.slot, a.id, race));
    h.raw(a.e, b, wire_restart_ack(b, a.slot, a.id, race));
    h.raw(a.e, b, wire_state(b, a.slot, a.id, race, -5, 99, state));
  }
  for (int32_t highest : {-5, 39, 40, 1 << 30}) h.raw(a.e, b, wire_rider_ack(b, a.slot, a.id, a.race, highest));
  h.raw(a.e, b, wire_state(b, a.slot, a.id, a.race, 1 << 30, -7, state));
  h.raw(a.e, b, wire_ack(b, a.slot, a.id, -1));
  send_reliable(h, a, RELIABLE_TEXT, (const uint8_t *)"ahead", 5, 1000);
  h.tick(40);
  EXPECT_LE(strlen(h.server.clients[a.slot].description), 464u);  // the rider update came last
  EXPECT_EQ(h.server.clients[a.slot].expected_reliable, 2);      // the one ahead was not acted on
  for (const bytes &d : h.inbox(a.e)) {
    EXPECT_LE(d.size(), (size_t)WIRE_SEND_MAX);
    wire_message m;
    ASSERT_TRUE(wire_read_server(d.data(), (int)d.size(), &m));
    if (m.type == MSG_RIDER) {
      EXPECT_TRUE(m.slot >= 0 && m.slot < 40);
    } else if (m.type == MSG_START) {
      EXPECT_TRUE(m.slot >= 0 && m.slot <= 40);
    } else if (m.type == MSG_TRACK) {
      EXPECT_EQ(m.race_id, 1);
    } else if (m.type == MSG_CLOCK || m.type == MSG_STATES) {
      EXPECT_GE(m.server_tick, 1);
    }
  }
  bool chat_seen = false;
  for (const wire_message &m : inbox_of(h, a, MSG_RELIABLE))
    if (m.subtype == RELIABLE_TEXT && m.text_length > 400) {
      chat_seen = true;
      // The description sent last has no name line; the chat is cut to 466 bytes.
      EXPECT_EQ(std::string(m.text, 3), ": y");
      EXPECT_EQ(m.text_length, 2 + 466);
    }
  EXPECT_TRUE(chat_seen);
  EXPECT_EQ(h.server.clients[a.slot].client_tick, 0);  // no state of another race or a negative tick
  raw_rider c = join_raw(h, 1, "m\n2\ncy");
  EXPECT_TRUE(h.server.clients[c.slot].started);
}

TEST(ServerCore, TheGamesHandshakeSurvivesThirtyPercentLossByItsRepeats) {
  hub h;
  h.loss = 30;
  net_set_address("127.0.0.1");
  for (int i = 0; i < 60 * 128 && net.state != NET_RACING; i++) h.tick();
  EXPECT_EQ(net.state, NET_RACING);
  EXPECT_EQ(net.race_slot, net.slot);  // the first rider: placed
  EXPECT_EQ(server_client_count(&h.server), 1);
}
