/*
 * Runs a multiplayer race server over a datagram transport supplied in `server_transport_ops`,
 * with all state held in one `race_server`. `server_handle` parses each datagram, ties it to a
 * client slot by slot, id and endpoint, and moves that client from welcomed to described and
 * through the track, rider and start handshake of a race. `server_tick` drains the transport,
 * advances every kept race's tick, moves the race phase between waiting, racing and over, relays
 * states, sends crossing logs and resends or times out each client's reliable queue. Crossing
 * reports build per-rider timing, standings and finishes; `server_init` must run first.
 */
#include "tools/server/server_core.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/entropy.h"

namespace {

// Interval at which `service_clients` resends the head of a client's reliable queue until it is
// acknowledged.
constexpr double RESEND_SECONDS = 0.5;
// Interval at which the new-race notice is repeated to a client with `restart_pending`, until its
// restart ack clears the flag.
constexpr double NEW_RACE_REPEAT = 0.5;
constexpr double HANDSHAKE_SILENCE = 30;  // the client's race set-up blocks for seconds
// Silence limit once a client has started its race; `service_clients` uses it in place of
// `HANDSHAKE_SILENCE` when `started` is set.
constexpr double RACING_SILENCE = 10;
// Seconds a queue head may go unacknowledged before the client is ended, even if other messages
// from it still arrive.
constexpr double QUEUE_HEAD_LIMIT = 30;
constexpr double PROBE_SECONDS = 5;
// A restart request counts toward the vote only while it is at most this many seconds old.
constexpr double RESTART_VOTE_SECONDS = 30;
// Seconds after the first finish before `check_race_state` ends the race for the riders still out.
constexpr double AFTER_FIRST_FINISH = 60;
// Sentinel `race_laps` while a time limit has not yet run out; `race_length_update` replaces it
// with a real lap count.
constexpr int32_t TIME_LIMIT_LAPS = 1000000;
constexpr int PROBE_SUBTYPE = 0;  // no meaning to the client: it acks and uses up the number

bool same(server_endpoint a, server_endpoint b) { return a.address == b.address && a.port == b.port; }

// A client's tick less than the window from the race's own (limits exclusive).
bool near_race_tick(const server_race *r, int32_t tick) {
  // The difference is taken in 64 bits, so a client tick far from the race's own cannot overflow.
  // With a race tick of 1000, tick 1000 gives d 0 and passes; tick 0 never passes.
  const int64_t d = (int64_t)tick - r->tick;
  return tick > 0 && d < SERVER_TICK_WINDOW && -d < SERVER_TICK_WINDOW;
}

// Client texts only ever go in as %s arguments.
void log_linef(race_server *s, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Lines longer than `SERVER_LOG_LINE` are cut off by `vsnprintf`. Nothing is written when no log
// callback is configured.
void log_linef(race_server *s, const char *format, ...) {
  if (!s->config.log_line) return;
  char line[SERVER_LOG_LINE];
  va_list a;
  va_start(a, format);
  vsnprintf(line, sizeof line, format, a);
  va_end(a);
  s->config.log_line(s->config.log_ctx, line);
}

void send(race_server *s, server_endpoint to, const uint8_t *bytes, int length) {
  // Drops any length outside 1..`WIRE_SEND_MAX`, including a zero or negative return from an
  // encoder, so only sent bytes are counted in `bytes_out`.
  if (length <= 0 || length > WIRE_SEND_MAX) return;
  s->transport.send_to(s->transport.ctx, to, bytes, length);
  s->bytes_out += length;
  s->datagrams_out++;
}

void send_error(race_server *s, server_endpoint to, const char *text) {
  uint8_t b[WIRE_SEND_MAX];
  send(s, to, b, wire_error(b, text));
}

// The slot index is the client's offset in the `clients` array, so `c` must point into
// `s->clients`.
int slot_of(const race_server *s, const server_client *c) { return (int)(c - s->clients); }

server_client *client_at(race_server *s, int32_t slot) {
  // Null for a slot out of range or a free slot; callers must still compare id and endpoint to
  // identify the sender.
  return slot >= 0 && slot < SERVER_CLIENTS && s->clients[slot].stage != STAGE_FREE ? &s->clients[slot] : nullptr;
}

server_client *client_by_endpoint(race_server *s, server_endpoint e) {
  for (server_client &c : s->clients)
    if (c.stage != STAGE_FREE && same(c.endpoint, e)) return &c;
  return nullptr;
}

server_race *race_by_id(race_server *s, int32_t id) {
  if (id <= 0) return nullptr;
  // Races live in a ring indexed by id modulo `SERVER_RACES_KEPT`. A newer race overwrites the
  // slot, and the id check then returns null for the old one. With 4 kept, race 11 replaces race 7
  // and `race_by_id(7)` becomes null.
  server_race &r = s->races[id % SERVER_RACES_KEPT];
  return r.id == id ? &r : nullptr;
}

server_race *current_race(race_server *s) { return race_by_id(s, s->race_id); }

const server_track &track_of(const race_server *s, const server_race *r) {
  // A null race or an out-of-range track index falls back to track 0, so callers always get a
  // track.
  int32_t t = r && r->track >= 0 && r->track < s->config.track_count ? r->track : 0;
  return s->config.tracks[t];
}

// Started in the current race and not yet told of a newer one.
bool in_current_race(const race_server *s, const server_client &c) {
  return c.stage == STAGE_DESCRIBED && c.started && c.race_id == s->race_id && s->race_id > 0 && !c.restart_pending;
}

// The race's placed rider in `slot` is still connected (the same connection).
bool placed_here(const race_server *s, const server_race *r, int slot) {
  // The id check keeps a new connection that took over a departed rider's slot from being taken
  // for that rider.
  return r && r->placed[slot] && s->clients[slot].stage == STAGE_DESCRIBED && s->clients[slot].id == r->placed_id[slot];
}

bool enqueue(race_server *s, server_client *c, int subtype, const uint8_t *payload, int length) {
  if (c->queue_count >= SERVER_QUEUE) return false;  // a stalled client times out on its queue head
  server_queued &q = c->queue[c->queue_count++];
  // Each message takes the client's next sequence number; a refused enqueue uses up no number.
  q.number = c->next_reliable++;
  q.subtype = subtype;
  q.length = wire_server_reliable(q.bytes, q.number, subtype, payload, length);
  // A message that becomes the head is sent by the next `service_clients` pass (resend time 0),
  // and its `QUEUE_HEAD_LIMIT` timer starts now.
  if (c->queue_count == 1) {
    c->resend_time = 0;
    c->head_since = s->clock();
  }
  return true;
}

void enqueue_text(race_server *s, server_client *c, const char *text) {
  enqueue(s, c, RELIABLE_TEXT, (const uint8_t *)text, (int)strlen(text));
}

void free_client(server_client *c) { memset(c, 0, sizeof *c); }

// A placed rider of the current race is gone (left or timed out): the
// others take his bike off the course at once, rather than riding into it
// until his states age out. His crossings stay in the race's order.
void rider_gone(race_server *s, server_client *gone) {
  // Only a rider placed in the current race and still holding his slot is announced; anyone else
  // leaves without a notice.
  const server_race *r = current_race(s);
  const int slot = slot_of(s, gone);
  if (!placed_here(s, r, slot)) return;
  uint8_t p[8];
  wire_put_int(p, r->id);
  wire_put_int(p + 4, slot);
  for (server_client &c : s->clients)
    if (&c != gone && c.stage == STAGE_DESCRIBED && c.race_id == r->id) enqueue(s, &c, RELIABLE_RIDER_LEFT, p, sizeof p);
}

void end_client(race_server *s, server_client *c, const char *why) {
  uint8_t b[4];
  log_linef(s, "slot %d %s", slot_of(s, c), why);
  // The disconnect is sent before the slot is freed, and `rider_gone` must run first as well,
  // because it reads the slot's stage and id.
  send(s, c->endpoint, b, wire_disconnected(b));
  rider_gone(s, c);
  free_client(c);
}

void welcome(race_server *s, server_client *c) {
  uint8_t b[16];
  send(s, c->endpoint, b, wire_welcome(b, slot_of(s, c), c->id, s->config.welcome_protocol));
}

// An id no one can guess or foresee (not from any seed), not 0 and not held
// by another client. False when the system's source can't be read.
bool fresh_id(const race_server *s, int32_t *id) {
  // At most 16 draws; after that, or on a failed read, the caller refuses the client instead of
  // looping.
  for (int tries = 0; tries < 16; tries++) {
    uint32_t v = 0;
    if (!entropy_fill(&v, sizeof v)) return false;
    // Zero is rejected, and so is any id held by a client in use.
    bool taken = v == 0;
    for (const server_client &c : s->clients) taken = taken || (c.stage != STAGE_FREE && c.id == (int32_t)v);
    if (!taken) {
      *id = (int32_t)v;
      return true;
    }
  }
  return false;
}

void new_client(race_server *s, server_endpoint from) {
  int free_slot = -1;
  for (int i = 0; i < SERVER_CLIENTS && free_slot < 0; i++)
    if (s->clients[i].stage == STAGE_FREE) free_slot = i;
  // Full when no slot is free or when the configured `max_clients` (at most `SERVER_CLIENTS`) is
  // reached.
  if (free_slot < 0 || server_client_count(s) >= s->config.max_clients) {
    uint8_t b[4];
    send(s, from, b, wire_server_full(b));
    return;
  }
  int32_t id = 0;
  if (!fresh_id(s, &id)) {
    log_linef(s, "no client id: the system's random source can't be read");
    send_error(s, from, "Server error");
    return;
  }
  server_client *c = &s->clients[free_slot];
  free_client(c);
  c->stage = STAGE_WELCOMED;
  c->endpoint = from;
  c->id = id;
  const double now = s->clock();
  c->last_heard = c->rate_window = now;
  // With `last_k` at -1, the first accepted crossing of a race must have k at most 2, by the ±3
  // rule in `crossing_report`.
  c->last_k = -1;
  welcome(s, c);
}

bool rate_ok(race_server *s, server_client *c) {
  const double now = s->clock();
  // The one-second window also restarts when the clock goes backwards, so a clock step cannot
  // block a client for good.
  if (now - c->rate_window >= 1 || now < c->rate_window) {
    c->rate_window = now;
    c->rate_count = 0;
  }
  // Within one window the first `SERVER_RATE_LIMIT` datagrams pass, and each one after that is
  // counted as dropped.
  if (++c->rate_count <= SERVER_RATE_LIMIT) return true;
  s->dropped[DROP_RATE]++;
  return false;
}

// ---- timing from the crossing reports ------------------------------------

int32_t laps_from(const server_track &t, int32_t gates) {
  // The first lap has `first_count` gates and each later lap `normal_count`. With 5 and 4: 4 gates
  // give 0 laps, 5 give 1, 8 give 1 and 9 give 2.
  return gates < t.first_count ? 0 : (gates - t.first_count) / t.normal_count + 1;
}

int32_t finish_gate(const server_track &t, int32_t race_laps) {
  // Zero-based index of the last gate of the race. With first 5, normal 4 and 3 laps it is 5 + 8 -
  // 1 = 12, and passing it gives 13 gates, which `laps_from` counts as 3 laps.
  return race_laps <= 0 ? 0 : t.first_count + t.normal_count * (race_laps - 1) - 1;
}

int32_t crossing_at(const server_rider &r, int32_t k) {
  return k >= 0 && k < r.crossing_count ? r.crossing[k] : -1;
}

void rebuild_standings(race_server *s) {
  const server_race *race = current_race(s);
  int n = 0;
  for (int i = 0; i < SERVER_CLIENTS && race; i++) {
    if (!race->placed[i]) continue;
    const server_rider &r = s->riders[i];
    // Only placed slots get a standing. The latest tick is the crossing of the last gate passed,
    // or 0 when that gate was skipped (-1) or none was passed.
    s->standings[n++] = {i, r.gates_passed, r.gates_passed > 0 ? std::max(crossing_at(r, r.gates_passed - 1), 0) : 0};
  }
  // More gates ranks first, then the earlier latest crossing, then the lower slot, so the order is
  // total and stable between rebuilds.
  std::sort(s->standings, s->standings + n, [](const server_standing &a, const server_standing &b) {
    if (a.gates_passed != b.gates_passed) return a.gates_passed > b.gates_passed;
    if (a.latest_tick != b.latest_tick) return a.latest_tick < b.latest_tick;
    return a.slot < b.slot;
  });
  s->standings_count = n;
}

// The finish test for any rider: its flag, or the leader has taken the
// finish and this rider's last completed lap ended at or after that.
bool counts_finished(race_server *s, int slot) {
  server_rider &r = s->riders[slot];
  if (r.finished) return true;
  if (s->standings_count == 0) return false;
  const server_track &t = track_of(s, current_race(s));
  const int32_t e = finish_gate(t, s->race_laps);
  const server_rider &leader = s->riders[s->standings[0].slot];
  // The leader must have a recorded crossing of the finish gate itself, and this rider must have
  // at least one completed lap.
  if (leader.gates_passed <= e || crossing_at(leader, e) < 0 || r.gates_passed < t.first_count) return false;
  // Last gate of the rider's last completed lap. With first 5 and normal 4, 11 gates passed give
  // (11 - 5) / 4 = 1, so end = 5 + 4 - 1 = 8.
  int32_t end = t.first_count + t.normal_count * ((r.gates_passed - t.first_count) / t.normal_count) - 1;
  // A skipped end gate reads -1 and so never counts. A rider who closed a lap at or after the
  // leader's finish tick is flagged for good.
  if (crossing_at(r, end) < crossing_at(leader, e)) return false;
  r.finished = true;
  return true;
}

// With a time limit: once it has run out the race lasts the lap under way
// plus the configured laps.
void race_length_update(race_server *s, const server_race *race) {
  if (s->config.time_limit_ticks <= 0 || s->standings_count == 0) return;
  const server_track &t = track_of(s, race);
  const int32_t limit = s->config.time_limit_ticks, laps = s->config.laps;
  if (race->tick < limit) return;
  // The first call after the limit sets the lap count from the leader's completed laps plus the
  // configured laps plus one.
  if (s->race_laps == TIME_LIMIT_LAPS)
    s->race_laps = laps_from(t, s->standings[0].gates_passed) + laps + 1;
  // Raises the lap count while any rider crossed the gate that ends lap (`race_laps` - `laps` - 1)
  // before the limit, bounded to 1000 steps. With laps 2 and a leader on 3 laps: 6, then 7 if lap
  // 3 ended before the limit, and it stays 7 if lap 4 did not.
  for (int guard = 0; guard < 1000; guard++) {
    int32_t g = t.first_count + t.normal_count * (s->race_laps - laps - 1) - 1;
    bool early = false;
    for (int i = 0; i < SERVER_CLIENTS && !early; i++) {
      int32_t tick = crossing_at(s->riders[i], g);
      early = tick >= 0 && tick < limit;
    }
    if (!early) break;
    s->race_laps++;
  }
}

void record_crossing(race_server *s, server_race *race, int slot, int32_t k, int32_t tick) {
  server_rider &r = s->riders[slot];
  if (r.finished) return;  // a finished rider's timing stops
  // Gates skipped between the last recorded one and `k` are marked -1. A report for an earlier
  // gate lowers `gates_passed` but keeps `crossing_count`.
  for (int32_t i = r.crossing_count; i <= k; i++) r.crossing[i] = -1;
  if (k >= r.crossing_count) r.crossing_count = k + 1;
  r.crossing[k] = tick;
  r.gates_passed = k + 1;
  const server_track &t = track_of(s, race);
  const int32_t p = r.gates_passed - t.first_count;
  // The finish is tested only on a gate that ends a lap.
  if (p >= 0 && p % t.normal_count == 0) {
    const int32_t e = finish_gate(t, s->race_laps);
    const int32_t leader = s->standings_count > 0 ? s->standings[0].gates_passed : 0;
    // Standings are read before this crossing is added. The rider finishes when the leader already
    // passed the finish gate, or when his own laps reach the race's lap count.
    if (leader > e || laps_from(t, r.gates_passed) >= s->race_laps) {
      r.finished = true;
      if (s->first_finish_time == 0) s->first_finish_time = s->clock();
      log_linef(s, "race %d slot %d finished", (int)race->id, slot);
    }
  }
  // Standings are rebuilt before the length update, because it reads the new leader's gates.
  rebuild_standings(s);
  race_length_update(s, race);
}

// ---- races ----------------------------------------------------------------

void send_track(race_server *s, server_client *c) {
  const server_race *r = race_by_id(s, c->race_id);
  if (!r) return;
  const server_track &t = track_of(s, r);
  uint8_t b[WIRE_SEND_MAX];
  send(s, c->endpoint, b,
       wire_track(b, r->id, s->config.time_limit_ticks, s->config.laps, s->config.gate_drop_ticks, t.digest, t.name));
}

void create_race(race_server *s, int32_t track) {
  s->race_id++;
  s->race_count++;
  // Taking the ring slot discards the race that held it; any client still pointing at that id
  // later finds no race.
  server_race &r = s->races[s->race_id % SERVER_RACES_KEPT];
  memset(&r, 0, sizeof r);
  r.id = s->race_id;
  r.track = track;
  // Starts at 1 because `near_race_tick` refuses tick 0.
  r.tick = 1;
  int placed = 0;
  for (int i = 0; i < SERVER_CLIENTS; i++) {
    const server_client &c = s->clients[i];
    // Placement is a snapshot of the described clients, with their ids and descriptions, so anyone
    // who joins later rides in warm-up and a description change waits for the next race.
    r.placed[i] = c.stage == STAGE_DESCRIBED;
    placed += r.placed[i];
    if (!r.placed[i]) continue;
    r.placed_id[i] = c.id;
    memcpy(r.descriptions[i], c.description, sizeof r.descriptions[i]);
  }
  s->phase = PHASE_RACING;
  s->first_waiting_time = 0;
  s->first_finish_time = 0;
  // With a time limit the lap count stays at the sentinel until the limit runs out.
  s->race_laps = s->config.time_limit_ticks > 0 ? TIME_LIMIT_LAPS : s->config.laps;
  memset(s->riders, 0, sizeof s->riders);
  s->log_count = 0;
  rebuild_standings(s);
  log_linef(s, "race %d on %s: %d riders", (int)r.id, track_of(s, &r).name, placed);
  for (server_client &c : s->clients) {
    c.has_state = false;
    c.states_tick = 0;
    c.client_tick = 0;
    memset(c.relayed_tick, 0, sizeof c.relayed_tick);
    c.last_k = -1;
    c.log_sent = 0;
    c.restart_request_time = 0;
    if (c.stage != STAGE_DESCRIBED) continue;
    // A client in an older race's handshake (race set, not started) is left alone here; its start
    // ack later marks the restart as pending.
    if (c.race_id == 0) {  // waiting: the track at once
      c.race_id = r.id;
      c.started = false;
      send_track(s, &c);
    } else if (c.started) {  // riding the old race: told until it acks
      c.restart_pending = true;
      c.restart_time = 0;
    }
    // Still in an older race's handshake: finishes it, then hears of this one.
  }
}

// Called before `create_race` increments `race_count`, so the first race uses track 0 and each
// later one the next track, wrapping at `track_count`.
int32_t next_track(const race_server *s) { return s->race_count % std::max(1, s->config.track_count); }

// Every client that rode the race (placed or in warm-up) hears its order,
// gates and latest crossings as the server holds them, after the crossings
// queued before (the reliable channel keeps the order).
void send_results(race_server *s, const server_race *r) {
  // Sized for every slot: 8 header bytes plus 12 bytes (slot, gates, latest tick) per standing.
  uint8_t payload[8 + 12 * SERVER_CLIENTS];
  wire_put_int(payload, r->id);
  wire_put_int(payload + 4, s->standings_count);
  for (int i = 0; i < s->standings_count; i++) {
    const server_standing &x = s->standings[i];
    wire_put_int(payload + 8 + 12 * i, x.slot);
    wire_put_int(payload + 12 + 12 * i, x.gates_passed);
    wire_put_int(payload + 16 + 12 * i, x.latest_tick);
  }
  for (server_client &c : s->clients)
    if (c.stage == STAGE_DESCRIBED && c.started && c.race_id == r->id)
      enqueue(s, &c, RELIABLE_RACE_RESULTS, payload, 8 + 12 * s->standings_count);
}

void end_race(race_server *s, const char *how) {
  server_race *r = current_race(s);
  if (!r) return;
  s->phase = PHASE_OVER;
  s->over_time = s->clock();
  int32_t order[SERVER_CLIENTS];
  int n = server_race_order(s, order);
  bool ridden = false;
  // Any standing with a passed gate makes the race count as ridden.
  for (int i = 0; i < s->standings_count; i++) ridden = ridden || s->standings[i].gates_passed > 0;
  if (ridden) {
    char line[SERVER_LOG_LINE];
    int at = snprintf(line, sizeof line, "race %d order:", (int)r->id);
    for (int i = 0; i < n && at < (int)sizeof line - 8; i++)
      at += snprintf(line + at, sizeof line - at, " %d", (int)order[i]);
    log_linef(s, "%s", line);
  } else {
    log_linef(s, "race %d: nobody rode it", (int)r->id);  // no order for a race without a crossing
  }
  if (how) log_linef(s, "race %d %s", (int)r->id, how);
  send_results(s, r);
}

// One rider per acknowledgment, in rising slot order: the client keeps a
// rider only when its slot is above the highest it accepted.
void next_rider_or_start(race_server *s, server_client *c, int32_t highest) {
  uint8_t b[WIRE_SEND_MAX];
  const int own = slot_of(s, c);
  const server_race *r = race_by_id(s, c->race_id);
  // An acknowledged slot out of range, including -1 from the track ack, starts the scan at slot 0.
  int from = highest >= 0 && highest < SERVER_CLIENTS ? highest + 1 : 0;
  for (int i = from; r && i < SERVER_CLIENTS; i++) {
    if (i == own || !placed_here(s, r, i)) continue;  // not a rider who already left
    send(s, c->endpoint, b, wire_rider(b, c->race_id, i, r->descriptions[i]));
    return;
  }
  // A client not placed in the race is started with `RACE_SLOT_NONE` and its own current
  // description, which is warm-up.
  const bool placed = placed_here(s, r, own);
  send(s, c->endpoint, b,
       wire_start(b, c->race_id, placed ? own : RACE_SLOT_NONE, placed ? r->descriptions[own] : c->description));
}

void chat(race_server *s, server_client *from, const wire_message &m) {
  slot_description d;
  memset(&d, 0, sizeof d);
  rider_description_read(&d, from->description, (int)strnlen(from->description, sizeof from->description));
  char said[CHAT_MAX + 1];
  wire_copy_text(said, sizeof said, m.text, m.text_length);
  char line[WIRE_SEND_MAX - 6 + 1];  // a reliable message's text fits one datagram
  int n = snprintf(line, sizeof line, "%s: %s", d.name, said);
  if (n < 0) return;
  log_linef(s, "chat %s", line);
  // Every client in use gets the line, the sender and clients not yet described included; a full
  // queue simply drops it for that client.
  for (server_client &c : s->clients)
    if (c.stage != STAGE_FREE) enqueue_text(s, &c, line);
}

void crossing_report(race_server *s, server_client *c, const wire_message &m) {
  const int slot = slot_of(s, c);
  server_race *r = current_race(s);
  if (m.payload_length < 12 || !r) {
    s->dropped[DROP_CROSSING]++;
    return;
  }
  int32_t race = wire_get_int(m.payload), k = wire_get_int(m.payload + 4), tick = wire_get_int(m.payload + 8);
  const bool riding = race == s->race_id && s->phase == PHASE_RACING && in_current_race(s, *c) && placed_here(s, r, slot);
  // A crossing counts only for the running race, for a placed and started rider, within 3 gates of
  // his last accepted one and less than a second ahead of the server's race tick. With `last_k` 4,
  // gates 1 through 7 pass.
  bool ok = riding && k >= 0 && k < SERVER_RIDER_GATES && k - c->last_k <= 3 && c->last_k - k <= 3 && tick >= 0 &&
            tick < (int64_t)r->tick + SERVER_TICKS_PER_SECOND;
  if (!ok) {
    s->dropped[DROP_CROSSING]++;
    // A rider of the running race hears which crossing did not count and how
    // many gates the server holds, so his own count follows the server's.
    if (riding && k >= 0) {
      uint8_t p[12];
      wire_put_int(p, race);
      wire_put_int(p + 4, k);
      wire_put_int(p + 8, s->riders[slot].gates_passed);
      enqueue(s, c, RELIABLE_CROSSING_REFUSED, p, sizeof p);
      log_linef(s, "race %d slot %d gate %d tick %d refused", (int)race, slot, (int)k, (int)tick);
    }
    return;
  }
  // The ±3 reference moves even for a finished rider, whose crossings are otherwise ignored.
  c->last_k = k;
  if (s->riders[slot].finished) return;
  log_linef(s, "race %d slot %d gate %d tick %d", (int)race, slot, (int)k, (int)tick);
  // The relay log is capped at `SERVER_CROSSING_LOG`; later crossings still count for timing but
  // are not sent to other clients.
  if (s->log_count < SERVER_CROSSING_LOG) s->log[s->log_count++] = {slot, k, tick};
  record_crossing(s, r, slot, k, tick);
}

void act_on_reliable(race_server *s, server_client *c, const wire_message &m) {
  if (m.subtype == RELIABLE_TEXT) {
    chat(s, c, m);
  } else if (m.subtype == RELIABLE_RIDER_UPDATE) {
    // Copied with the smaller `RIDER_UPDATE_LIMIT`; it takes effect at the next `create_race`,
    // which copies descriptions.
    wire_copy_text(c->description, RIDER_UPDATE_LIMIT, m.text, m.text_length);  // for the next race
  } else if (m.subtype == RELIABLE_CROSSINGS) {
    crossing_report(s, c, m);
  }
}

void restart_request(race_server *s, server_client *c) {
  server_race *r = current_race(s);
  const int slot = slot_of(s, c);
  if (!r || s->phase == PHASE_WAITING || !placed_here(s, r, slot) || c->race_id != r->id) return;
  const double now = s->clock();
  c->restart_request_time = now;
  int placed = 0, asked = 0;
  for (int i = 0; i < SERVER_CLIENTS; i++) {
    if (!placed_here(s, r, i)) continue;
    placed++;
    const double t = s->clients[i].restart_request_time;
    // Each placed rider with a request made in the last `RESTART_VOTE_SECONDS` counts as asking.
    asked += t > 0 && now - t <= RESTART_VOTE_SECONDS;
  }
  log_linef(s, "race %d slot %d asks for a restart (%d of %d)", (int)r->id, slot, asked, placed);
  // A lone rider restarts at once. Otherwise half or more must ask: 2 of 4 restart the race, 2 of
  // 5 do not.
  if (placed > 1 && 2 * asked < placed) return;
  // A running race is ended first so its riders get results; a race already over is replaced
  // directly on the same track.
  if (s->phase == PHASE_RACING) end_race(s, "restarted");
  create_race(s, r->track);
}

// ---- handling -------------------------------------------------------------

void handle_hello(race_server *s, const wire_message &m, server_endpoint from) {
  server_client *c = client_by_endpoint(s, from);
  // Only a sender already holding a slot is rate limited; a new endpoint's hello goes straight on
  // to the protocol check.
  if (c && !rate_ok(s, c)) return;
  if (m.protocol != CLIENT_PROTOCOL) {
    s->dropped[DROP_PROTOCOL]++;
    send_error(s, from, "Protocol mismatch");
    return;
  }
  if (c) {
    // The same slot and id again: the welcome was lost, or the client came
    // back from the same port (its client info picks the race up again). A
    // hello anyone can replay never ends a rider's connection, nor keeps a
    // silent one alive past the welcome.
    if (c->stage == STAGE_WELCOMED) c->last_heard = s->clock();
    welcome(s, c);
    return;
  }
  new_client(s, from);
}

void handle_client_info(race_server *s, server_client *c, const wire_message &m) {
  const int slot = slot_of(s, c);
  // With a password set, a missing (0) or wrong proof for this client's id frees the slot.
  if (s->config.password[0] && (m.proof == 0 || m.proof != password_proof(s->config.password, c->id))) {
    s->dropped[DROP_PASSWORD]++;
    send_error(s, c->endpoint, "Wrong password");
    log_linef(s, "slot %d: wrong password", slot);
    free_client(c);
    return;
  }
  wire_copy_text(c->description, CLIENT_INFO_LIMIT, m.text, m.text_length);
  if (c->stage == STAGE_WELCOMED) {
    c->stage = STAGE_DESCRIBED;
    slot_description d;
    memset(&d, 0, sizeof d);
    rider_description_read(&d, c->description, (int)strlen(c->description));
    log_linef(s, "slot %d joined: %s", slot, d.name);
    if (s->config.no_arcade) enqueue(s, c, RELIABLE_SERVER_FLAG, (const uint8_t *)"no_arcade", 9);
  }
  // A race that has dropped out of the ring can no longer be joined, so the client goes back to
  // waiting.
  if (c->race_id != 0 && !race_by_id(s, c->race_id)) c->race_id = 0;
  // A client joining while a race runs gets that race, but it is not placed, so it rides in
  // warm-up.
  if (c->race_id == 0 && s->phase == PHASE_RACING) {
    c->race_id = s->race_id;  // rides the running race in warm-up
    c->started = false;
  }
  if (c->race_id != 0) {
    send_track(s, c);
    return;
  }
  if (s->phase != PHASE_WAITING) return;  // after the finish: placed in the next race
  if (s->first_waiting_time == 0) s->first_waiting_time = s->clock();
  int waiting = 0;
  for (const server_client &w : s->clients) waiting += w.stage == STAGE_DESCRIBED && w.race_id == 0;
  // Enough waiting riders start a race at once; otherwise each client is told how many are still
  // missing, only once.
  if (waiting >= s->config.wait_riders) {
    create_race(s, next_track(s));  // sends this client its track too
  } else if (!c->waiting_told) {
    char text[64];
    snprintf(text, sizeof text, "Waiting for %d more riders", s->config.wait_riders - waiting);
    enqueue_text(s, c, text);
    c->waiting_told = true;
  }
}

void handle_known(race_server *s, server_client *c, const wire_message &m, server_endpoint from) {
  uint8_t b[WIRE_SEND_MAX];
  const double now = s->clock();
  // Any identified message, acks included, keeps the client from timing out.
  c->last_heard = now;
  server_race *current = current_race(s);
  const int slot = slot_of(s, c);
  switch (m.type) {
    case MSG_CLIENT_INFO: handle_client_info(s, c, m); break;
    case MSG_TRACK_ACK:
      // The track ack starts the rider list at the lowest slot; acks of a race other than the
      // client's own are ignored.
      if (c->stage == STAGE_DESCRIBED && m.race_id == c->race_id && !c->started) next_rider_or_start(s, c, -1);
      break;
    case MSG_RIDER_ACK:
      if (c->stage == STAGE_DESCRIBED && m.race_id == c->race_id && !c->started)
        next_rider_or_start(s, c, m.highest_slot);
      break;
    case MSG_START_ACK: {
      if (c->stage != STAGE_DESCRIBED || m.race_id != c->race_id || c->race_id == 0) break;
      const server_race *r = race_by_id(s, c->race_id);
      const bool first = !c->started;
      c->started = true;
      // The clock gives the race tick and echoes the client's latest state tick, or 0 when the
      // race is no longer current.
      if (r) send(s, from, b, wire_clock(b, r->id, r->tick, r->id == s->race_id ? c->client_tick : 0));
      if (c->race_id < s->race_id) {
        // The restart timer is only reset when the notice was not already pending, so repeated
        // start acks do not speed up the notices.
        if (!c->restart_pending) c->restart_time = 0;
        c->restart_pending = true;
      } else if (first) {
        c->log_sent = 0;  // the race's crossings so far follow in batches
        c->probe_time = now + PROBE_SECONDS;
        log_linef(s, "slot %d started race %d%s", slot, (int)c->race_id, placed_here(s, r, slot) ? "" : " in warm-up");
      }
      break;
    }
    case MSG_STATE:
      if (in_current_race(s, *c) && placed_here(s, current, slot) && m.race_id == s->race_id &&
          m.client_tick > c->client_tick) {
        if (!near_race_tick(current, m.client_tick)) {
          s->dropped[DROP_TICK]++;
          break;
        }
        memcpy(c->state, m.state, PACKED_STATE_SIZE);
        c->has_state = true;
        c->client_tick = m.client_tick;
        // An echo is a tick this server sent: one outside the window says nothing.
        if (near_race_tick(current, m.echo)) {
          int64_t ping = (int64_t)current->tick - m.echo;
          // Ping is the race tick minus the echoed tick, clamped to 0..2^26 - 1.
          c->ping = (int32_t)std::clamp<int64_t>(ping, 0, (1 << 26) - 1);
        }
      }
      break;
    case MSG_RESTART_REQUEST: restart_request(s, c); break;
    case MSG_RESTART_ACK: {
      // The newest race it was told of, or one still kept whose handshake it
      // may finish (a newer one is announced after its start ack).
      const server_race *r = race_by_id(s, m.race_id);
      if (c->stage != STAGE_DESCRIBED || !r) break;
      // A newer race, or a repeat for the same race before start, restarts the handshake from the
      // track; older races are ignored.
      if (m.race_id > c->race_id || (m.race_id == c->race_id && !c->started)) {
        c->race_id = m.race_id;
        c->started = false;
        c->restart_pending = false;
        send_track(s, c);
      }
      break;
    }
    case MSG_RELIABLE:
      // Every reliable message is acknowledged, duplicates included, so a lost ack is repaired by
      // the client's resend.
      send(s, from, b, wire_server_ack(b, m.number));
      // Only the expected number is acted on; one that arrives early is not buffered and is
      // handled when the client resends it in order.
      if (m.number != c->expected_reliable) break;
      c->expected_reliable++;
      act_on_reliable(s, c, m);
      break;
    case MSG_ACK:
      if (c->queue_count > 0 && c->queue[0].number == m.number) {
        // Clearing this lets `pump_crossings` queue the next batch for the client.
        if (c->queue[0].subtype == RELIABLE_CROSSINGS) c->crossings_outstanding = false;
        memmove(&c->queue[0], &c->queue[1], sizeof c->queue[0] * (size_t)(c->queue_count - 1));
        c->queue_count--;
        c->resend_time = 0;
        // The next message becomes the head and gets its own timer; resend time 0 sends it on the
        // next pass.
        c->head_since = now;
      }
      break;
    default: break;
  }
}

// ---- per tick -------------------------------------------------------------

void relay_states(race_server *s, const server_race *r) {
  uint8_t b[WIRE_SEND_MAX];
  for (server_client &to : s->clients) {
    if (!in_current_race(s, to)) continue;
    const int own = slot_of(s, &to);
    int count = 0;
    auto flush = [&] {
      if (count == 0) return;
      int n = wire_states(b, r->id, r->tick, to.client_tick, count);
      // Only the records used are sent, up to 17 bytes plus `count` records, and never past what
      // the encoder returned.
      send(s, to.endpoint, b, std::min(n, 17 + count * STATE_RECORD_SIZE));
      to.states_tick = r->tick;
      s->states_relayed += count;
      count = 0;
    };
    for (int i = 0; i < SERVER_CLIENTS; i++) {
      const server_client &from = s->clients[i];
      if (i == own || !placed_here(s, r, i) || !from.has_state || !in_current_race(s, from)) continue;
      // `relayed_tick` is per sender and is cleared by `create_race`, so each state reaches each
      // client at most once per race.
      if (from.client_tick <= to.relayed_tick[i]) continue;  // each state once
      to.relayed_tick[i] = from.client_tick;
      wire_put_state_record(b, count++, (uint32_t)i, (uint32_t)from.ping, from.client_tick, from.state);
      // A full batch is sent at once and the record buffer is reused for the next batch.
      if (count == SERVER_RELAY_RECORDS) flush();
    }
    flush();
  }
}

// The crossing log to each started client, one message of at most 84
// records at a time, each once the previous one is acknowledged.
void pump_crossings(race_server *s, const server_race *r) {
  for (server_client &c : s->clients) {
    // At most one crossings message per client is in flight; the next is queued only after the ack
    // of the head.
    if (!in_current_race(s, c) || c.crossings_outstanding || c.log_sent >= s->log_count) continue;
    const int own = slot_of(s, &c);
    int32_t records[3 * SERVER_CROSSINGS_PER_MESSAGE];
    int n = 0, next = c.log_sent;
    for (; next < s->log_count && n < SERVER_CROSSINGS_PER_MESSAGE; next++) {
      const server_crossing &x = s->log[next];
      if (x.slot == own) continue;
      records[3 * n] = x.slot;
      records[3 * n + 1] = x.k;
      records[3 * n + 2] = x.tick;
      n++;
    }
    if (n > 0) {
      uint8_t payload[WIRE_SEND_MAX];
      int length = wire_crossings_payload(payload, r->id, n, records);
      // On a full queue `log_sent` does not move, so the same records are tried again next tick.
      if (!enqueue(s, &c, RELIABLE_CROSSINGS, payload, length)) continue;
      c.crossings_outstanding = true;
    }
    // The client's own crossings are passed over but still counted, so a batch of only own entries
    // sends nothing and moves on.
    c.log_sent = next;
  }
}

void check_race_state(race_server *s) {
  const double now = s->clock();
  server_race *r = current_race(s);
  if (s->phase == PHASE_WAITING) {
    int waiting = 0;
    for (const server_client &c : s->clients) waiting += c.stage == STAGE_DESCRIBED && c.race_id == 0;
    // When nobody waits, the wait clock is cleared, so the next waiting rider starts a fresh
    // `wait_seconds`.
    if (waiting == 0) s->first_waiting_time = 0;
    bool long_enough = s->first_waiting_time > 0 && now - s->first_waiting_time >= s->config.wait_seconds;
    if (waiting > 0 && (waiting >= s->config.wait_riders || long_enough)) create_race(s, next_track(s));
    return;
  }
  if (s->phase == PHASE_RACING && r) {
    int connected = 0, finished = 0;
    for (int i = 0; i < SERVER_CLIENTS; i++) {
      if (!placed_here(s, r, i)) continue;
      connected++;
      // `counts_finished` may set a rider's finished flag as a side effect.
      finished += counts_finished(s, i);
    }
    if (connected == 0) end_race(s, "has no riders left");
    else if (finished == connected) end_race(s, nullptr);
    else if (s->first_finish_time > 0 && now - s->first_finish_time >= AFTER_FIRST_FINISH) end_race(s, "timed out after the first finish");
    else if (r->tick >= SERVER_RACE_TICK_MAX) end_race(s, "ran too long");
    return;
  }
  // After `next_race_seconds` in the over phase, a new race starts if any described client
  // remains, else the server goes back to waiting.
  if (s->phase == PHASE_OVER && now - s->over_time >= s->config.next_race_seconds) {
    int described = 0;
    for (const server_client &c : s->clients) described += c.stage == STAGE_DESCRIBED;
    if (described > 0) {
      create_race(s, next_track(s));
    } else {
      s->phase = PHASE_WAITING;
      s->first_waiting_time = 0;
    }
  }
}

void service_clients(race_server *s) {
  const double now = s->clock();
  uint8_t b[16];
  for (server_client &c : s->clients) {
    if (c.stage == STAGE_FREE) continue;
    // The new-race notice repeats every `NEW_RACE_REPEAT` seconds until a restart ack clears
    // `restart_pending`.
    if (c.restart_pending && now >= c.restart_time) {
      c.restart_time = now + NEW_RACE_REPEAT;
      send(s, c.endpoint, b, wire_new_race(b, s->race_id));
    }
    // A warm-up rider sends nothing by itself: its ack of a probe shows it is there.
    const server_race *r = current_race(s);
    // A probe goes only to a warm-up rider of the current race with an empty queue, every
    // `PROBE_SECONDS`; the client's ack counts as hearing from it.
    if (in_current_race(s, c) && r && !placed_here(s, r, slot_of(s, &c)) && c.queue_count == 0 && now >= c.probe_time) {
      c.probe_time = now + PROBE_SECONDS;
      enqueue(s, &c, PROBE_SUBTYPE, nullptr, 0);
    }
    // Only the head is sent; the rest wait their turn in order.
    if (c.queue_count > 0 && now >= c.resend_time) {
      c.resend_time = now + RESEND_SECONDS;
      send(s, c.endpoint, c.queue[0].bytes, c.queue[0].length);
    }
    // `end_client` frees the slot, so the loop goes on to the next slot without touching this one
    // again.
    const double limit = c.started ? RACING_SILENCE : HANDSHAKE_SILENCE;
    if (now - c.last_heard > limit)
      end_client(s, &c, "timed out");
    else if (c.queue_count > 0 && now - c.head_since > QUEUE_HEAD_LIMIT)
      end_client(s, &c, "timed out (no acknowledgment)");
  }
}

}  // namespace

const char *server_drop_name(int reason) {
  static const char *const names[DROP_REASONS] = {"type", "length", "identity", "protocol", "password", "rate",
                                                  "crossing", "tick"};
  // Any reason outside 0..`DROP_REASONS` - 1 reads as "?".
  return reason >= 0 && reason < DROP_REASONS ? names[reason] : "?";
}

int server_client_count(const race_server *s) {
  int n = 0;
  for (const server_client &c : s->clients) n += c.stage != STAGE_FREE;
  return n;
}

// The cast only fits `race_by_id`'s signature; the lookup writes nothing.
const server_race *server_current_race(const race_server *s) { return race_by_id((race_server *)s, s->race_id); }

int server_race_order(const race_server *s, int32_t *slots) {
  // `slots` must hold up to `SERVER_CLIENTS` entries, since standings cover every placed slot.
  for (int i = 0; i < s->standings_count; i++) slots[i] = s->standings[i].slot;
  return s->standings_count;
}

void server_init(race_server *s, const server_config *c, const server_transport_ops *t, double (*clock)()) {
  memset((void *)s, 0, sizeof *s);
  s->config = *c;
  server_config &k = s->config;
  // Config values are normalized here, so later code can rely on them without checking again.
  if (k.max_clients < 1 || k.max_clients > SERVER_CLIENTS) k.max_clients = SERVER_CLIENTS;
  if (k.welcome_protocol == 0) k.welcome_protocol = SERVER_PROTOCOL;
  if (k.wait_riders < 1) k.wait_riders = 1;
  k.track_count = std::clamp(k.track_count, 1, (int)SERVER_TRACKS);
  for (server_track &x : k.tracks) {
    x.name[sizeof x.name - 1] = 0;
    // At least one gate per lap part, which keeps the divisions in `laps_from` and
    // `counts_finished` clear of zero.
    x.first_count = std::max(x.first_count, 1);
    x.normal_count = std::max(x.normal_count, 1);
  }
  k.laps = std::clamp(k.laps, 0, (int)SERVER_RACE_VALUE_MAX);
  k.time_limit_ticks = std::clamp(k.time_limit_ticks, 0, (int)SERVER_RACE_VALUE_MAX);
  k.gate_drop_ticks = std::clamp(k.gate_drop_ticks, 0, (int)SERVER_RACE_VALUE_MAX);
  s->transport = *t;
  s->clock = clock;
  s->phase = PHASE_WAITING;
}

void server_handle(race_server *s, const uint8_t *bytes, int length, server_endpoint from) {
  wire_message m;
  // A length of at least 1 also makes `bytes[0]` readable for the drop reason below.
  if (length < 1 || length > WIRE_RECEIVE_MAX) {
    s->dropped[DROP_LENGTH]++;
    return;
  }
  s->bytes_in += length;
  s->datagrams_in++;
  if (!wire_read_client(bytes, length, &m)) {
    // A type with no fixed size counts as an unknown type; any other parse failure counts as a bad
    // length.
    s->dropped[wire_client_fixed_size((int8_t)bytes[0]) == 0 ? DROP_TYPE : DROP_LENGTH]++;
    return;
  }
  if (m.type == MSG_HELLO) {
    handle_hello(s, m, from);
    return;
  }
  uint8_t b[16];
  server_client *c = client_at(s, m.slot);
  // A sender is known only when slot, id and endpoint all match; a hello is the one message
  // accepted without this.
  const bool known = c && c->id == m.client_id && same(c->endpoint, from);
  if (known && !rate_ok(s, c)) return;
  if (m.type == MSG_DISCONNECT) {
    if (known) {
      log_linef(s, "slot %d left", slot_of(s, c));
      rider_gone(s, c);
      free_client(c);
    } else if (client_by_endpoint(s, from)) {
      // A wrong id from a rider's endpoint (replayed or forged): answering
      // "disconnected" there would end his session.
      s->dropped[DROP_IDENTITY]++;
      return;
    }
    send(s, from, b, wire_disconnected(b));  // unknown senders too, or they never leave their disconnecting state
    return;
  }
  if (!known) {
    // Before the welcome a client may queue a message with slot 40 and id 0:
    // ack it (and count it in its endpoint's sequence), or its queue is stuck.
    if (m.type == MSG_RELIABLE && m.slot == RACE_SLOT_NONE && m.client_id == 0) {
      // The ack is sent even with no slot for the endpoint, and a matching owner's sequence moves
      // on as if the message had been received.
      server_client *owner = client_by_endpoint(s, from);
      if (owner && !rate_ok(s, owner)) return;
      send(s, from, b, wire_server_ack(b, m.number));
      if (owner && m.number == owner->expected_reliable) owner->expected_reliable++;
    }
    s->dropped[DROP_IDENTITY]++;
    return;
  }
  handle_known(s, c, m, from);
}

void server_tick(race_server *s) {
  uint8_t *in = s->receive_buffer;
  // At most 1024 datagrams per tick, so the race work below still runs under a flood.
  for (int n = 0; n < 1024; n++) {
    int length = 0, full = 0;
    server_endpoint from;
    if (!s->transport.receive(s->transport.ctx, in, (int)sizeof s->receive_buffer, &length, &full, &from)) break;
    // A datagram that did not fit the buffer (`full` larger than the limit) is dropped instead of
    // being parsed in part.
    if (full > WIRE_RECEIVE_MAX || length > WIRE_RECEIVE_MAX) {
      s->dropped[DROP_LENGTH]++;
      continue;
    }
    server_handle(s, in, length, from);
  }
  for (server_race &r : s->races)
    if (r.id > 0 && r.tick < INT32_MAX) r.tick++;
  check_race_state(s);
  if (server_race *r = current_race(s)) {
    // States are relayed every 4 ticks, while the race check above has already ended or replaced
    // the race when needed.
    if (r->tick % 4 == 0) relay_states(s, r);
    if (r->tick % 32 == 0) {
      // A states message of this tick already carried the tick and the echo.
      uint8_t b[16];
      for (server_client &c : s->clients)
        if (in_current_race(s, c) && c.states_tick != r->tick)
          send(s, c.endpoint, b, wire_clock(b, r->id, r->tick, c.client_tick));
    }
    pump_crossings(s, r);
  }
  service_clients(s);
}

void server_shutdown(race_server *s) {
  uint8_t b[4];
  // Only tells clients; slots are not freed here.
  for (server_client &c : s->clients)
    if (c.stage != STAGE_FREE) send(s, c.endpoint, b, wire_disconnected(b));
}

void server_stats_line(const race_server *s, double seconds, server_stats_mark *previous, char *out, int capacity) {
  // A non-positive interval is treated as 1 second.
  const double t = seconds > 0 ? seconds : 1;
  int at = snprintf(out, (size_t)capacity, "clients %d, states relayed %.0f/s, in %.0f B/s, out %.0f B/s, dropped",
                    server_client_count(s), (double)(s->states_relayed - previous->states_relayed) / t,
                    (double)(s->bytes_in - previous->bytes_in) / t, (double)(s->bytes_out - previous->bytes_out) / t);
  // Appending stops once a write fails or the line has filled `capacity`.
  for (int i = 0; i < DROP_REASONS && at > 0 && at < capacity; i++)
    at += snprintf(out + at, (size_t)(capacity - at), " %s %lld", server_drop_name(i), (long long)s->dropped[i]);
  // The marks move to the current totals, so the next call reports the rate since this one.
  previous->states_relayed = s->states_relayed;
  previous->bytes_in = s->bytes_in;
  previous->bytes_out = s->bytes_out;
}
