#include "tools/server/server_core.h"

#include <cstdio>
#include <cstring>

namespace {

bool same(server_endpoint a, server_endpoint b) { return a.address == b.address && a.port == b.port; }

void send(race_server *s, server_endpoint to, const uint8_t *bytes, int length) {
  if (length > 0 && length <= WIRE_SEND_MAX) s->transport.send_to(s->transport.ctx, to, bytes, length);
}

void send_error(race_server *s, server_endpoint to, const char *text) {
  uint8_t b[WIRE_SEND_MAX];
  send(s, to, b, wire_error(b, text));
}

server_client *client_at(race_server *s, int32_t slot) {
  return slot >= 0 && slot < SERVER_CLIENTS && s->clients[slot].stage != STAGE_FREE ? &s->clients[slot] : nullptr;
}

int slot_of(const race_server *s, const server_client *c) { return (int)(c - s->clients); }

void enqueue(race_server *s, server_client *c, int subtype, const uint8_t *payload, int length) {
  if (c->queue_count >= SERVER_QUEUE) return;  // a stalled client loses the newest; it times out soon
  server_queued &q = c->queue[c->queue_count++];
  q.number = c->next_reliable++;
  q.length = wire_server_reliable(q.bytes, q.number, subtype, payload, length);
  if (c->queue_count == 1) c->resend_time = 0;
  (void)s;
}

void free_client(server_client *c) { memset(c, 0, sizeof *c); }

void welcome(race_server *s, server_client *c) {
  uint8_t b[16];
  send(s, c->endpoint, b, wire_welcome(b, slot_of(s, c), c->id, s->config.welcome_protocol));
}

void new_client(race_server *s, server_endpoint from) {
  int used = server_client_count(s);
  int free_slot = -1;
  for (int i = 0; i < SERVER_CLIENTS && free_slot < 0; i++)
    if (s->clients[i].stage == STAGE_FREE) free_slot = i;
  if (free_slot < 0 || used >= s->config.max_clients) {
    uint8_t b[4];
    send(s, from, b, wire_server_full(b));
    return;
  }
  server_client *c = &s->clients[free_slot];
  free_client(c);
  c->stage = STAGE_WELCOMED;
  c->endpoint = from;
  if (++s->next_id == 0) s->next_id = 1;
  c->id = (int32_t)s->next_id;
  c->last_heard = s->clock();
  welcome(s, c);
}

void start_race(race_server *s) {
  s->race_id++;
  s->race_tick = 1;
  for (server_client &c : s->clients) {
    c.placed = c.stage >= STAGE_DESCRIBED;
    c.has_state = false;
    c.client_tick = 0;
  }
}

void send_track(race_server *s, server_client *c) {
  uint8_t b[WIRE_SEND_MAX];
  c->race_id = s->race_id;
  send(s, c->endpoint, b,
       wire_track(b, s->race_id, s->config.time_limit_ticks, s->config.laps, s->config.gate_drop_ticks,
                  s->config.digest, s->config.track));
}

// One rider per acknowledgment, in rising slot order: the client keeps a
// rider only when its slot is above the highest it accepted.
void next_rider_or_start(race_server *s, server_client *c, int32_t highest) {
  uint8_t b[WIRE_SEND_MAX];
  int own = slot_of(s, c);
  int from = highest >= 0 && highest < SERVER_CLIENTS ? highest + 1 : 0;
  for (int i = from; i < SERVER_CLIENTS; i++) {
    const server_client &r = s->clients[i];
    if (i == own || !r.placed || r.stage < STAGE_DESCRIBED) continue;
    send(s, c->endpoint, b, wire_rider(b, c->race_id, i, r.description));
    return;
  }
  send(s, c->endpoint, b, wire_start(b, c->race_id, c->placed ? own : RACE_SLOT_NONE, c->description));
}

void relay_crossing(race_server *s, server_client *from, int32_t k, int32_t tick) {
  uint8_t payload[8 + CROSSING_RECORD_SIZE];
  int32_t record[3] = {slot_of(s, from), k, tick};
  int n = wire_crossings_payload(payload, s->race_id, 1, record);
  for (server_client &c : s->clients)
    if (&c != from && c.stage == STAGE_STARTED && c.race_id == s->race_id) enqueue(s, &c, RELIABLE_CROSSINGS, payload, n);
}

void chat(race_server *s, server_client *from, const wire_message &m) {
  slot_description d;
  memset(&d, 0, sizeof d);
  rider_description_read(&d, from->description, (int)strlen(from->description));
  char line[WIRE_SEND_MAX - 6 + 1];
  int n = snprintf(line, sizeof line, "%s: %.*s", d.name, m.text_length < CHAT_MAX ? m.text_length : CHAT_MAX, m.text);
  if (n < 0) return;
  if (n >= (int)sizeof line) n = (int)sizeof line - 1;
  for (server_client &c : s->clients)
    if (c.stage != STAGE_FREE) enqueue(s, &c, RELIABLE_TEXT, (const uint8_t *)line, n);
}

void act_on_reliable(race_server *s, server_client *c, const wire_message &m) {
  if (m.subtype == RELIABLE_TEXT) {
    chat(s, c, m);
  } else if (m.subtype == RELIABLE_RIDER_UPDATE) {
    int n = m.text_length < RIDER_UPDATE_LIMIT - 1 ? m.text_length : RIDER_UPDATE_LIMIT - 1;
    memcpy(c->description, m.text, (size_t)n);
    c->description[n] = 0;
  } else if (m.subtype == RELIABLE_CROSSINGS && m.payload_length >= 12) {
    int32_t race = wire_get_int(m.payload), k = wire_get_int(m.payload + 4), tick = wire_get_int(m.payload + 8);
    bool ok = race == s->race_id && c->placed && k >= 0 && k <= 65535 && tick >= 0 && tick <= s->race_tick + 128;
    if (ok) relay_crossing(s, c, k, tick);
  }
}

void relay_states(race_server *s) {
  uint8_t b[WIRE_SEND_MAX];
  for (server_client &to : s->clients) {
    if (to.stage != STAGE_STARTED || to.race_id != s->race_id) continue;
    int count = 0;
    auto flush = [&] {
      if (count == 0) return;
      wire_states(b, s->race_id, s->race_tick, to.client_tick, count);
      send(s, to.endpoint, b, 17 + count * STATE_RECORD_SIZE);
      s->states_relayed += count;
      count = 0;
    };
    for (int i = 0; i < SERVER_CLIENTS; i++) {
      const server_client &r = s->clients[i];
      if (&r == &to || !r.has_state || r.stage != STAGE_STARTED || !r.placed) continue;
      wire_put_state_record(b, count++, (uint32_t)i, (uint32_t)r.ping, r.client_tick, r.state);
      if (count == SERVER_RELAY_RECORDS) flush();
    }
    flush();
  }
}

}  // namespace

int server_client_count(const race_server *s) {
  int n = 0;
  for (const server_client &c : s->clients) n += c.stage != STAGE_FREE;
  return n;
}

void server_init(race_server *s, const server_config *c, const server_transport_ops *t, double (*clock)()) {
  memset(s, 0, sizeof *s);
  s->config = *c;
  if (s->config.max_clients < 1 || s->config.max_clients > SERVER_CLIENTS) s->config.max_clients = SERVER_CLIENTS;
  if (s->config.welcome_protocol == 0) s->config.welcome_protocol = SERVER_PROTOCOL;
  s->transport = *t;
  s->clock = clock;
}

void server_handle(race_server *s, const uint8_t *bytes, int length, server_endpoint from) {
  wire_message m;
  if (length < 1 || length > WIRE_RECEIVE_MAX) {
    s->dropped[DROP_LENGTH]++;
    return;
  }
  if (!wire_read_client(bytes, length, &m)) {
    s->dropped[wire_client_fixed_size((int8_t)bytes[0]) == 0 && (int8_t)bytes[0] != MSG_HELLO ? DROP_TYPE : DROP_LENGTH]++;
    return;
  }
  uint8_t b[WIRE_SEND_MAX];
  if (m.type == MSG_HELLO) {
    if (m.protocol != CLIENT_PROTOCOL) {
      s->dropped[DROP_PROTOCOL]++;
      send_error(s, from, "Protocol mismatch");
      return;
    }
    for (server_client &c : s->clients)
      if (c.stage != STAGE_FREE && same(c.endpoint, from)) {
        if (c.stage == STAGE_WELCOMED) {  // the welcome was lost: the same one again
          c.last_heard = s->clock();
          welcome(s, &c);
          return;
        }
        free_client(&c);  // past client info: a new connection
      }
    new_client(s, from);
    return;
  }
  server_client *c = client_at(s, m.slot);
  bool known = c && c->id == m.client_id && same(c->endpoint, from);
  if (m.type == MSG_DISCONNECT) {
    if (known) free_client(c);
    send(s, from, b, wire_disconnected(b));  // unknown senders too, or they never leave their disconnecting state
    return;
  }
  if (m.type == MSG_RELIABLE && !known) {
    // Before the welcome a client may queue a message with slot 40: ack it, or its queue is stuck.
    if (m.slot == RACE_SLOT_NONE) send(s, from, b, wire_server_ack(b, m.number));
    s->dropped[DROP_IDENTITY]++;
    return;
  }
  if (!known) {
    s->dropped[DROP_IDENTITY]++;
    return;
  }
  c->last_heard = s->clock();
  switch (m.type) {
    case MSG_CLIENT_INFO: {
      if (s->config.password[0] && (m.proof == 0 || m.proof != password_proof(s->config.password, c->id))) {
        s->dropped[DROP_PASSWORD]++;
        send_error(s, from, "Wrong password");
        free_client(c);
        return;
      }
      int n = m.text_length < CLIENT_INFO_LIMIT - 1 ? m.text_length : CLIENT_INFO_LIMIT - 1;
      memcpy(c->description, m.text, (size_t)n);
      c->description[n] = 0;
      if (c->stage == STAGE_WELCOMED) {
        c->stage = STAGE_DESCRIBED;
        if (s->config.no_arcade) enqueue(s, c, RELIABLE_SERVER_FLAG, (const uint8_t *)"no_arcade", 9);
      }
      if (s->race_id == 0) start_race(s);
      send_track(s, c);
      break;
    }
    case MSG_TRACK_ACK:
      if (m.race_id == c->race_id) next_rider_or_start(s, c, -1);
      break;
    case MSG_RIDER_ACK:
      if (m.race_id == c->race_id) next_rider_or_start(s, c, m.highest_slot);
      break;
    case MSG_START_ACK:
      if (m.race_id != c->race_id) break;
      c->stage = STAGE_STARTED;
      send(s, from, b, wire_clock(b, s->race_id, s->race_tick, c->client_tick));
      break;
    case MSG_STATE:
      if (c->stage == STAGE_STARTED && c->placed && m.race_id == s->race_id && m.client_tick > c->client_tick) {
        memcpy(c->state, m.state, PACKED_STATE_SIZE);
        c->has_state = true;
        c->client_tick = m.client_tick;
        int64_t ping = (int64_t)s->race_tick - m.echo;
        c->ping = (int32_t)(ping < 0 ? 0 : ping > (1 << 26) - 1 ? (1 << 26) - 1 : ping);
      }
      break;
    case MSG_RELIABLE:
      send(s, from, b, wire_server_ack(b, m.number));
      if (m.number != c->expected_reliable) break;
      c->expected_reliable++;
      act_on_reliable(s, c, m);
      break;
    case MSG_ACK:
      if (c->queue_count > 0 && c->queue[0].number == m.number) {
        memmove(&c->queue[0], &c->queue[1], sizeof c->queue[0] * (size_t)(c->queue_count - 1));
        c->queue_count--;
        c->resend_time = 0;
      }
      break;
    default: break;  // restart requests and acks: not in this core yet
  }
}

void server_tick(race_server *s) {
  static uint8_t in[WIRE_RECEIVE_MAX + 1];
  for (int n = 0; n < 1024; n++) {
    int length = 0, full = 0;
    server_endpoint from;
    if (!s->transport.receive(s->transport.ctx, in, sizeof in, &length, &full, &from)) break;
    if (full > WIRE_RECEIVE_MAX) {
      s->dropped[DROP_LENGTH]++;
      continue;
    }
    server_handle(s, in, length, from);
  }
  const double now = s->clock();
  if (s->race_id > 0) {
    s->race_tick++;
    if (s->race_tick % 4 == 0) relay_states(s);
    if (s->race_tick % 32 == 0) {
      uint8_t b[16];
      for (server_client &c : s->clients)
        if (c.stage == STAGE_STARTED && c.race_id == s->race_id)
          send(s, c.endpoint, b, wire_clock(b, s->race_id, s->race_tick, c.client_tick));
    }
  }
  for (server_client &c : s->clients) {
    if (c.stage == STAGE_FREE) continue;
    if (c.queue_count > 0 && c.resend_time <= now) {
      c.resend_time = now + 0.5;
      send(s, c.endpoint, c.queue[0].bytes, c.queue[0].length);
    }
    double limit = c.stage == STAGE_STARTED ? 10 : 30;
    if (now - c.last_heard > limit) free_client(&c);
  }
}
