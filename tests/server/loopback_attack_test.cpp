// The server core and the game's own session over real UDP sockets on
// loopback, on virtual time, against the attacks a stranger (or a hostile
// peer) can make: a stranger's datagram to the client, a join replayed from a
// rider's endpoint, clock messages with an absurd tick. Loopback delivers
// within the send, so every loop is bounded by ticks, never by wall time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/message_log.h"
#include "config/settings.h"
#include "net/session.h"
#include "platform/udp.h"
#include "server_hub.h"
#include "sim/world.h"
#include "tools/server/server_core.h"

namespace {

constexpr uint32_t LOOPBACK = 0x7f000001;

struct loopback {
  static loopback *current;
  double now = 50;
  race_server &server = *new race_server;  // large: not on the stack
  udp_socket sock = {-1};
  uint16_t port = 0;
  std::vector<std::string> log;
  const net_transport_ops *old_transport = net_transport;
  net_game_ops old_game = net_game;
  double (*old_clock)() = net_clock;

  explicit loopback(server_config c = hub::config()) {
    current = this;
    c.log_line = [](void *, const char *line) { current->log.push_back(line); };
    EXPECT_TRUE(udp_open(&sock));
    EXPECT_TRUE(udp_bind(&sock, LOOPBACK, 0, &port));
    server_transport_ops t = {
        [](void *, server_endpoint to, const uint8_t *b, int n) {
          int error = 0;
          return udp_send(&current->sock, to.address, to.port, b, n, &error) == UDP_DONE;
        },
        [](void *, uint8_t *b, int capacity, int *length, int *full, server_endpoint *from) {
          int error = 0;
          return udp_receive(&current->sock, b, capacity, length, full, &from->address, &from->port, &error) ==
                 UDP_DONE;
        },
        nullptr};
    server_init(&server, &c, &t, [] { return current->now; });
    net_transport = &net_udp_transport;
    net_clock = [] { return current->now; };
    client_game_install<loopback>();
  }
  ~loopback() {
    net_drop();
    udp_close(&sock);
    delete &server;
    net_transport = old_transport;
    net_game = old_game;
    net_clock = old_clock;
    current = nullptr;
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; i++) {
      now += 1.0 / 128;
      net_session_step();
      if (net_server_has_tick()) sim_tick++;
      server_tick(&server);
    }
  }
  // The game joins and rides the race placed (the only rider).
  bool join() {
    net_set_address(("127.0.0.1:" + std::to_string(port)).c_str());
    for (int i = 0; i < 3000 && !(net.state == NET_RACING && net_player_placed()); i++) tick();
    return net.state == NET_RACING && net_player_placed();
  }
  // The game's endpoint as the server sees it.
  server_endpoint game() const { return server.clients[net.slot].endpoint; }
  // A datagram from the server's own socket (a hostile or broken server).
  void from_server(const uint8_t *b, int n) {
    int error = 0;
    udp_send(&sock, game().address, game().port, b, n, &error);
  }
  bool logged(const std::string &prefix) const {
    for (const std::string &l : log)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // Ticks until the game's reliable queue is empty (bounded).
  void until_acknowledged() {
    for (int i = 0; i < 1000 && net.queue_count > 0; i++) tick();
  }
};
loopback *loopback::current = nullptr;

// A crossing of gate k at the game's current tick, as its racing step sends it.
void report_crossing(int32_t k) {
  uint8_t p[12];
  wire_put_int(p, net.race_id);
  wire_put_int(p + 4, k);
  wire_put_int(p + 8, sim_tick);
  ASSERT_TRUE(reliable_enqueue(RELIABLE_CROSSINGS, p, sizeof p));
}

}  // namespace

TEST(LoopbackAttack, AStrangersByteIsDroppedWhileTheServersOwnIsHeard) {
  loopback l;
  ASSERT_TRUE(l.join());
  udp_socket stranger = {-1};
  ASSERT_TRUE(udp_open(&stranger));
  int error = 0;
  const uint8_t disconnected = MSG_DISCONNECTED;  // 0x0f: "you are disconnected"
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(udp_send(&stranger, l.game().address, l.game().port, &disconnected, 1, &error), UDP_DONE);
    l.tick(10);
  }
  udp_close(&stranger);
  EXPECT_TRUE(net_session_active());
  EXPECT_EQ(net.state, NET_RACING);
  EXPECT_EQ(server_client_count(&l.server), 1);
  // Counted: the first logged at once, the next two held for the second's end.
  EXPECT_EQ(net.strangers.count, 2);
  l.tick(128);
  EXPECT_EQ(net.strangers.count, 0);
  // The same byte from the server's socket ends the session.
  l.from_server(&disconnected, 1);
  l.tick(2);
  EXPECT_FALSE(net_session_active());
}

TEST(LoopbackAttack, AJoinReplayedFromARidersEndpointKeepsHisSlotAndId) {
  loopback l;
  ASSERT_TRUE(l.join());
  const int32_t slot = net.slot, id = net.client_id;
  uint8_t b[WIRE_SEND_MAX];
  const char *error = nullptr;
  // The 13-byte hello, sent from the game's own socket, twice.
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(net_transport->send(b, wire_hello(b, false), &error));
    l.tick(4);
  }
  // A disconnect with the right slot but a wrong id frees nothing either.
  ASSERT_TRUE(net_transport->send(b, wire_disconnect(b, slot, id + 1), &error));
  l.tick(4);
  ASSERT_EQ(server_client_count(&l.server), 1);
  EXPECT_EQ(l.server.clients[slot].id, id);
  EXPECT_EQ(l.server.clients[slot].stage, STAGE_DESCRIBED);
  EXPECT_TRUE(net_session_active());
  EXPECT_EQ(net.state, NET_RACING);
  EXPECT_EQ(net.client_id, id);
  // The rider is still heard: his crossing counts.
  report_crossing(0);
  l.until_acknowledged();
  EXPECT_EQ(l.server.riders[slot].gates_passed, 1);
  // His own disconnect frees the slot.
  net_drop();
  l.tick(2);
  EXPECT_EQ(server_client_count(&l.server), 0);
  EXPECT_TRUE(l.logged("slot " + std::to_string(slot) + " left"));
}

TEST(LoopbackAttack, ClocksWithAnAbsurdTickMoveNeitherEstimateNorCrossings) {
  loopback l;
  ASSERT_TRUE(l.join());
  l.tick(200);
  const server_race *r = server_current_race(&l.server);
  ASSERT_NE(r, nullptr);
  uint8_t b[16];
  // Five clocks of the running race at 2^30 (the tick limit itself), then
  // five just inside the limit: far outside the window either way.
  for (int32_t t : {(int32_t)NET_TICK_MAX, (int32_t)NET_TICK_MAX - 1})
    for (int i = 0; i < 5; i++) l.from_server(b, wire_clock(b, r->id, t, 0));
  l.tick(1);
  EXPECT_LT(std::abs(server_tick_estimate() - r->tick), 8);
  // One within the window moves the estimate a step at most.
  const int32_t before = server_tick_estimate();
  l.from_server(b, wire_clock(b, r->id, r->tick + NET_TICK_WINDOW - 1, 0));
  l.tick(1);
  EXPECT_LE(server_tick_estimate() - before, NET_CLOCK_STEP + 1);
  // The server's own clocks bring it back; his crossings count.
  l.tick(600);
  EXPECT_LT(std::abs(server_tick_estimate() - r->tick), 8);
  EXPECT_LT(std::abs(sim_tick - r->tick), 8);
  report_crossing(0);
  l.until_acknowledged();
  EXPECT_EQ(l.server.riders[net.slot].gates_passed, 1);
  EXPECT_EQ(l.server.dropped[DROP_CROSSING], 0);
}

TEST(LoopbackAttack, ClientIdsDifferBetweenTwoServerStarts) {
  // The same configuration, twice (ids once came from a fixed seed).
  std::vector<int32_t> ids;
  for (int start = 0; start < 2; start++) {
    loopback l;
    ASSERT_TRUE(l.join());
    ids.push_back(net.client_id);
    EXPECT_NE(net.client_id, 0);
  }
  EXPECT_NE(ids[0], ids[1]);
}
