// korvath-server: the reference race server over UDP. Loads each track once
// with the game's own loader for its digest and gate counts, then serves
// races from one non-blocking socket, 128 ticks a second, waking from poll
// at each tick. First output line: "listening on ADDRESS:PORT".
// SIGINT/SIGTERM: every client is told it is disconnected, exit 0. Exit 1
// when a track or the socket fails, 2 on bad options.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/udp.h"
#include "platform/video.h"
#include "race/race_session.h"
#include "tools/server/fake_line.h"
#include "tools/server/server_core.h"
#include "tools/server/server_wiring.h"
#include "track/timing_gates.h"
#include "track/track_load.h"

namespace {

// Transport context for the real socket, passed to send_to and receive as ctx.
struct udp_ctx {
  udp_socket sock;
};

// Succeeds only when the send returns UDP_DONE; the error code is discarded.
bool send_to(void *ctx, server_endpoint to, const uint8_t *bytes, int length) {
  int error = 0;
  return udp_send(&((udp_ctx *)ctx)->sock, to.address, to.port, bytes, length, &error) == UDP_DONE;
}

bool receive(void *ctx, uint8_t *bytes, int capacity, int *length, int *full, server_endpoint *from) {
  int error = 0;
  return udp_receive(&((udp_ctx *)ctx)->sock, bytes, capacity, length, full, &from->address, &from->port, &error) ==
         UDP_DONE;
}

// server_clock counts from start_time. Example: time_scale 2 and 3 real seconds elapsed give 6.
double start_time, time_scale = 1;
// Server time runs time_scale times real time (tests race faster).
double server_clock() { return (clock_seconds() - start_time) * time_scale; }

// Destination of every log line: standard output, or the --log file opened in append mode. Each
// line is flushed at once.
FILE *log_file;
void log_line(void *, const char *line) {
  fprintf(log_file, "%s\n", line);
  fflush(log_file);
}

// Accepts only a whole decimal number that fills the text and lies in low..high. "12x", overflow
// (errno set) and empty text all fail.
bool whole(const char *text, long long low, long long high, long long *out) {
  if (!text || !text[0]) return false;
  char *end = nullptr;
  errno = 0;
  long long v = strtoll(text, &end, 10);
  if (*end || errno || v < low || v > high) return false;
  *out = v;
  return true;
}

bool real(const char *text, double low, double high, double *out) {
  if (!text || !text[0]) return false;
  char *end = nullptr;
  double v = strtod(text, &end);
  // The negated range test also rejects NaN; strtod's errno is not checked, and "inf" fails the
  // range.
  if (*end || !(v >= low && v <= high)) return false;
  *out = v;
  return true;
}

// Returns 2, the status main passes through for bad options.
int bad_option(const char *what) {
  fprintf(stderr, "korvath-server: bad option %s\n", what);
  return 2;
}

void usage() {
  printf(
      "usage: korvath-server [options]\n"
      "  --bind ADDRESS            IPv4 address to listen on (0.0.0.0)\n"
      "  --port N                  UDP port (19800; 0 picks a free one)\n"
      "  --track FOLDER            a track of the rotation, repeatable (dozavurozu)\n"
      "  --laps N                  laps per race (3)\n"
      "  --minutes M               time limit, then the laps (0: none)\n"
      "  --max-clients N           at most N clients, 1-40 (40)\n"
      "  --password TEXT           clients must prove this password\n"
      "  --no-arcade               arcade physics off for every client\n"
      "  --gate-drop-seconds S     gate drop after the race's creation (15)\n"
      "  --wait-riders N           a race starts once N riders wait (1)\n"
      "  --wait-seconds S          ... or S seconds after the first (10)\n"
      "  --next-race-seconds S     from a race's end to the next (15)\n"
      "  --fake-lag MS             delay every datagram, both directions\n"
      "  --fake-loss PCT           lose datagrams, both directions\n"
      "  --seed N                  seed of the fake line (client ids are random)\n"
      "  --log FILE                log here (standard output)\n"
      "  --stats S                 log traffic figures every S seconds\n"
      "  --time-scale X            the server's clock runs X times real time\n"
      "  --welcome-protocol N      (tests) the protocol number welcomes carry\n"
      "  --bad-digest              (tests) announce a wrong track digest\n");
}

// Whole-number fields are long long so whole() can write into them directly; ranges are checked in
// parse.
struct server_options {
  std::string bind = "0.0.0.0", password, log;
  std::vector<std::string> tracks;
  long long port = SERVER_PORT, laps = 3, max_clients = 40, protocol = SERVER_PROTOCOL, wait_riders = 1, loss = 0,
            seed = 1;
  double minutes = 0, gate_drop = 15, wait_seconds = 10, next_race = 15, lag_ms = 0, stats = 0, scale = 1;
  bool no_arcade = false, bad_digest = false;
};

// 0 to run, 1 after --help, 2 on a bad option.
int parse(int argc, char **argv, server_options *o) {
  // v is the following argument, null at the end. Options that take a value skip it through the
  // takes flag.
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true, takes = true;
    if (a == "--help" || a == "-h") {
      usage();
      return 1;
    } else if (a == "--bind") ok = v && v[0] && (o->bind = v, true);
    else if (a == "--port") ok = whole(v, 0, 65535, &o->port);
    else if (a == "--track") ok = v && v[0] && strlen(v) < sizeof(server_track{}.name) && (o->tracks.push_back(v), true);
    else if (a == "--laps") ok = whole(v, 0, SERVER_RACE_VALUE_MAX, &o->laps);
    else if (a == "--minutes") ok = real(v, 0, 2000, &o->minutes);
    else if (a == "--max-clients") ok = whole(v, 1, SERVER_CLIENTS, &o->max_clients);
    else if (a == "--password") ok = v && strlen(v) < sizeof(server_config{}.password) && (o->password = v, true);
    else if (a == "--gate-drop-seconds") ok = real(v, 0, 100000, &o->gate_drop);
    else if (a == "--wait-riders") ok = whole(v, 1, SERVER_CLIENTS, &o->wait_riders);
    else if (a == "--wait-seconds") ok = real(v, 0, 1e6, &o->wait_seconds);
    else if (a == "--next-race-seconds") ok = real(v, 0, 1e6, &o->next_race);
    else if (a == "--fake-lag") ok = real(v, 0, 10000, &o->lag_ms);
    else if (a == "--fake-loss") ok = whole(v, 0, 100, &o->loss);
    else if (a == "--seed") ok = whole(v, 0, 0xffffffffLL, &o->seed);
    else if (a == "--log") ok = v && v[0] && (o->log = v, true);
    else if (a == "--stats") ok = real(v, 0.01, 1e6, &o->stats);
    else if (a == "--time-scale") ok = real(v, 0.01, 1000, &o->scale);
    else if (a == "--welcome-protocol") ok = whole(v, 0, 1000000, &o->protocol);
    else if (a == "--no-arcade") takes = false, o->no_arcade = true;
    else if (a == "--bad-digest") takes = false, o->bad_digest = true;
    else return bad_option(argv[i]);
    if (!ok) return bad_option(argv[i]);
    // Steps past the value just consumed; --no-arcade and --bad-digest clear takes so nothing is
    // skipped.
    if (takes) i++;
  }
  // With no --track, the rotation holds one default track.
  if (o->tracks.empty()) o->tracks.push_back("dozavurozu");
  if ((int)o->tracks.size() > SERVER_TRACKS) return bad_option("--track (at most 16)");
  return 0;
}

// Each track once, with the game's own loader: digest and gate counts.
bool load_tracks(const server_options &o, server_config *c) {
  // Needs a session world for track_load. Loads each track in turn, copies its name, digest and
  // first and normal gate counts into the config, and unloads it. The loop stops at the first
  // track that fails or has no active timing.
  session_world_create();
  bool ok = true;
  for (size_t i = 0; i < o.tracks.size() && ok; i++) {
    server_track &t = c->tracks[i];
    const char *name = o.tracks[i].c_str();
    if (!track_load(name) || !race_course.active) {
      fprintf(stderr, "korvath-server: can't load track '%s' with active timing\n", name);
      ok = false;
      break;
    }
    snprintf(t.name, sizeof t.name, "%s", name);
    memcpy(t.digest, track_state.digest, DIGEST_SIZE);
    // For tests: flipping the first digest byte makes the announced digest wrong.
    if (o.bad_digest) t.digest[0] ^= 0xff;
    t.first_count = race_course.first_count;
    t.normal_count = race_course.normal_count;
    track_unload();
  }
  // Set even after a failure; main then exits 1 without using it.
  c->track_count = (int32_t)o.tracks.size();
  session_shutdown();
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  // Wiring comes before parsing, so help and errors also run with the server's hooks installed.
  wire_server();
  static server_options o;
  // Status 1 (help) exits 0, and any other non-zero status exits 2.
  if (int status = parse(argc, argv, &o)) return status == 1 ? 0 : 2;
  // Overwrite flag 0: an existing KV_HOME is kept.
  setenv("KV_HOME", KV_DEFAULT_GAME_DIR, 0);
  log_file = stdout;
  if (!o.log.empty() && !(log_file = fopen(o.log.c_str(), "a"))) {
    fprintf(stderr, "korvath-server: can't open log '%s'\n", o.log.c_str());
    return 1;
  }

  // Static because the config holds the track table and password.
  static server_config c;
  if (!load_tracks(o, &c)) return 1;
  c.laps = (int32_t)o.laps;
  // Minutes become ticks at 128 a second. Example: 2 minutes gives 15360, capped at
  // SERVER_RACE_VALUE_MAX.
  c.time_limit_ticks = (int32_t)std::min(o.minutes * 60 * 128.0, (double)SERVER_RACE_VALUE_MAX);
  // Example: the default 15 seconds gives 1920 ticks.
  c.gate_drop_ticks = (int32_t)std::min(o.gate_drop * 128.0, (double)SERVER_RACE_VALUE_MAX);
  c.max_clients = (int32_t)o.max_clients;
  snprintf(c.password, sizeof c.password, "%s", o.password.c_str());
  c.no_arcade = o.no_arcade;
  c.welcome_protocol = (int32_t)o.protocol;
  c.wait_riders = (int32_t)o.wait_riders;
  c.wait_seconds = o.wait_seconds;
  c.next_race_seconds = o.next_race;
  c.log_line = log_line;

  static udp_ctx ctx;
  uint32_t address = 0;
  uint16_t bound = 0;
  // With --port 0 the system picks a port, which udp_bind reports in bound; that is the port
  // printed.
  if (!udp_resolve(o.bind.c_str(), &address) || !udp_open(&ctx.sock) ||
      !udp_bind(&ctx.sock, address, (uint16_t)o.port, &bound)) {
    fprintf(stderr, "korvath-server: can't bind %s:%lld\n", o.bind.c_str(), o.port);
    return 1;
  }
  printf("listening on %s:%d\n", o.bind.c_str(), (int)bound);
  fflush(stdout);

  // The server clock starts only after a successful bind, so time spent loading tracks does not
  // count.
  time_scale = o.scale;
  start_time = clock_seconds();
  const server_transport_ops raw = {send_to, receive, &ctx};
  server_transport_ops t = raw;
  static fake_line line;  // several MB of rings
  const bool fake = o.lag_ms > 0 || o.loss > 0;
  if (fake) {
    // Lag is given in milliseconds and converted to seconds, so 150 becomes 0.15. The line copies
    // raw, so t can then be replaced by the line's own ops.
    fake_line_init(&line, &t, server_clock, o.lag_ms / 1000, (int32_t)o.loss, (uint32_t)o.seed);
    t = fake_line_ops(&line);
  }
  static race_server server;  // about 11 MB of fixed tables
  server_init(&server, &c, &t, server_clock);
  install_quit_signals();
  const double tick = 1.0 / 128;
  // next_stats 0 turns stats off. Stats run on real seconds, not the scaled server clock.
  double next_tick = server_clock(), next_stats = o.stats > 0 ? clock_seconds() + o.stats : 0;
  double stats_from = clock_seconds();
  server_stats_mark mark = {};
  while (!quit_requested()) {
    // Server seconds to real seconds: 1/128 s at scale 2 waits about 3.9 ms of real time.
    double wait = (next_tick - server_clock()) / time_scale;
    if (wait > 0) {
      // Datagrams wait in the socket until the tick that handles them.
      udp_wait(&ctx.sock, wait);
      continue;
    }
    next_tick += tick;
    // After a long stall the ticks catch up, but never more than a second's worth.
    if (server_clock() - next_tick > 1) next_tick = server_clock();
    server_tick(&server);
    // Sends delayed replies whose lag has passed, right after the tick produced them.
    if (fake) fake_line_flush(&line);
    if (next_stats > 0 && clock_seconds() >= next_stats) {
      char text[SERVER_LOG_LINE];
      const double now = clock_seconds();
      // The figures cover the real seconds since the previous stats line; mark carries counts
      // between calls.
      server_stats_line(&server, now - stats_from, &mark, text, sizeof text);
      log_line(nullptr, text);
      stats_from = now;
      next_stats = now + o.stats;
    }
  }
  // Sends the disconnect notices straight through the socket, so none is delayed or lost.
  server.transport = raw;  // the goodbyes skip the fake line
  server_shutdown(&server);
  udp_close(&ctx.sock);
  log_line(nullptr, "stopped");
  if (log_file != stdout) fclose(log_file);
  return 0;
}
