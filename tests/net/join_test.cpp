// The game joins a scripted race served on a loopback port, headless, and
// quits by script: the handshake lines in order, a state every 4 ticks with
// rising ticks, and a tick count that follows the server's clock.
//
// The server runs on the wall clock, as a real one does, so a loaded machine
// can stall the game for a moment; the checks count in the game's own ticks
// and take the typical distance from the server's clock, not the worst.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "base/message_log.h"
#include "config/settings.h"
#include "data/data.h"
#include "net/wire.h"
#include "platform/udp.h"
#include "race/lineup.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "race/timing.h"
#include "replay/packed_state.h"
#include "sim/world.h"
#include "support/test_env.h"
#include "track/terrain_files.h"
#include "track/track_load.h"
#include "robot/lines.h"

namespace {

const uint32_t LOOPBACK = 0x7f000001;
using steady = std::chrono::steady_clock;

void write_flat_track(const std::string &folder) {
  std::vector<uint16_t> samples(65 * 65, 0);
  ASSERT_TRUE(write_terrain_raw((folder + "/terrain.hf").c_str(), 5, 4, 0, 10, samples.data()));
  std::vector<unsigned char> shade(65 * 65 * 3, 64), tiles(32 * 32, 0);
  ASSERT_TRUE(write_shading((folder + "/shading.ppm").c_str(), shade.data(), 65, true));
  tileinfo_surface s = {};
  s.texture = "@dirt.png";
  ASSERT_TRUE(write_tileinfo((folder + "/tileinfo").c_str(), &s, 1));
  ASSERT_TRUE(write_tilemap((folder + "/tilemap").c_str(), tiles.data(), (int)tiles.size()));
}

// The digest the game computes for the track, loaded here from the same root.
void track_digest_of(const std::string &root, uint8_t digest[DIGEST_SIZE]) {
  temp_dir home;
  scoped_env xdg{"XDG_DATA_HOME", home.path.c_str()};
  scoped_env kv{"KV_HOME", root.c_str()};
  data_reset();
  settings_defaults();
  session_world_create();
  session_clear_slots();
  int32_t lineup[LINEUP_GATES] = {LINEUP_HUMAN};
  race_setup_args a = {lineup, false, false, 0, 3, 0, "flat", nullptr, false, 0};
  ASSERT_TRUE(race_setup(a));
  memcpy(digest, track_state.digest, DIGEST_SIZE);
  session_shutdown();
  timing_lines_prepare_hook = lines_prepare;  // as wired
  data_reset();
}

// Datagrams the client must drop: every server type cut short, unknown
// types, riders and crossings outside the slots, counts beyond the datagram,
// ticks below 1.
std::vector<std::vector<uint8_t>> junk(int32_t race_id) {
  std::vector<std::vector<uint8_t>> out;
  out.push_back({});
  for (int type = 0; type <= 18; type++)
    for (int len = 1; len < wire_server_fixed_size(type); len++) {
      std::vector<uint8_t> b((size_t)len, 0xff);
      b[0] = (uint8_t)type;
      out.push_back(b);
    }
  for (int type : {-128, -1, 19, 127}) out.push_back(std::vector<uint8_t>(40, (uint8_t)type));
  uint8_t b[WIRE_SEND_MAX];
  for (int32_t slot : {-1, 40, 41, INT32_MAX}) {
    int n = wire_rider(b, race_id, slot, "evil%n%s\n%n\n%s");
    out.emplace_back(b, b + n);
  }
  int n = wire_states(b, race_id, 1000, 0, INT32_MAX);
  out.emplace_back(b, b + 17);
  n = wire_states(b, race_id, 0, 0, 0);
  out.emplace_back(b, b + n);
  n = wire_clock(b, race_id, -1, 0);
  out.emplace_back(b, b + n);
  uint8_t payload[64];
  int32_t records[6] = {45, 1, 10, 2, INT32_MAX, 10};
  int p = wire_crossings_payload(payload, race_id, 2, records);
  wire_put_int(payload + 4, INT32_MAX);
  // Sequence numbers far ahead: acknowledged and dropped.
  n = wire_server_reliable(b, 1000000, RELIABLE_CROSSINGS, payload, p);
  out.emplace_back(b, b + n);
  return out;
}

struct scripted_server {
  bool hostile = false;
  udp_socket sock = {-1};
  uint16_t port = 0;
  uint8_t digest[DIGEST_SIZE];
  std::atomic<bool> stop{false};
  // Results, read after the thread ends.
  int states = 0, falling = 0, disconnects = 0;
  int32_t first_client_tick = 0, last_client_tick = 0;
  std::vector<int32_t> offsets;  // |server tick - client tick| once the race has run 2 s

  bool open() { return udp_open(&sock) && udp_bind(&sock, LOOPBACK, 0, &port); }

  // Serves until told to stop; `seconds` only bounds a test gone wrong.
  void run(double seconds) {
    uint32_t client = 0;
    uint16_t client_port = 0;
    uint8_t in[2048], out[2048], state[PACKED_STATE_SIZE] = {};
    bool racing = false;
    steady::time_point t0 = steady::now(), race_start{};
    int32_t sent_tick = 0, junk_second = 0;
    const int32_t first_tick = 100;
    auto send = [&](int n) {
      int e;
      if (client_port) udp_send(&sock, client, client_port, out, n, &e);
    };
    while (!stop && std::chrono::duration<double>(steady::now() - t0).count() < seconds) {
      int length, full, e;
      uint32_t from;
      uint16_t from_port;
      for (int k = 0; k < 64; k++) {
        if (udp_receive(&sock, in, sizeof in, &length, &full, &from, &from_port, &e) != UDP_DONE) break;
        client = from;
        client_port = from_port;
        wire_message m;
        if (!wire_read_client(in, length, &m)) continue;
        switch (m.type) {
          case MSG_HELLO:
            if (hostile)
              for (const std::vector<uint8_t> &j : junk(0)) {
                if (!j.empty()) memcpy(out, j.data(), j.size());
                send((int)j.size());
              }
            send(wire_welcome(out, 0, 0x77, SERVER_PROTOCOL));
            break;
          case MSG_CLIENT_INFO: send(wire_track(out, 1, 0, 3, 256, digest, "flat")); break;
          case MSG_TRACK_ACK: send(wire_rider(out, 1, 1, "crf250||||\n7\nbot")); break;
          case MSG_RIDER_ACK: send(wire_start(out, 1, 0, "")); break;
          case MSG_START_ACK:
            if (!racing) race_start = steady::now();
            racing = true;
            break;
          case MSG_STATE: {
            if (states == 0) first_client_tick = m.client_tick;
            states++;
            if (m.client_tick <= last_client_tick) falling++;
            last_client_tick = m.client_tick;
            int32_t server_tick = first_tick + (int32_t)(std::chrono::duration<double>(steady::now() - race_start).count() * 128);
            if (m.client_tick - first_client_tick > 256) offsets.push_back(std::abs(server_tick - m.client_tick));
            break;
          }
          case MSG_DISCONNECT:
            disconnects++;
            send(wire_disconnected(out));
            break;
          default: break;
        }
      }
      if (racing) {
        int32_t server_tick = first_tick + (int32_t)(std::chrono::duration<double>(steady::now() - race_start).count() * 128);
        if (hostile && server_tick / 128 != junk_second) {
          junk_second = server_tick / 128;
          for (const std::vector<uint8_t> &j : junk(1)) {
            if (!j.empty()) memcpy(out, j.data(), j.size());
            send((int)j.size());
          }
        }
        if (server_tick >= sent_tick + 4) {
          sent_tick = server_tick;
          // One rider moving along x, 2 ft a second.
          uint32_t x = (uint32_t)(4000000 + server_tick * 200);
          state[0] = (uint8_t)x, state[1] = (uint8_t)(x >> 8), state[2] = (uint8_t)(x >> 16);
          state[4] = 0x40;
          state[9] = state[10] = 0xff;
          wire_states(out, 1, server_tick, 0, 1);
          send(wire_put_state_record(out, 0, 1, 2, server_tick, state));
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    udp_close(&sock);
  }
};

}  // namespace

void join_race(bool hostile) {
  temp_dir home, root;
  make_game_root(root.path, {});
  write_flat_track(root.file("flat"));
  scripted_server server;
  server.hostile = hostile;
  track_digest_of(root.path, server.digest);
  ASSERT_TRUE(server.open());
  std::thread t([&] { server.run(600); });
  const double run_seconds = 8;
  write_file(home.file("quit.txt"), std::to_string(run_seconds) + " quit\n");
  std::string log = home.file("run.log");
  run_result r = run_korvath({"--connect", "127.0.0.1:" + std::to_string(server.port)},
                             {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log,
                              "KOBA_OPTIONS=[video:headless][script:" + home.file("quit.txt") + "]"},
                             home.path, 240);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the last datagrams in flight
  server.stop = true;
  t.join();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string text = read_file(log);
  const char *order[] = {"Contacting server", "Sending client info", "Sending track acknowledgment",
                         "Sending bike acknowledgment 1", "3 laps", "Disconnecting"};
  size_t at = 0;
  for (const char *line : order) {
    size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << text;
    if (found != std::string::npos) at = found;
  }
  std::vector<int32_t> &offsets = server.offsets;
  std::sort(offsets.begin(), offsets.end());
  int32_t ticks = server.last_client_tick - server.first_client_tick;
  int32_t median = offsets.empty() ? -1 : offsets[offsets.size() / 2];
  if (getenv("KV_SHOW_LOG"))
    printf("%s\nstates %d over %d ticks, offsets median %d, worst %d\n", text.c_str(), server.states, ticks, median,
           offsets.empty() ? -1 : offsets.back());
  // At least 3 s raced: the script quits 8 s after the loop starts.
  ASSERT_GT(ticks, 3 * 128) << text;
  EXPECT_NEAR((double)ticks / (server.states - 1), 4.0, 0.1);  // a state every 4 ticks, none lost on loopback
  EXPECT_EQ(server.falling, 0);
  ASSERT_FALSE(offsets.empty());
  EXPECT_LE(median, 16) << "worst " << offsets.back();  // 1/8 s
  EXPECT_EQ(server.disconnects, 1);
  if (hostile) {
    EXPECT_TRUE(text.find("malformed") != std::string::npos) << text;
  }
}

TEST(Join, TheGameRacesOnAScriptedServer) { join_race(false); }

TEST(Join, DatagramsToDropChangeNothing) { join_race(true); }

TEST(Join, NobodyListening) {
  temp_dir home, root;
  make_game_root(root.path, {});
  // A port with nothing behind it.
  udp_socket probe;
  uint16_t port = 0;
  ASSERT_TRUE(udp_open(&probe) && udp_bind(&probe, LOOPBACK, 0, &port));
  udp_close(&probe);
  write_file(home.file("quit.txt"), "4.5 quit\n");
  std::string log = home.file("run.log");
  run_result r = run_korvath({"--connect", "127.0.0.1:" + std::to_string(port)},
                             {"KV_HOME=" + root.path, "KOBA_LOGFILE=" + log,
                              "KOBA_OPTIONS=[video:headless][script:" + home.file("quit.txt") + "]"},
                             home.path, 240);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string text = read_file(log);
  // Once a second: a stalled game sends fewer, never more.
  int count = 0;
  for (size_t at = text.find("Contacting server"); at != std::string::npos; at = text.find("Contacting server", at + 1))
    count++;
  EXPECT_GE(count, 2) << text;
  EXPECT_LE(count, 6) << text;
}
