// The reference race server's core: one state record passed to every
// function, datagrams only through a small transport with endpoints, time
// only through a clock, so tests run server and client in one process on
// virtual time. Every datagram is checked before it touches the tables:
// client type, length within the type's fixed part and 1023, slot 0-39 with
// the matching id and endpoint. Single-threaded.
//
// This core runs one race at a time: it is created when the first client
// has described itself, everyone described by then is placed, later clients
// ride it in warm-up. Restarts, timing and the race rotation are not here yet.
#pragma once
#include <cstdint>

#include "net/wire.h"

enum {
  SERVER_CLIENTS = 40,
  SERVER_QUEUE = 256,
  SERVER_RELAY_RECORDS = 21,
  SERVER_CROSSINGS_PER_MESSAGE = 84,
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

struct server_config {
  char track[256];
  uint8_t digest[DIGEST_SIZE];
  int32_t laps, time_limit_ticks, gate_drop_ticks;
  int32_t max_clients;
  char password[256];
  bool no_arcade;
  int32_t welcome_protocol;  // SERVER_PROTOCOL unless a test asks otherwise
};

enum server_stage { STAGE_FREE, STAGE_WELCOMED, STAGE_DESCRIBED, STAGE_STARTED };

struct server_queued {
  int32_t number, length;
  uint8_t bytes[WIRE_SEND_MAX];
};

struct server_client {
  int32_t stage;
  server_endpoint endpoint;
  int32_t id;
  char description[CLIENT_INFO_LIMIT];
  int32_t race_id;  // of the handshake it is in
  bool placed;
  int32_t next_reliable, expected_reliable;
  server_queued queue[SERVER_QUEUE];
  int32_t queue_count;
  double resend_time;
  uint8_t state[PACKED_STATE_SIZE];
  bool has_state;
  int32_t client_tick;  // newest kept; 0 none
  int32_t ping;
  double last_heard;
};

enum server_drop_reason { DROP_TYPE, DROP_LENGTH, DROP_IDENTITY, DROP_PROTOCOL, DROP_PASSWORD, DROP_REASONS };

struct race_server {
  server_config config;
  server_transport_ops transport;
  double (*clock)();
  server_client clients[SERVER_CLIENTS];
  int32_t race_id;      // 0 until the first race
  int32_t race_tick;    // from 1, never back
  uint32_t next_id;
  int64_t dropped[DROP_REASONS];
  int64_t states_relayed;
};

void server_init(race_server *s, const server_config *c, const server_transport_ops *t, double (*clock)());
// One datagram from an endpoint.
void server_handle(race_server *s, const uint8_t *bytes, int length, server_endpoint from);
// One tick: every waiting datagram (at most 1024), then the race's clock,
// the relay every 4 ticks, a clock message every 32, the reliable resends
// and the time-outs.
void server_tick(race_server *s);
int server_client_count(const race_server *s);
