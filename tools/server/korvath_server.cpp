// korvath-server: the reference race server over UDP. Loads each track once
// with the game's own loader for its digest, then serves races from one
// non-blocking socket, 128 ticks a second. First output line:
// "listening on ADDRESS:PORT". SIGINT/SIGTERM: every client is told it is
// disconnected, exit 0. Exit 1 when the track or the socket fails, 2 on
// bad options.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/udp.h"
#include "platform/video.h"
#include "race/race_session.h"
#include "track/timing_gates.h"
#include "tools/server/server_core.h"
#include "track/track_load.h"

namespace {

struct udp_ctx {
  udp_socket sock;
};

bool send_to(void *ctx, server_endpoint to, const uint8_t *bytes, int length) {
  int error = 0;
  return udp_send(&((udp_ctx *)ctx)->sock, to.address, to.port, bytes, length, &error) == UDP_DONE;
}

bool receive(void *ctx, uint8_t *bytes, int capacity, int *length, int *full, server_endpoint *from) {
  int error = 0;
  return udp_receive(&((udp_ctx *)ctx)->sock, bytes, capacity, length, full, &from->address, &from->port, &error) ==
         UDP_DONE;
}

double start_time;
double server_clock() { return clock_seconds() - start_time; }

bool number(const char *text, long low, long high, long *out) {
  char *end = nullptr;
  long v = strtol(text, &end, 10);
  if (!text[0] || *end || v < low || v > high) return false;
  *out = v;
  return true;
}

int usage(const char *what) {
  fprintf(stderr, "korvath-server: bad option %s\n", what);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  std::string bind_address = "0.0.0.0";
  long port = SERVER_PORT, laps = 3, minutes = 0, max_clients = 40, gate_drop = 15, protocol = SERVER_PROTOCOL;
  std::string track = "dozavurozu", password;
  bool no_arcade = false, bad_digest = false;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
    auto value = [&](long low, long high, long *out) { return v && number(v, low, high, out) && ++i; };
    if (a == "--bind" && v) bind_address = argv[++i];
    else if (a == "--port") { if (!value(0, 65535, &port)) return usage("--port"); }
    else if (a == "--track" && v) track = argv[++i];
    else if (a == "--laps") { if (!value(0, 1000, &laps)) return usage("--laps"); }
    else if (a == "--minutes") { if (!value(0, 1000, &minutes)) return usage("--minutes"); }
    else if (a == "--max-clients") { if (!value(1, 40, &max_clients)) return usage("--max-clients"); }
    else if (a == "--gate-drop-seconds") { if (!value(0, 600, &gate_drop)) return usage("--gate-drop-seconds"); }
    else if (a == "--welcome-protocol") { if (!value(0, 1000, &protocol)) return usage("--welcome-protocol"); }
    else if (a == "--password" && v) password = argv[++i];
    else if (a == "--no-arcade") no_arcade = true;
    else if (a == "--bad-digest") bad_digest = true;
    else return usage(argv[i]);
  }
  setenv("KV_HOME", KV_DEFAULT_GAME_DIR, 0);

  server_config c = {};
  if (track.size() >= sizeof c.track || password.size() >= sizeof c.password) return usage("(text too long)");
  // The track is loaded once, with the game's own loader, for its digest.
  session_world_create();
  if (!track_load(track.c_str()) || !race_course.active) {
    fprintf(stderr, "korvath-server: can't load track '%s' with active timing\n", track.c_str());
    return 1;
  }
  snprintf(c.track, sizeof c.track, "%s", track.c_str());
  memcpy(c.digest, track_state.digest, DIGEST_SIZE);
  if (bad_digest) c.digest[0] ^= 0xff;
  track_unload();
  session_shutdown();
  c.laps = (int32_t)laps;
  c.time_limit_ticks = (int32_t)(minutes * 60 * 128);
  c.gate_drop_ticks = (int32_t)(gate_drop * 128);
  c.max_clients = (int32_t)max_clients;
  snprintf(c.password, sizeof c.password, "%s", password.c_str());
  c.no_arcade = no_arcade;
  c.welcome_protocol = (int32_t)protocol;

  static udp_ctx ctx;
  uint32_t address = 0;
  uint16_t bound = 0;
  if (!udp_resolve(bind_address.c_str(), &address) || !udp_open(&ctx.sock) ||
      !udp_bind(&ctx.sock, address, (uint16_t)port, &bound)) {
    fprintf(stderr, "korvath-server: can't bind %s:%ld\n", bind_address.c_str(), port);
    return 1;
  }
  printf("listening on %s:%d\n", bind_address.c_str(), (int)bound);
  fflush(stdout);

  static race_server server;  // about 10 MB of fixed tables
  server_transport_ops t = {send_to, receive, &ctx};
  start_time = clock_seconds();
  server_init(&server, &c, &t, server_clock);
  install_quit_signals();
  double next_tick = server_clock();
  while (!quit_requested()) {
    double wait = next_tick - server_clock();
    if (wait > 0) {
      // Datagrams wait in the socket until the tick that handles them.
      sleep_seconds(wait);
      continue;
    }
    next_tick += 1.0 / 128;
    server_tick(&server);
  }
  uint8_t b[4];
  for (server_client &client : server.clients)
    if (client.stage != STAGE_FREE) send_to(&ctx, client.endpoint, b, wire_disconnected(b));
  udp_close(&ctx.sock);
  printf("stopped\n");
  return 0;
}
