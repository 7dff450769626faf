// A scripted server for the client session: an in-memory transport, a
// virtual clock and fake game hooks. The test queues server datagrams,
// steps the session tick by tick and reads what the client sent and posted.
#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "base/message_log.h"
#include "config/settings.h"
#include "game/online_ops.h"
#include "net/session.h"
#include "replay/state_history.h"
#include "sim/world.h"

using bytes = std::vector<uint8_t>;

struct net_fixture {
  inline static net_fixture *current = nullptr;
  double now = 10.0;
  std::deque<bytes> to_client;
  std::vector<bytes> sent;
  std::string opened_host;
  int opened_port = -1;
  net_open_result open_result = NET_OPEN_OK;
  const char *send_error = nullptr;  // a failing send names this (nullptr: no error)
  bool send_fails = false;
  bool setup_ok = true;
  int setups = 0;
  net_race_request last_setup = {};
  int32_t setup_lineup[WIRE_SLOTS] = {};
  uint8_t digest[DIGEST_SIZE];
  int message_start = 0;
  const net_transport_ops *old_transport;
  net_game_ops old_game;
  double (*old_clock)();
  const game_online_ops *old_online;

  net_fixture() {
    current = this;
    for (int i = 0; i < DIGEST_SIZE; i++) digest[i] = (uint8_t)(i * 7 + 1);
    old_transport = net_transport;
    old_game = net_game;
    old_clock = net_clock;
    static const net_transport_ops ops = {open, send, receive, close};
    net_transport = &ops;
    net_game.track_known = [](const char *f) { return strcmp(f, "flat") == 0; };
    net_game.setup_race = setup;
    net_game.track_digest = [](uint8_t out[DIGEST_SIZE]) {
      memcpy(out, current->digest, DIGEST_SIZE);
      return true;
    };
    net_game.record_setting = [] { return false; };
    net_game.arcade_off = [] {};
    net_game.arcade_setting = [] { return true; };
    net_game.chooser_open = [] { return false; };
    net_game.player_description = [](slot_description *d) {
      strcpy(d->model, "yz250");
      strcpy(d->plate, "12");
      strcpy(d->name, "tester");
    };
    net_clock = [] { return current->now; };
    old_online = game_online_install(&net_online_ops);
    settings_defaults();  // tick_length for the frame pacing
    net_reset();
    net_set_options(nullptr, 0, 0);
    message_log_clear();
    sim_tick = 0;
    history_reset_all();
  }
  ~net_fixture() {
    net_reset();
    net_set_options(nullptr, 0, 0);
    net_transport = old_transport;
    net_game = old_game;
    net_clock = old_clock;
    game_online_install(old_online);
    current = nullptr;
  }

  static net_open_result open(const char *host, uint16_t port) {
    current->opened_host = host;
    current->opened_port = port;
    return current->open_result;
  }
  static bool send(const uint8_t *b, int n, const char **error) {
    if (current->send_fails) {
      *error = current->send_error;
      return false;
    }
    current->sent.emplace_back(b, b + n);
    return true;
  }
  static net_receive_result receive(uint8_t *b, int capacity, int *length, int *full, const char **) {
    if (current->to_client.empty()) return NET_NOTHING;
    bytes d = current->to_client.front();
    current->to_client.pop_front();
    *full = (int)d.size();
    *length = *full < capacity ? *full : capacity;
    if (*length > 0) memcpy(b, d.data(), (size_t)*length);
    return NET_RECEIVED;
  }
  static void close() {}
  static bool setup(const net_race_request *r) {
    current->setups++;
    current->last_setup = *r;
    memcpy(current->setup_lineup, r->lineup, sizeof current->setup_lineup);
    return current->setup_ok;
  }

  // One session step after 1/128 s of clock.
  void step(int n = 1) {
    for (int i = 0; i < n; i++) {
      now += 1.0 / 128;
      net_session_step();
    }
  }
  void server(const bytes &b) { to_client.push_back(b); }
  template <typename F>
  void server_build(F build) {
    uint8_t buf[2048];
    int n = build(buf);
    to_client.emplace_back(buf, buf + n);
  }

  // Lines posted since the last call.
  std::vector<std::string> posted() {
    std::vector<std::string> out;
    for (int i = message_start; i != message_log.write_index; i = (i + 1) % MESSAGE_LINES)
      out.push_back(message_log.lines[i]);
    message_start = message_log.write_index;
    return out;
  }
  // Types of the datagrams sent since the last call.
  std::vector<int> sent_types() {
    std::vector<int> t;
    for (const bytes &b : sent) t.push_back(b.empty() ? -1000 : (int8_t)b[0]);
    sent.clear();
    return t;
  }

  // Brings the session to NET_RACING: slot 3, client id 0x1234, race 7, a
  // rider in slot 1, the player in race slot `race_slot`, server tick 500.
  void race(int32_t race_slot = 3, int32_t time_limit = 0, int32_t laps = 3) {
    net_set_address("127.0.0.1");
    step();
    server_build([](uint8_t *b) { return wire_welcome(b, 3, 0x1234, SERVER_PROTOCOL); });
    step();
    server_build([&](uint8_t *b) { return wire_track(b, 7, time_limit, laps, 1792, digest, "flat"); });
    step();
    server_build([](uint8_t *b) { return wire_rider(b, 7, 1, "yz250|gear|gfx|wh|hel\n7\nbob"); });
    step();
    server_build([&](uint8_t *b) { return wire_start(b, 7, race_slot, "yz250\n12\ntester"); });
    step();
    server_build([](uint8_t *b) { return wire_clock(b, 7, 500, 0); });
    step();
  }
};
