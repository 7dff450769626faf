#include <gtest/gtest.h>

#include <cmath>

#include "game/frame_clock.h"
#include "base/rand15.h"
#include "net/net_fixture.h"

using lines = std::vector<std::string>;
using types = std::vector<int>;

TEST(Session, HandshakeInOrder) {
  net_fixture f;
  net_set_address("127.0.0.1:5000");
  f.step();
  EXPECT_EQ(f.opened_host, "127.0.0.1");
  EXPECT_EQ(f.opened_port, 5000);
  EXPECT_EQ(f.sent_types(), types({MSG_HELLO}));
  EXPECT_EQ(f.posted(), lines({"Contacting server\n"}));
  f.step(127);  // the hello repeats once per second
  EXPECT_EQ(f.sent_types(), types({}));
  f.step();
  EXPECT_EQ(f.sent_types(), types({MSG_HELLO}));
  f.posted();

  f.server_build([](uint8_t *b) { return wire_welcome(b, 3, 0x12345678, SERVER_PROTOCOL); });
  f.step();
  EXPECT_EQ(f.sent_types(), types({MSG_CLIENT_INFO}));
  EXPECT_EQ(f.posted(), lines({"Sending client info\n"}));
  EXPECT_EQ(net.state, NET_SEND_INFO);

  f.server_build([&](uint8_t *b) { return wire_track(b, 7, 0, 3, 1792, f.digest, "flat"); });
  f.step();
  EXPECT_EQ(f.sent_types(), types({MSG_TRACK_ACK}));
  EXPECT_EQ(f.posted(), lines({"Sending track acknowledgment\n"}));

  f.server_build([](uint8_t *b) { return wire_rider(b, 7, 1, "yz250|g|b|w|h\n7\nbob"); });
  f.server_build([](uint8_t *b) { return wire_rider(b, 7, 0, "late|x\n9\nnot"); });  // not above 1
  f.step();
  EXPECT_EQ(f.posted(), lines({"Sending bike acknowledgment 1\n"}));
  ASSERT_EQ(f.sent.size(), 1u);
  wire_message m;
  ASSERT_TRUE(wire_read_client(f.sent[0].data(), (int)f.sent[0].size(), &m));
  EXPECT_EQ(m.highest_slot, 1);
  f.sent.clear();
  EXPECT_STREQ(net_slot_description(1)->name, "bob");
  EXPECT_STREQ(net_slot_description(0)->model, "");

  f.server_build([](uint8_t *b) { return wire_start(b, 7, 3, "yz250\n12\ntester"); });
  f.step();
  EXPECT_EQ(f.sent_types(), types({MSG_START_ACK}));
  EXPECT_EQ(f.posted(), lines({}));  // the start acknowledgment posts nothing
  ASSERT_EQ(f.setups, 1);
  EXPECT_EQ(f.setup_lineup[1], 5);
  EXPECT_EQ(f.setup_lineup[3], 1);
  EXPECT_EQ(f.setup_lineup[0], 0);
  EXPECT_EQ(f.last_setup.gate_drop_tick, 1792);
  EXPECT_EQ(f.last_setup.laps, 3);
  EXPECT_STREQ(f.last_setup.track, "flat");

  f.server_build([](uint8_t *b) { return wire_clock(b, 7, 500, 0); });
  f.step();
  EXPECT_EQ(f.posted(), lines({"3 laps"}));
  EXPECT_EQ(net.state, NET_RACING);
  EXPECT_EQ(sim_tick, 500);
  EXPECT_EQ(server_tick_estimate(), 500);
  f.step();
  EXPECT_EQ(server_tick_estimate(), 501);

  net_drop();
  EXPECT_EQ(f.sent_types(), types({MSG_DISCONNECT}));
  EXPECT_EQ(f.posted(), lines({"Disconnecting\n"}));
  EXPECT_FALSE(net_session_active());
  f.step(200);
  EXPECT_TRUE(f.sent.empty());  // nothing reconnects by itself
}

TEST(Session, RaceFormatTable) {
  struct {
    int32_t limit, laps;
    const char *line;
  } cases[] = {{153600, 0, "20 minutes"}, {153600, 3, "20 minutes + 3 laps"}, {0, 5, "5 laps"}, {64, 0, "0 minutes"}};
  for (auto c : cases) {
    net_fixture f;
    f.race(3, c.limit, c.laps);
    lines p = f.posted();
    EXPECT_EQ(p.back(), c.line);
  }
}

TEST(Session, WelcomeWithTheClientsOwnProtocolIsRefused) {
  net_fixture f;
  net_set_address("127.0.0.1");
  f.step();
  f.sent.clear();
  f.posted();
  f.server_build([](uint8_t *b) { return wire_welcome(b, 3, 1, CLIENT_PROTOCOL); });
  f.step();
  EXPECT_EQ(f.posted(), lines({"Server version does not match client version\n", "Disconnecting\n"}));
  EXPECT_EQ(f.sent_types(), types({MSG_DISCONNECT}));
}

TEST(Session, ClocksAndRaceIds) {
  net_fixture f;
  f.race();
  // Later clocks raise the estimate, never sim_tick.
  sim_tick = 400;
  f.server_build([](uint8_t *b) { return wire_clock(b, 7, 600, 0); });
  f.step();
  EXPECT_EQ(sim_tick, 400);
  EXPECT_EQ(server_tick_estimate(), 600);
  // Falling ticks, ticks below 1, ticks from the limit on (they would overflow
  // sim_tick) and ticks outside the window around the estimate change nothing.
  for (int32_t t : {550, 0, -1, (int)NET_TICK_MAX, NET_TICK_MAX + 1, INT32_MAX, 601 + NET_TICK_WINDOW})
    f.server_build([&](uint8_t *b) { return wire_clock(b, 7, t, 0); });
  f.step();
  EXPECT_EQ(server_tick_estimate(), 601);
  // A leap within the window moves the estimate a step per message.
  f.server_build([](uint8_t *b) { return wire_clock(b, 7, 601 + NET_TICK_WINDOW - 1, 0); });
  f.step();
  EXPECT_EQ(server_tick_estimate(), 602 + NET_CLOCK_STEP);
  EXPECT_EQ(sim_tick, 400);
  // An echo measures the player's ping.
  f.server_build([](uint8_t *b) { return wire_clock(b, 7, 800, 390); });
  f.step();
  EXPECT_EQ(slot_ping(3), 10);
  EXPECT_EQ(server_tick_estimate(), 800);
  // The HUD's ping line reads it, with how far the server's tick runs ahead.
  int32_t ping = 0, offset = 0;
  EXPECT_TRUE(net_ping_figures(&ping, &offset));
  EXPECT_EQ(ping, 10);
  EXPECT_EQ(offset, 400);
  // Another race id is ignored; a new race leaves the last action time alone.
  f.server_build([](uint8_t *b) { return wire_clock(b, 6, 2000, 0); });
  f.step();
  EXPECT_EQ(server_tick_estimate(), 801);
  double before = net.last_action_time;
  f.server_build([](uint8_t *b) { return wire_new_race(b, 8); });
  f.step();
  EXPECT_EQ(net.state, NET_RESTART_ACK);
  EXPECT_EQ(net.race_id, 8);
  EXPECT_EQ(net.last_action_time, before);
  f.posted();
  f.step(128);
  EXPECT_EQ(f.posted(), lines({"Sending restart\n"}));
  // A track of the old race is ignored, the new race's accepted.
  f.server_build([&](uint8_t *b) { return wire_track(b, 7, 0, 3, 1792, f.digest, "flat"); });
  f.step();
  EXPECT_EQ(net.state, NET_RESTART_ACK);
  f.server_build([&](uint8_t *b) { return wire_track(b, 8, 0, 3, 1792, f.digest, "flat"); });
  f.step();
  EXPECT_EQ(net.state, NET_TRACK_ACK);
  EXPECT_EQ(server_tick_estimate(), 0);
  EXPECT_EQ(net.race_slot, RACE_SLOT_NONE);
}

TEST(Session, ReliableChannel) {
  net_fixture f;
  f.race();
  f.sent.clear();
  f.posted();
  auto text = [&](int32_t number, const char *t) {
    f.server_build([&](uint8_t *b) { return wire_server_reliable(b, number, RELIABLE_TEXT, (const uint8_t *)t, (int)strlen(t)); });
  };
  text(0, "hello %n%s");
  text(0, "again");   // already used: acked, not shown
  text(5, "ahead");   // ahead: acked and dropped
  text(1, "next");
  f.step();
  EXPECT_EQ(f.posted(), lines({"hello %n%s", "next"}));
  std::vector<int32_t> acked;
  for (const bytes &b : f.sent) {
    wire_message m;
    ASSERT_TRUE(wire_read_client(b.data(), (int)b.size(), &m));
    if (m.type == MSG_ACK) acked.push_back(m.number);
  }
  EXPECT_EQ(acked, std::vector<int32_t>({0, 0, 5, 1}));
  f.sent.clear();

  // Only the head of the queue is sent, every 0.5 s until acknowledged.
  net_chat_send("one");
  net_chat_send(std::string(600, 'x').c_str());
  f.step();
  ASSERT_EQ(f.sent.size(), 1u);
  wire_message m;
  ASSERT_TRUE(wire_read_client(f.sent[0].data(), (int)f.sent[0].size(), &m));
  EXPECT_EQ(m.number, 0);
  EXPECT_EQ(std::string(m.text, (size_t)m.text_length), "one");
  f.sent.clear();
  f.step(63);
  EXPECT_TRUE(f.sent.empty());
  f.step(2);
  EXPECT_EQ(f.sent.size(), 1u);
  f.sent.clear();
  f.server_build([](uint8_t *b) { return wire_server_ack(b, 0); });
  f.step();
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ((int)f.sent[0].size(), 480);  // the chat cut to 466

  // The server flag is exact.
  const char flag[] = "no_arcadeX";
  f.server_build([&](uint8_t *b) { return wire_server_reliable(b, 2, RELIABLE_SERVER_FLAG, (const uint8_t *)flag, 10); });
  f.step();
  EXPECT_FALSE(net_arcade_disabled());
  f.server_build([&](uint8_t *b) { return wire_server_reliable(b, 3, RELIABLE_SERVER_FLAG, (const uint8_t *)flag, 9); });
  f.posted();
  f.step();
  EXPECT_TRUE(net_arcade_disabled());
  EXPECT_EQ(f.posted(), lines({"Arcade physics disabled"}));
}

TEST(Session, ChatNeedsASlot) {
  net_fixture f;
  net_chat_send("hi");
  net_set_address("127.0.0.1");
  f.step();
  f.posted();
  net_chat_send("hi");  // contacting: no slot yet
  EXPECT_EQ(f.posted(), lines({"Not connected to server"}));
  EXPECT_EQ(net.queue_count, 0);
}

TEST(Session, SetUpFailures) {
  {
    net_fixture f;
    f.setup_ok = false;
    f.race();
    lines p = f.posted();
    EXPECT_NE(std::find(p.begin(), p.end(), "Can't set up race on 'flat'\n"), p.end());
    EXPECT_EQ(std::count_if(p.begin(), p.end(), [](const std::string &s) { return s.find("modified") != s.npos; }), 0);
    EXPECT_EQ(net.state, NET_DISCONNECTING);
  }
  {
    net_fixture f;
    f.digest[0] ^= 1;
    net_set_address("127.0.0.1");
    f.step();
    f.server_build([](uint8_t *b) { return wire_welcome(b, 3, 1, SERVER_PROTOCOL); });
    f.step();
    uint8_t other[DIGEST_SIZE] = {};
    f.server_build([&](uint8_t *b) { return wire_track(b, 7, 0, 3, 1792, other, "flat"); });
    f.step();
    f.server_build([](uint8_t *b) { return wire_start(b, 7, 3, ""); });
    f.posted();
    f.step();
    lines p = f.posted();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0], "Client track modified - does not match server's track (flat)\n");
    // ... and what to do about it.
    ASSERT_GE(p.size(), 2u);
    EXPECT_NE(p[1].find("Restore Shipped Tracks"), std::string::npos) << p[1];
    EXPECT_EQ(net.state, NET_DISCONNECTING);
  }
  {
    net_fixture f;
    net_set_address("127.0.0.1");
    f.step();
    f.server_build([](uint8_t *b) { return wire_welcome(b, 3, 1, SERVER_PROTOCOL); });
    f.step();
    f.server_build([&](uint8_t *b) { return wire_track(b, 7, 0, 3, 1792, f.digest, "../../etc"); });
    f.posted();
    f.step();
    EXPECT_EQ(f.posted(), lines({"Can't find track '../../etc'\n", "Disconnecting\n"}));
  }
}

TEST(Session, AddressTable) {
  struct {
    const char *address;
    bool ok;
    int port;
  } cases[] = {{"127.0.0.1", true, SERVER_PORT}, {"127.0.0.1:65535", true, 65535}, {"127.0.0.1:1", true, 1},
               {"127.0.0.1:0", false, 0},       {"127.0.0.1:65536", false, 0},  {"127.0.0.1:", false, 0},
               {"127.0.0.1:12a", false, 0},     {":80", false, 0},               {"127.0.0.1:-5", false, 0}};
  for (auto c : cases) {
    net_fixture f;
    net_set_address(c.address);
    f.step();
    SCOPED_TRACE(c.address);
    if (c.ok) {
      EXPECT_EQ(f.opened_port, c.port);
      EXPECT_TRUE(net_session_active());
    } else {
      EXPECT_EQ(f.opened_port, -1);
      EXPECT_EQ(f.posted(), lines({"Can't resolve address\n"}));
      EXPECT_FALSE(net.has_address);
    }
  }
  net_fixture f;
  f.open_result = NET_OPEN_NO_SOCKET;
  net_set_address("127.0.0.1");
  f.step();
  EXPECT_EQ(f.posted(), lines({"Can't create socket\n"}));
}

TEST(Session, SendErrorsReplaceTheStateLine) {
  net_fixture f;
  f.send_fails = true;
  f.send_error = "WSAENETDOWN";
  net_set_address("127.0.0.1");
  f.step();
  EXPECT_EQ(f.posted(), lines({"sendto error (WSAENETDOWN)"}));
  f.send_error = nullptr;  // would block: no error
  f.step(128);
  EXPECT_EQ(f.posted(), lines({}));
}

TEST(Session, DisconnectedResets) {
  net_fixture f;
  f.race();
  f.posted();
  f.server_build([](uint8_t *b) { return wire_disconnected(b); });
  f.step();
  EXPECT_EQ(f.posted(), lines({"Disconnected\n"}));
  EXPECT_FALSE(net_session_active());
  EXPECT_FALSE(net.has_address);
  EXPECT_EQ(net.slot, RACE_SLOT_NONE);
}

TEST(Session, FloodsWaitForTheNextStep) {
  net_fixture f;
  f.race();
  for (int i = 0; i < 1500; i++) f.server_build([](uint8_t *b) { return wire_server_value(b, 1); });
  f.step();
  EXPECT_EQ(f.to_client.size(), 1500u - NET_DATAGRAMS_PER_STEP);
  f.step();
  EXPECT_TRUE(f.to_client.empty());
}

TEST(Session, SimulatedLossAndLag) {
  {
    net_fixture f;
    f.race();
    net_set_options(nullptr, 0, 100);
    rand15_seed(12345);
    f.sent.clear();
    const int count = 20000;
    for (int round = 0; round < count / 1000; round++) {
      for (int i = 0; i < 1000; i++)
        f.server_build([](uint8_t *b) { return wire_server_reliable(b, 100, RELIABLE_TEXT, (const uint8_t *)"x", 1); });
      f.step();
    }
    int handled = (int)f.sent.size();  // every handled reliable is acknowledged
    // 327 x 100 of 32768: about 0.2 % get through.
    EXPECT_GT(handled, count * 0.2 / 100 / 3);
    EXPECT_LT(handled, count * 0.2 / 100 * 3);
  }
  {
    net_fixture f;
    f.race();
    net_set_options(nullptr, 0.2, 0);
    f.posted();
    f.server_build([](uint8_t *b) { return wire_server_reliable(b, 0, RELIABLE_TEXT, (const uint8_t *)"late", 4); });
    double taken = f.now + 1.0 / 128;
    int steps = 0;
    while (f.posted().empty() && steps < 100) {
      f.step();
      steps++;
    }
    // Handled on the first step more than 0.2 s after the step that took it.
    EXPECT_GT(f.now, taken + 0.2);
    EXPECT_LE(f.now, taken + 0.2 + 1.0 / 128 + 1e-9);
  }
}

TEST(Session, OverlongDatagramIsItsFirst1023Bytes) {
  net_fixture f;
  f.race();
  f.posted();
  bytes big(1500, 'a');
  uint8_t head[8];
  int n = wire_error(head, "");
  big[0] = head[0];
  (void)n;
  f.server(big);
  f.step();
  lines p = f.posted();
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(p[0], std::string(127, 'a'));  // the log line is cut; the text was 1022 bytes
  EXPECT_EQ(p[1], "WSAEMSGSIZE");
}

// A virtual main loop: frames of 1/60 s, the frame time scaled to the server,
// one session step and one tick per tick; the server's clock arrives 200 ms late.
TEST(Session, PacingFollowsTheServerWithLag) {
  net_fixture f;
  f.race(3, 0, 3);
  net_set_options(nullptr, 0.2, 0);
  const int32_t start_tick = 0;  // after the gate drop: the gentle pacing
  double server_time = 500 / 128.0, target = 0, sim_time = 0;
  int32_t server_jump = 0;
  int worst_late = 0, samples = 0;
  double sum_late = 0;
  for (int frame = 0; frame < 60 * 30; frame++) {
    double dt = 1.0 / 60;
    server_time += dt;
    if (frame == 60 * 10) server_jump = 128;  // the server jumps ahead one second
    int32_t server_tick = (int32_t)(server_time * 128) + server_jump;
    if (frame % 2 == 0) f.server_build([&](uint8_t *b) { return wire_clock(b, 7, server_tick, 0); });
    double scaled = scale_to_server(dt, server_tick_estimate(), sim_tick, start_tick);
    f.now += dt;
    target += scaled;
    while (sim_time < target) {
      sim_time += 1.0 / 128;
      net_session_step();
      if (net_server_has_tick()) sim_tick++;
    }
    int late = server_tick_estimate() - sim_tick;
    if (frame > 60 * 6 && frame < 60 * 10) {  // settled, before the jump
      worst_late = std::max(worst_late, std::abs(late));
      sum_late += std::abs(late);
      samples++;
    }
  }
  EXPECT_LE(worst_late, 3);
  EXPECT_LE(sum_late / samples, 2);
  EXPECT_LE(std::abs(server_tick_estimate() - sim_tick), 4);  // the jump is caught up
}
