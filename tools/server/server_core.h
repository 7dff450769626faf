// The reference race server's core: one state record passed to every
// function, datagrams only through a small transport with endpoints, time
// only through a clock, log lines only through a callback, so tests run
// server and clients in one process on virtual time. Single-threaded.
//
// Every datagram is checked before it touches the tables: client type,
// length within the type's fixed part and 1023, slot 0-39 with the matching
// id and endpoint; the rest is dropped and counted by reason. Client ids come
// from the system's random source, so no one can guess a rider's id. A slot
// is freed only by a disconnect with its id, a wrong password or silence: a
// hello from an endpoint holding a slot is answered with the same slot and
// id. Ticks a client sends are taken only within a window around the race's
// tick, and a refused gate crossing of a placed rider is told back to him
// (reliable sub-type RELIABLE_CROSSING_REFUSED) so both rank him alike.
//
// Races: created once enough riders wait (or some time after the first);
// the riders described by then are placed, later ones ride it in warm-up and
// are placed in the next. Timing comes from the riders' gate-crossing
// reports (the game's lap, finish and time-limit rules on the track's F and
// N); once the race is over its order is logged (unless nobody crossed a
// gate), every rider of it hears the order (RELIABLE_RACE_RESULTS) and the
// next race, on the next track of the rotation, follows a while later. A
// placed rider who leaves or times out is announced (RELIABLE_RIDER_LEFT). The server never sends
// a slot outside 0-39 (40 only as a race slot), a tick below 1 or going back
// within a race, more than 21 state records or 84 crossings a message, or a
// datagram over 1023 bytes.
#pragma once
#include <cstdint>

#include "net/wire.h"

enum {
  SERVER_CLIENTS = 40,
  SERVER_QUEUE = 256,
  SERVER_RELAY_RECORDS = 21,
  SERVER_CROSSINGS_PER_MESSAGE = 84,
  SERVER_TRACKS = 16,
  SERVER_RACES_KEPT = 4,           // races whose handshake a client may still be in
  SERVER_CROSSING_LOG = 16384,     // crossings kept for the current race
  SERVER_RIDER_GATES = 4096,       // gate indices tracked per rider
  SERVER_RATE_LIMIT = 300,         // datagrams per second per endpoint
  SERVER_TICKS_PER_SECOND = 128,
  SERVER_LOG_LINE = 1200,
  SERVER_RACE_VALUE_MAX = 1 << 24, // time limit, laps and gate drop
  SERVER_RACE_TICK_MAX = 1 << 29,  // a race this long is ended (clients refuse ticks past 2^30)
  SERVER_TICK_WINDOW = 30 * 128,   // a client's state tick further than this from the race's is refused
};

struct server_endpoint {
  uint32_t address;
  uint16_t port;
};

struct server_transport_ops {
  bool (*send_to)(void *ctx, server_endpoint to, const uint8_t *bytes, int length);
  // True with a datagram: *length bytes stored, *full_length its real size.
  bool (*receive)(void *ctx, uint8_t *bytes, int capacity, int *length, int *full_length, server_endpoint *from);
  void *ctx;
};

// A track the server offers: its folder name, digest and gate counts.
struct server_track {
  char name[256];
  uint8_t digest[DIGEST_SIZE];
  int32_t first_count, normal_count;  // F and N, both at least 1
};

struct server_config {
  server_track tracks[SERVER_TRACKS];
  int32_t track_count;  // at least 1; rotated per race
  int32_t laps, time_limit_ticks, gate_drop_ticks;
  int32_t max_clients;
  char password[256];
  bool no_arcade;
  int32_t welcome_protocol;  // SERVER_PROTOCOL unless a test asks otherwise
  int32_t wait_riders;       // a race starts once this many wait (at least 1)
  double wait_seconds;       // ... or this long after the first began waiting
  double next_race_seconds;  // from a race's end to the next
  // Each log line (without "\n"); nullptr logs nothing.
  void (*log_line)(void *ctx, const char *line);
  void *log_ctx;
};

enum server_stage { STAGE_FREE, STAGE_WELCOMED, STAGE_DESCRIBED };

struct server_queued {
  int32_t number, length, subtype;
  uint8_t bytes[WIRE_SEND_MAX];
};

struct server_client {
  int32_t stage;
  server_endpoint endpoint;
  int32_t id;
  char description[CLIENT_INFO_LIMIT];  // as received, for the next race
  int32_t race_id;      // of the race it was given (handshake or started), 0 none
  bool started;         // start acknowledged for race_id
  bool restart_pending; // new race sent, waiting for the restart ack
  double restart_time;  // next repeat of the new race message
  bool waiting_told;    // "Waiting for ..." sent
  int32_t next_reliable, expected_reliable;
  server_queued queue[SERVER_QUEUE];
  int32_t queue_count;
  double resend_time;
  double head_since;    // when the queue head was first sent
  bool crossings_outstanding;  // a crossings message waits for its ack
  int32_t log_sent;     // crossing log records already offered to it
  uint8_t state[PACKED_STATE_SIZE];
  bool has_state;
  int32_t client_tick;  // newest state's tick in the current race; 0 none
  int32_t ping;
  int32_t relayed_tick[SERVER_CLIENTS];  // newest tick of each rider relayed to it
  int32_t states_tick;  // race tick of the latest states message sent to it
  int32_t last_k;       // its previous gate index this race (-1 none)
  double last_heard;
  double probe_time;
  double rate_window;
  int32_t rate_count;
  double restart_request_time;  // 0 none
};

// One race, kept while clients may still refer to it.
struct server_race {
  int32_t id;      // 0: unused entry
  int32_t track;   // index into the configuration's tracks
  int32_t tick;    // from 1, never back
  bool placed[SERVER_CLIENTS];
  int32_t placed_id[SERVER_CLIENTS];  // the connection placed (its client id)
  char descriptions[SERVER_CLIENTS][CLIENT_INFO_LIMIT];
};

// The current race's timing from the crossing reports.
struct server_rider {
  int32_t gates_passed;
  int32_t crossing[SERVER_RIDER_GATES];  // tick per gate index, -1 skipped
  int32_t crossing_count;
  bool finished;
};
struct server_standing {
  int32_t slot, gates_passed, latest_tick;
};
struct server_crossing {
  int32_t slot, k, tick;
};

enum server_drop_reason {
  DROP_TYPE, DROP_LENGTH, DROP_IDENTITY, DROP_PROTOCOL, DROP_PASSWORD, DROP_RATE, DROP_CROSSING, DROP_TICK,
  DROP_REASONS
};
const char *server_drop_name(int reason);

enum server_phase { PHASE_WAITING, PHASE_RACING, PHASE_OVER };

struct race_server {
  server_config config;
  server_transport_ops transport;
  double (*clock)();
  server_client clients[SERVER_CLIENTS];
  server_race races[SERVER_RACES_KEPT];
  int32_t race_id;       // current race, 0 until the first
  int32_t race_count;    // races created, for the rotation
  int32_t phase;
  double first_waiting_time;  // 0: nobody waits
  double over_time;           // when the current race ended
  double first_finish_time;   // 0: nobody finished yet
  int32_t race_laps;          // R, 1000000 while a time limit runs
  server_rider riders[SERVER_CLIENTS];
  server_standing standings[SERVER_CLIENTS];
  int32_t standings_count;
  server_crossing log[SERVER_CROSSING_LOG];
  int32_t log_count;
  int64_t dropped[DROP_REASONS];
  int64_t states_relayed, bytes_in, bytes_out, datagrams_in, datagrams_out;
  uint8_t receive_buffer[WIRE_RECEIVE_MAX + 1];  // one longer: an over-long datagram shows
};

void server_init(race_server *s, const server_config *c, const server_transport_ops *t, double (*clock)());
// One datagram from an endpoint.
void server_handle(race_server *s, const uint8_t *bytes, int length, server_endpoint from);
// One tick: every waiting datagram (at most 1024), then the races' clocks,
// race creation and ending, the relay every 4 ticks, a clock message every
// 32, new-race repeats, probes, reliable resends and the time-outs.
void server_tick(race_server *s);
// Tells every client it is disconnected (shutdown).
void server_shutdown(race_server *s);
int server_client_count(const race_server *s);
// The current race record, nullptr before the first race.
const server_race *server_current_race(const race_server *s);
// The standings order of the current race's placed riders: gates passed
// (more first), latest crossing tick (earlier first), slot. Returns the count.
int server_race_order(const race_server *s, int32_t *slots);
// "clients %d, states %d/s, in %d B/s, out %d B/s, dropped ..." over the
// `seconds` since the previous call's figures `previous` (updated).
struct server_stats_mark {
  int64_t states_relayed, bytes_in, bytes_out;
};
void server_stats_line(const race_server *s, double seconds, server_stats_mark *previous, char *out, int capacity);
