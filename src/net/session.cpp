/*
 * Drives the client side of a race session with a server. The state in the global `net` moves
 * through contacting, sending client info, acknowledging track, riders and start, racing,
 * restarting and disconnecting. Each call to net_session_step records the player's bike state and
 * drains a budget of datagrams into net_handle_datagram. It then resends the head of the outgoing
 * reliable queue when that entry is due. Last, it runs the current state's action, every step
 * while racing and otherwise at most once per RETRY_INTERVAL. Incoming messages are checked
 * against the state, the race id and tick plausibility before they touch the clocks, slots, timing
 * or results. Repeated notices and drop counts are limited to one line a second, and net_reset
 * returns all of this to the unconnected state.
 */
#include "net/session.h"
#include "replay/demo_net.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/message_log.h"
#include "base/rand15.h"
#include "platform/log.h"
#include "config/settings.h"
#include "race/lineup.h"
#include "race/race_session.h"
#include "race/results.h"
#include "race/time_trial.h"
#include "race/timing.h"
#include "replay/packed_state.h"
#include "replay/state_history.h"
#include "sim/world.h"

// The one session record that every function here reads and writes, and that the accessors at the
// end expose.
net_session net;

namespace {

// With this clock time stays at 0 until net_clock is pointed at another function.
double default_clock() { return 0; }

bool now_before(double t) { return net_clock() < t; }

// "Last action time = 0": the next step sends. The clock starts near 0 at
// program start, so a plain 0 would hold the answer back for up to a second.
void act_now() { net.last_action_time = -1e9; }

// Peer-given differences are computed wide and kept within int range.
int32_t clamp_ticks(int64_t v) {
  // Example: a difference of 3000000000 ticks becomes INT32_MAX instead of wrapping when narrowed.
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
}

bool valid_slot(int32_t s) { return s >= 0 && s < WIRE_SLOTS; }

// Lines a peer can make the client repeat at will (protocol errors, error
// texts, socket errors) go through here: the same line at most once a second
// on screen and in the log, with the count of the ones held back when it
// shows again.
void notice(const char *text) {
  if (!text || !text[0]) return;
  const double now = net_clock();
  // The scan compares at most sizeof text - 1 characters, so a text longer than the stored copy
  // still matches its truncated prefix. When no entry matches, the scan has covered every entry
  // and `oldest` is the one shown longest ago.
  net_notice *entry = nullptr, *oldest = &net.notices[0];
  for (net_notice &n : net.notices) {
    if (n.text[0] && strncmp(n.text, text, sizeof n.text - 1) == 0) {
      entry = &n;
      break;
    }
    if (n.shown < oldest->shown) oldest = &n;
  }
  // A repeat within one second of its last showing is only counted. If the clock has gone back
  // (now before shown), the line shows again.
  if (entry && now >= entry->shown && now < entry->shown + 1) {
    entry->suppressed++;
    return;
  }
  // A new text takes the slot of the least recently shown entry, with its count starting at 0.
  if (!entry) {
    entry = oldest;
    snprintf(entry->text, sizeof entry->text, "%s", text);
    entry->suppressed = 0;
  }
  // Trailing newlines are cut so that the count stays on the same line. Example: "Server is
  // full\n" after 3 held back posts "Server is full (3 more)\n".
  if (entry->suppressed > 0) {
    int n = (int)strlen(text);
    while (n > 0 && text[n - 1] == '\n') n--;
    post_messagef("%.*s (%d more)\n", n, text, (int)entry->suppressed);
  } else {
    post_message(text);
  }
  entry->shown = now;
  entry->suppressed = 0;
}

void noticef(const char *format, ...) __attribute__((format(printf, 1, 2)));
void noticef(const char *format, ...) {
  // Output longer than MESSAGE_LENGTH characters is cut by vsnprintf before it reaches notice.
  char line[MESSAGE_LENGTH + 1];
  va_list a;
  va_start(a, format);
  vsnprintf(line, sizeof line, format, a);
  va_end(a);
  notice(line);
}

void post_send_error(const char *error) {
  // The error text is cut to 100 characters. A null error posts nothing.
  if (error) noticef("sendto error (%.100s)", error);
}

// Sends one message; the state's line is posted on success, the error's name
// on failure (nothing for the failures that count as no error).
bool send_message(const uint8_t *bytes, int length, const char *line) {
  const char *error = nullptr;
  if (!net_transport->send(bytes, length, &error)) {
    post_send_error(error);
    return false;
  }
  if (line) post_message(line);
  return true;
}

void close_socket() {
  // The transport is closed only when the session was connected, but `connected` is cleared in
  // either case.
  if (net.connected) net_transport->close();
  net.connected = false;
}

const char *const MALFORMED = "malformed datagrams from the server";
const char *const STRANGERS = "datagrams from other senders than the server";

// Logs the drops counted so far once their second is up (or the clock went back).
void flush_drops(net_drop_count *d, const char *what) {
  double now = net_clock();
  // Example: log_time 10 and now 10.2 logs the count, and the next line waits until 11.2. A clock
  // more than RETRY_INTERVAL behind log_time also logs at once.
  if (d->count > 0 && (now >= d->log_time || now + RETRY_INTERVAL < d->log_time)) {
    log_printf("Dropped %d %s\n", (int)d->count, what);
    d->count = 0;
    d->log_time = now + 1;
  }
}

void count_drop(net_drop_count *d, const char *what) {
  d->count++;
  flush_drops(d, what);
}

void log_drop() { count_drop(&net.malformed, MALFORMED); }

void protocol_error(const char *what) {
  noticef("Protocol error from server (%s)\n", what);
  // act_now makes the disconnect go out at the next step rather than after the retry interval.
  net.state = NET_DISCONNECTING;
  act_now();
}

// ---- opening --------------------------------------------------------------

// "host" or "host:port"; the port is digits only, 1-65535.
bool split_address(const char *address, char *host, int capacity, uint16_t *port) {
  // The last colon separates the port, so "a:b:7000" gives host "a:b" and port 7000. Without a
  // colon, the whole text is the host and SERVER_PORT is used.
  const char *colon = strrchr(address, ':');
  *port = SERVER_PORT;
  int host_length = colon ? (int)(colon - address) : (int)strlen(address);
  // An empty host (":7000") or one that does not fit `capacity` with its terminator is refused.
  if (host_length <= 0 || host_length >= capacity) return false;
  if (colon) {
    const char *p = colon + 1;
    long v = 0;
    // A colon with nothing after it is refused, as is any character other than a digit.
    if (!*p) return false;
    for (; *p; p++) {
      if (*p < '0' || *p > '9') return false;
      v = v * 10 + (*p - '0');
      // Checking inside the loop stops at the first digit that passes 65535, so a long digit
      // string cannot grow v without end.
      if (v > 65535) return false;
    }
    // Port 0 is refused.
    if (v < 1) return false;
    *port = (uint16_t)v;
  }
  memcpy(host, address, (size_t)host_length);
  host[host_length] = 0;
  return true;
}

bool open_connection() {
  char host[NET_ADDRESS_CAPACITY];
  uint16_t port;
  net_open_result r = NET_OPEN_NO_ADDRESS;
  // An address that cannot be split is reported the same way as one that cannot be resolved.
  if (split_address(net.address, host, sizeof host, &port)) r = net_transport->open(host, port);
  if (r != NET_OPEN_OK) {
    post_message(r == NET_OPEN_NO_ADDRESS ? "Can't resolve address\n" : "Can't create socket\n");
    // Clearing has_address stops net_session_step from trying again until a new address is set.
    net.has_address = false;
    return false;
  }
  net.connected = true;
  net.state = NET_CONTACTING;
  // The hello sent here counts as this state's action, so CONTACTING repeats it only after
  // RETRY_INTERVAL.
  net.last_action_time = net_clock();
  uint8_t msg[16];
  send_message(msg, wire_hello(msg, net.has_password), "Contacting server\n");
  return true;
}

// ---- handling -------------------------------------------------------------

// A tick from the server: within the tick range, and less than the window
// from `reference` (the client's estimate) when there is one.
bool tick_plausible(int64_t t, int64_t reference) {
  // Example: reference 1000 accepts t only strictly between 1000 - NET_TICK_WINDOW and 1000 +
  // NET_TICK_WINDOW. A reference of 0 or below checks the range alone.
  if (t < 1 || t >= NET_TICK_MAX) return false;
  return reference <= 0 || (t - reference < NET_TICK_WINDOW && reference - t < NET_TICK_WINDOW);
}

// A crossing the server reports: not before the race, and not further ahead
// of the client's estimate than the window (crossings may be long past).
bool crossing_tick_plausible(int32_t tick) {
  // Only the future side is bounded, and only once an estimate exists. A crossing at tick 0 is
  // accepted.
  return tick >= 0 && !(net.server_tick_estimate > 0 && (int64_t)tick - net.server_tick_estimate >= NET_TICK_WINDOW);
}

// The reference for the ticks of a clock or states message.
int32_t tick_reference() { return net.last_server_tick > 0 ? net.server_tick_estimate : 0; }

// The first tick of a race sets the clocks; later ones move the estimate by
// at most a step each, so no single datagram can carry it away.
void clock_rule(int32_t server_tick) {
  // last_server_tick is 0 after a new track, so the first server tick sets sim_tick and both
  // clocks outright.
  if (net.last_server_tick == 0) {
    sim_tick = server_tick;
    net.last_server_tick = net.server_tick_estimate = server_tick;
  } else if (net.last_server_tick < server_tick) {
    // Only a tick newer than the last one counts. Example: estimate 500, NET_CLOCK_STEP 2 and
    // server tick 520 move the estimate to 502.
    const int64_t e = net.server_tick_estimate;
    net.server_tick_estimate = (int32_t)std::clamp<int64_t>(server_tick, e - NET_CLOCK_STEP, e + NET_CLOCK_STEP);
    // Keeping last_server_tick at most the estimate means a far-ahead tick is recorded only as far
    // as the estimate moved.
    net.last_server_tick = std::min(server_tick, net.server_tick_estimate);
  }
  // The race is announced once, on the first clock or states message while in START_ACK, and the
  // state then becomes RACING.
  if (net.state != NET_START_ACK) return;
  if (net.time_limit < 1) {
    post_messagef("%d laps", (int)net.laps);
  } else {
    // The limit in minutes is rounded to nearest. Example: 150 seconds gives 2.5 + 0.5, so "3
    // minutes".
    int m = (int)(net.time_limit * TICK_LENGTH / 60 + 0.5);
    if (net.laps < 1)
      post_messagef("%d minutes", m);
    else
      post_messagef("%d minutes + %d laps", m, (int)net.laps);
  }
  net.state = NET_RACING;
}

void own_ping(int32_t echo) {
  if (echo != 0 && valid_slot(net.slot)) net.slots[net.slot].ping = clamp_ticks((int64_t)sim_tick - echo);
}

bool race_value_ok(int32_t v) { return v >= 0 && v <= NET_RACE_VALUE_MAX; }

void handle_track(const wire_message &m) {
  // Tracks are taken only while sending info or acknowledging a restart. Once a race id is known,
  // a track for another race is ignored.
  if (net.state != NET_SEND_INFO && net.state != NET_RESTART_ACK) return;
  if (net.race_id != 0 && net.race_id != m.race_id) return;
  // All three values are checked before any is stored, so a bad track leaves the previous race's
  // values.
  if (!race_value_ok(m.time_limit) || !race_value_ok(m.laps) || !race_value_ok(m.gate_drop_tick)) {
    protocol_error("track");
    return;
  }
  net.race_id = m.race_id;
  net.time_limit = m.time_limit;
  net.laps = m.laps;
  net.gate_drop_tick = m.gate_drop_tick;
  memcpy(net.digest, m.digest, DIGEST_SIZE);
  char name[NET_TRACK_CAPACITY];
  wire_copy_text(name, sizeof name, m.text, m.text_length);
  // A name cut short by wire_copy_text counts as not found, so a prefix cannot load another track.
  bool fits = m.text_length < (int)sizeof name;
  if (!fits || !net_game.track_known || !net_game.track_known(name)) {
    post_messagef("Can't find track '%.150s'\n", name);
    net.state = NET_DISCONNECTING;
    act_now();
    return;
  }
  memcpy(net.server_track, name, sizeof name);
  net.state = NET_TRACK_ACK;
  act_now();
  // A new track clears every slot, both clocks, the sent gate count and the state history before
  // the acknowledgments begin.
  for (net_slot &s : net.slots) memset(&s, 0, sizeof s);
  net.last_server_tick = 0;
  net.race_slot = RACE_SLOT_NONE;
  net.highest_rider_slot = RACE_SLOT_NONE;
  net.server_tick_estimate = 0;
  net.last_sent_gates = 0;
  history_reset_all();
}

void handle_rider(const wire_message &m) {
  if (net.state != NET_TRACK_ACK && net.state != NET_RIDER_ACK) return;
  if (m.race_id != net.race_id) return;
  int32_t s = m.slot;
  if (!valid_slot(s)) {
    log_drop();
    return;
  }
  // Riders must come in rising slot order. A repeat or an older slot is dropped, and
  // highest_rider_slot is the number RIDER_ACK reports back.
  if (net.highest_rider_slot != RACE_SLOT_NONE && net.highest_rider_slot >= s) return;
  rider_description_read(&net.slots[s].description, m.text, m.text_length);
  net.highest_rider_slot = s;
  // A nonzero lineup marks the slot as taken. net_slot_line shows only such slots, and
  // act_on_rider_left clears it to 0.
  net.slots[s].lineup = LINEUP_DEMO;
  net.state = NET_RIDER_ACK;
  act_now();
}

void handle_start(const wire_message &m) {
  if (net.state != NET_TRACK_ACK && net.state != NET_RIDER_ACK) return;
  if (m.race_id != net.race_id) return;
  // RACE_SLOT_NONE itself is allowed and leaves the player unplaced. net.slot is valid here
  // because net_handle_datagram drops MSG_START while it is RACE_SLOT_NONE.
  if (m.slot < 0 || m.slot > RACE_SLOT_NONE) {
    protocol_error("start");
    return;
  }
  net.race_slot = m.slot;
  net.slots[net.slot].lineup = LINEUP_HUMAN;
  rider_description_read(&net.slots[net.slot].description, m.text, m.text_length);
  int32_t lineup[WIRE_SLOTS];
  slot_description riders[WIRE_SLOTS];
  // Copies each slot's lineup and description into the arrays the race request points to.
  for (int s = 0; s < WIRE_SLOTS; s++) {
    lineup[s] = net.slots[s].lineup;
    riders[s] = net.slots[s].description;
  }
  // A missing record_setting hook reads as false.
  net_race_request r = {net.server_track, lineup, riders, net_game.record_setting && net_game.record_setting(),
                        net.time_limit, net.laps, net.gate_drop_tick};
  // A missing setup_race hook counts as a failed setup.
  if (!net_game.setup_race || !net_game.setup_race(&r)) {
    post_messagef("Can't set up race on '%.150s'\n", net.server_track);
    net.state = NET_DISCONNECTING;
    act_now();
    return;
  }
  // START_ACK is set before the digest check, so a mismatch below overrides it with DISCONNECTING.
  net.state = NET_START_ACK;
  act_now();
  uint8_t digest[DIGEST_SIZE];
  // A missing track_digest hook, or a digest it cannot give, counts as a mismatch.
  if (!net_game.track_digest || !net_game.track_digest(digest) || memcmp(digest, net.digest, DIGEST_SIZE) != 0) {
    post_messagef("Client track modified - does not match server's track (%.100s)\n", net.server_track);
    // Saying what to do: an edited copy in the personal folder is what loaded.
    post_message("Edited it? Multiplayer > Restore Shipped Tracks puts the shipped one back (your edit is kept "
                 "as a backup), then Connect again");
    net.state = NET_DISCONNECTING;
    act_now();
  }
}

bool racing_or_start_ack() { return net.state == NET_START_ACK || net.state == NET_RACING; }

void handle_states(const uint8_t *bytes, int length, const wire_message &m) {
  // Without an estimate, the message's own server tick, which the caller already checked, serves
  // as the reference.
  const int32_t reference = net.server_tick_estimate > 0 ? net.server_tick_estimate : m.server_tick;
  for (int32_t i = 0; i < m.count; i++) {
    wire_state_record r;
    // A record that runs past the datagram ends the message. Records already applied stay.
    if (!wire_states_record(bytes, length, i, &r)) {
      notice("State packet too small");
      return;
    }
    // Each record's tick is checked on its own, and a bad one is skipped without stopping the
    // rest.
    if (!tick_plausible(r.tick, reference)) {
      log_drop();
      continue;
    }
    int s = (int)r.slot;
    // Slots at or beyond WIRE_SLOTS give no bike, so their records change nothing.
    bike *b = s < WIRE_SLOTS ? bike_slot_bike(s) : nullptr;
    // Only remote bikes take records, and only ones newer than the slot's last state, so repeated
    // or reordered records are dropped.
    if (b && bike_slot_kind(s) == BIKE_REMOTE && net.slots[s].last_state_tick < r.tick) {
      // Before the player is placed, a record only updates ping, last tick and history, and the
      // bike is left as it is.
      if (net.race_slot != RACE_SLOT_NONE) {
        // Example: after a reset last_state_tick is 0, so the gap is the whole record tick and is
        // cut to NET_RACE_VALUE_MAX.
        int32_t elapsed = clamp_ticks((int64_t)r.tick - net.slots[s].last_state_tick);
        if (elapsed > NET_RACE_VALUE_MAX) elapsed = NET_RACE_VALUE_MAX;
        bike_apply_packed_state(b, r.state, 5, elapsed);
      }
      net.slots[s].ping = (int32_t)r.ping;
      net.slots[s].last_state_tick = r.tick;
      history_append(s, r.tick, r.state);
    }
    own_ping(m.echo);
  }
  // The clock moves once per message, after all records.
  clock_rule(m.server_tick);
}

void act_on_crossings(const wire_message &m) {
  int32_t race_id, usable;
  // The header gives the race id and how many records fit in the payload.
  if (!wire_crossings_header(m.payload, m.payload_length, &race_id, &usable)) return;
  if (race_id != net.race_id || !timing_is_active()) return;
  for (int32_t i = 0; i < usable; i++) {
    int32_t s, k, tick;
    wire_crossings_record(m.payload, i, &s, &k, &tick);
    // The player's own slot is skipped here; its crossings are settled by refusals and results.
    // Slots without a bike are skipped too.
    if (!valid_slot(s) || s == net.slot || !bike_slot_bike(s)) continue;
    if (k < 0 || k > NET_GATE_MAX) continue;
    if (!crossing_tick_plausible(tick)) continue;
    timing_set_crossing(s, k, tick);
  }
  // Standings are recomputed once, after all records.
  standings_update();
}

// The server did not count the player's crossing of gate k and holds n gates
// passed. When k is the newest crossing reported, the player's timing goes
// back to the server's count (he rides for gate n again), so both rank him
// alike; an older one is settled by the refusals or acceptances after it.
void act_on_refusal(const wire_message &m) {
  // The payload holds three ints: race id, refused gate k and the server's count n.
  if (m.payload_length < 12 || !valid_slot(net.slot) || !valid_slot(net.race_slot)) return;
  const int32_t race_id = wire_get_int(m.payload), k = wire_get_int(m.payload + 4), n = wire_get_int(m.payload + 8);
  if (race_id != net.race_id || !timing_is_active() || !bike_slot_bike(net.slot)) return;
  if (k < 0 || k > NET_GATE_MAX || n < 0 || n > k) return;
  notice("Gate crossing not counted by the server\n");
  // Example: after sending gate 4 (5 gates passed), a refusal with n 3 rewinds to 3 gates. Setting
  // last_sent_gates to 3 means racing_action sends nothing until the next crossing.
  if (net.last_sent_gates != k + 1 || race_timing.bikes[net.slot].gates_passed != k + 1) return;
  timing_rewind(net.slot, n);
  net.last_sent_gates = n;
  standings_update();
}

// The race closed: every rider's gates and latest crossing become the
// server's, the results are made final in the server's order, and the
// player reports no crossing of it any more. A rider who left during the
// race is back in the standings (not on the course) where the server keeps
// him, with the number and bike he rode.
void act_on_results(const wire_message &m) {
  // The payload is an 8-byte header and then 12-byte records. Example: 44 bytes with n 5 gives
  // (44-8)/12 = 3 usable records.
  if (m.payload_length < 8) return;
  const int32_t race_id = wire_get_int(m.payload), n = wire_get_int(m.payload + 4);
  if (race_id != net.race_id || n < 0) return;
  const int32_t usable = std::min({n, (int32_t)WIRE_SLOTS, (m.payload_length - 8) / 12});
  // The closed race and its order are kept even without active timing, so net_server_order can
  // still answer.
  net.closed_race = race_id;
  net.closed_count = 0;
  const bool timed = timing_is_active();
  // The results are not final while they are being rewritten, and are marked final again only at
  // the end.
  if (timed) race_timing.results_final = false;
  for (int32_t i = 0; i < usable; i++) {
    const uint8_t *r = m.payload + 8 + 12 * i;
    const int32_t s = wire_get_int(r), g = wire_get_int(r + 4), tick = wire_get_int(r + 8);
    // Bad records are skipped and left out of closed_order. closed_count never exceeds usable,
    // which is at most WIRE_SLOTS.
    if (!valid_slot(s) || g < 0 || g > NET_GATE_MAX || (g > 0 && !crossing_tick_plausible(tick))) continue;
    net.closed_order[net.closed_count++] = s;
    if (!timed) continue;
    if (!bike_slot_bike(s)) timing_set_present(s, true);
    // Gates the client counted beyond the server's are rewound. The last crossing then takes the
    // server's tick when it differs.
    if (race_timing.bikes[s].gates_passed > g) timing_rewind(s, g);
    if (g > 0 && crossing_tick(s, g - 1) != tick) timing_set_crossing(s, g - 1, tick);
  }
  if (!timed) return;
  standings_update();
  race_results.count = results_final_order(race_results.rows);
  for (int32_t i = 0; i < race_results.count; i++) {
    results_row &r = race_results.rows[i];
    // Riders without a bike get their plate and model from the slot description the server sent.
    if (bike_slot_bike(r.slot)) continue;
    const slot_description &d = net.slots[r.slot].description;
    snprintf(r.number, sizeof r.number, "%s", d.plate);
    snprintf(r.model, sizeof r.model, "%s", d.model);
  }
  race_timing.results_final = true;
}

// A rider of this race left or timed out: his bike leaves the course at
// once (no collisions, not in the robots' traffic, out of the standings);
// his crossings stay for the closed race's order.
void act_on_rider_left(const wire_message &m) {
  if (m.payload_length < 8) return;
  const int32_t race_id = wire_get_int(m.payload), s = wire_get_int(m.payload + 4);
  if (race_id != net.race_id || !valid_slot(s) || s == net.slot) return;
  // Lineup 0 hides the slot from net_slot_line, even when there is no bike to take off.
  net.slots[s].lineup = 0;
  if (bike_slot_bike(s) && bike_slot_kind(s) == BIKE_REMOTE) {
    race_take_off_course(s);
    standings_update();
  }
}

void handle_reliable(const wire_message &m) {
  uint8_t ack[16];
  const char *error = nullptr;
  // Every reliable message is acknowledged, repeats and out-of-order ones included, before the
  // order check below.
  if (!net_transport->send(ack, wire_ack(ack, net.slot, net.client_id, m.number), &error))
    post_send_error(error);
  // A message is applied only when its number is the next expected one. Any other is dropped after
  // its ack, so each number is applied at most once.
  if (m.number != net.expected_reliable) return;
  net.expected_reliable++;
  if (m.subtype == RELIABLE_TEXT) {
    char text[WIRE_RECEIVE_MAX + 1];
    wire_copy_text(text, sizeof text, m.text, m.text_length);
    notice(text);
  } else if (m.subtype == RELIABLE_CROSSINGS) {
    act_on_crossings(m);
  } else if (m.subtype == RELIABLE_CROSSING_REFUSED) {
    act_on_refusal(m);
  } else if (m.subtype == RELIABLE_RACE_RESULTS) {
    act_on_results(m);
  } else if (m.subtype == RELIABLE_RIDER_LEFT) {
    act_on_rider_left(m);
  } else if (m.subtype == RELIABLE_SERVER_FLAG) {
    // The flag must be exactly the 9 bytes "no_arcade".
    if (m.text_length == 9 && memcmp(m.text, "no_arcade", 9) == 0) {
      net.arcade_disabled = true;
      if (net_game.arcade_setting && net_game.arcade_setting()) post_message("Arcade physics disabled");
      if (net_game.arcade_off) net_game.arcade_off();
    }
  }
}

// ---- receiving ------------------------------------------------------------

struct received {
  uint8_t bytes[NET_DELAY_BYTES];
  int length;
};

// Together with net.delay_count, this marks the occupied run of the net.delay ring, wrapping at
// NET_DELAY_QUEUE.
int32_t delay_head;  // the oldest entry of the delay ring

// One datagram for this step, through the delay queue when lag or loss is
// simulated. False when nothing is ready; *error names a failed receive.
bool next_datagram(received *d, const char **error, bool *too_long, int *budget) {
  const net_transport_ops *t = net_transport;
  int full = 0;
  // Strangers' and lost datagrams use up the step's budget too, so a flood
  // can't hold the step.
  if (net.fake_lag <= 0 && net.fake_loss <= 0) {
    while (*budget > 0) {
      --*budget;
      // Up to WIRE_RECEIVE_MAX bytes are kept. A larger `full` size only sets too_long, and the
      // cut datagram is still handled.
      net_receive_result r = t->receive(d->bytes, WIRE_RECEIVE_MAX, &d->length, &full, error);
      if (r == NET_STRANGER) {
        count_drop(&net.strangers, STRANGERS);
        continue;
      }
      // Anything but a received datagram, whether none waiting or an error, ends this step's
      // receiving.
      if (r != NET_RECEIVED) return false;
      if (full > WIRE_RECEIVE_MAX) *too_long = true;
      return true;
    }
    return false;
  }
  // The ring fills until it is full or the budget runs out, and each entry is stamped with its
  // arrival time.
  while (net.delay_count < NET_DELAY_QUEUE && *budget > 0) {
    --*budget;
    net_delay_entry &e = net.delay[(delay_head + net.delay_count) % NET_DELAY_QUEUE];
    e.arrival = net_clock();
    net_receive_result r = t->receive(e.bytes, NET_DELAY_BYTES, &e.length, &full, error);
    if (r == NET_STRANGER) {
      count_drop(&net.strangers, STRANGERS);
      continue;
    }
    if (r != NET_RECEIVED) break;
    if (full > WIRE_RECEIVE_MAX) *too_long = true;
    // fake_loss is a percentage held to 0..100 by net_set_options. Example: 10 drops any draw
    // below 3270.
    if (rand15() < net.fake_loss * 327) continue;  // lost: the entry is reused
    net.delay_count++;
  }
  if (net.delay_count == 0) return false;
  net_delay_entry &e = net.delay[delay_head];
  // Only the oldest entry can leave, and only once it is older than fake_lag seconds, so later
  // ones wait and the order is kept.
  if (!(e.arrival + net.fake_lag < net_clock())) return false;
  // Entries may hold more than WIRE_RECEIVE_MAX bytes, and only that many are handed on.
  d->length = e.length < WIRE_RECEIVE_MAX ? e.length : WIRE_RECEIVE_MAX;
  memcpy(d->bytes, e.bytes, (size_t)d->length);
  delay_head = (delay_head + 1) % NET_DELAY_QUEUE;
  net.delay_count--;
  return true;
}

void receive_all() {
  // Static, so that the datagram buffer is not placed on the stack on every step.
  static received d;
  const char *error = nullptr;
  bool too_long = false;
  int budget = NET_DATAGRAMS_PER_STEP;
  // The loop also ends when a handled message closes the connection.
  for (int n = 0; n < NET_DATAGRAMS_PER_STEP && net.connected; n++) {
    if (!next_datagram(&d, &error, &too_long, &budget)) break;
    net_handle_datagram(d.bytes, d.length);
  }
  // Only the last receive error of the step is shown.
  if (error) notice(error);
  if (too_long) notice("WSAEMSGSIZE");
  // Flushing here logs counts whose second ran out with no new drop to trigger it.
  flush_drops(&net.malformed, MALFORMED);
  flush_drops(&net.strangers, STRANGERS);
}

// ---- the state's action -----------------------------------------------------

void format_own_description(char *out, int limit) {
  slot_description d;
  // Zeroed, so that without a player_description hook the formatted description is empty.
  memset(&d, 0, sizeof d);
  if (net_game.player_description) net_game.player_description(&d);
  rider_description_format(out, limit, &d);
}

void racing_action() {
  // Crossings and states are sent only when both the player's slot and race slot are valid.
  bool placed = valid_slot(net.slot) && valid_slot(net.race_slot);
  bike *b = placed ? bike_slot_bike(net.slot) : nullptr;
  if (b) {
    int32_t n = race_timing.bikes[net.slot].gates_passed;
    // A changed gate count is sent as a reliable crossing of the last gate passed. Example: 3
    // gates passed sends gate 2 with crossing_tick(slot, 2). Nothing is sent once the race has
    // closed.
    if (n != net.last_sent_gates && net.closed_race != net.race_id) {
      net.last_sent_gates = n;
      uint8_t payload[12];
      wire_put_int(payload, net.race_id);
      wire_put_int(payload + 4, n - 1);
      wire_put_int(payload + 8, crossing_tick(net.slot, n - 1));
      reliable_enqueue(RELIABLE_CROSSINGS, payload, sizeof payload);
    }
    // The player's bike state goes out unreliably on every fourth tick.
    if (sim_tick % 4 == 0) {
      uint8_t state[PACKED_STATE_SIZE], msg[80];
      pack_bike_state(b, state);
      send_message(msg, wire_state(msg, net.slot, net.client_id, net.race_id, net.last_server_tick, sim_tick, state),
                   nullptr);
    }
  }
  // While the chooser is open the flag stays set, so the update goes out on the first step after
  // it closes.
  if (net.rider_info_changed && !(net_game.chooser_open && net_game.chooser_open())) {
    char text[RIDER_UPDATE_LIMIT];
    format_own_description(text, RIDER_UPDATE_LIMIT);
    reliable_enqueue(RELIABLE_RIDER_UPDATE, (const uint8_t *)text, (int)strlen(text));
    net.rider_info_changed = false;
  }
}

void state_action() {
  uint8_t msg[WIRE_SEND_MAX + 1];
  char line[48];
  switch (net.state) {
    case NET_CONTACTING: send_message(msg, wire_hello(msg, net.has_password), "Contacting server\n"); break;
    case NET_SEND_INFO: {
      char text[CLIENT_INFO_LIMIT];
      format_own_description(text, CLIENT_INFO_LIMIT);
      // Without a password, a null password goes to password_proof.
      int32_t proof = password_proof(net.has_password ? net.password : nullptr, net.client_id);
      send_message(msg, wire_client_info(msg, net.slot, net.client_id, proof, text), "Sending client info\n");
      // The client info carries the description, so a pending rider change is already covered.
      net.rider_info_changed = false;
      break;
    }
    case NET_TRACK_ACK:
      send_message(msg, wire_track_ack(msg, net.slot, net.client_id, net.race_id), "Sending track acknowledgment\n");
      break;
    case NET_RIDER_ACK:
      snprintf(line, sizeof line, "Sending bike acknowledgment %d\n", (int)net.highest_rider_slot);
      send_message(msg, wire_rider_ack(msg, net.slot, net.client_id, net.race_id, net.highest_rider_slot), line);
      break;
    case NET_START_ACK: send_message(msg, wire_start_ack(msg, net.slot, net.client_id, net.race_id), nullptr); break;
    case NET_RACING: racing_action(); break;
    case NET_RESTART_ACK:
      send_message(msg, wire_restart_ack(msg, net.slot, net.client_id, net.race_id), "Sending restart\n");
      break;
    case NET_DISCONNECTING:
      send_message(msg, wire_disconnect(msg, net.slot, net.client_id), "Disconnecting\n");
      break;
    default: break;
  }
}

}  // namespace

// Other code can point this at a real clock; every time comparison here goes through it.
double (*net_clock)() = default_clock;
const net_transport_ops *net_transport = &net_udp_transport;


// Set back to -1 whenever a new server is pushed onto the history.
int32_t net_history_index = -1;

void net_connect_toggle() {
  if (net.connected) {
    // While still contacting, the socket closes at once with nothing sent. Later states only
    // switch to DISCONNECTING, and the disconnect goes out with the next state action.
    if (net.state == NET_CONTACTING) {
      post_message("Disconnected\n");
      close_socket();
      net_reset();
    } else {
      net.state = NET_DISCONNECTING;
    }
    return;
  }
  const char *name = settings.server_name.text;
  // A nonempty name that differs from the newest entry goes on top. The rest shift down one place
  // and the last one drops off.
  if (name[0] && strcmp(name, settings.server_history[0]) != 0) {
    memmove(settings.server_history[1], settings.server_history[0],
            sizeof settings.server_history[0] * (SERVER_HISTORY_COUNT - 1));
    snprintf(settings.server_history[0], sizeof settings.server_history[0], "%s", name);
    net_history_index = -1;
  }
  // An empty name clears has_address, so nothing opens.
  net_set_address(name);
}

void net_handle_datagram(const uint8_t *bytes, int length) {
  wire_message m;
  if (!wire_read_server(bytes, length, &m)) {
    log_drop();
    return;
  }
  switch (m.type) {
    case MSG_TRACK:
    case MSG_RIDER:
    case MSG_START:
    case MSG_CLOCK:
    case MSG_STATES:
    case MSG_SERVER_VALUE:
    case MSG_NEW_RACE:
      // These messages belong to a session with a slot. They are ignored before a welcome, and
      // when the welcome gave no slot.
      if (net.slot == RACE_SLOT_NONE) return;
      break;
    default: break;
  }
  switch (m.type) {
    case MSG_SERVER_FULL: notice("Server is full\n"); break;
    case MSG_WELCOME:
      if (net.state != NET_CONTACTING) break;
      // The welcome's slot must be RACE_SLOT_NONE or a valid slot.
      if (m.slot != RACE_SLOT_NONE && !valid_slot(m.slot)) {
        protocol_error("welcome");
        break;
      }
      net.slot = m.slot;
      net.client_id = m.client_id;
      // A protocol mismatch keeps the slot and id, which the disconnect message needs.
      if (m.protocol != SERVER_PROTOCOL) {
        post_message("Server version does not match client version\n");
        net.state = NET_DISCONNECTING;
      } else {
        net.state = NET_SEND_INFO;
      }
      act_now();
      break;
    case MSG_TRACK: handle_track(m); break;
    case MSG_RIDER: handle_rider(m); break;
    case MSG_START: handle_start(m); break;
    case MSG_CLOCK:
      // Clock messages count only while starting or racing, and only for the current race.
      if (!racing_or_start_ack() || m.race_id != net.race_id) break;
      if (!tick_plausible(m.server_tick, tick_reference())) {
        log_drop();
        break;
      }
      own_ping(m.echo);
      clock_rule(m.server_tick);
      break;
    case MSG_STATES:
      if (!racing_or_start_ack() || m.race_id != net.race_id) break;
      if (!tick_plausible(m.server_tick, tick_reference())) {
        log_drop();
        break;
      }
      handle_states(bytes, length, m);
      break;
    case MSG_SERVER_VALUE: break;
    case MSG_NEW_RACE:
      // A restart is taken only from a newer race id. handle_track later accepts the track because
      // the id already matches.
      if (racing_or_start_ack() && m.race_id > net.race_id) {
        net.race_id = m.race_id;
        net.state = NET_RESTART_ACK;
      }
      break;
    case MSG_DISCONNECTED:
      post_message("Disconnected\n");
      close_socket();
      net_reset();
      break;
    case MSG_ERROR: {
      char text[WIRE_RECEIVE_MAX + 1];
      wire_copy_text(text, sizeof text, m.text, m.text_length);
      notice(text);
      net.state = NET_DISCONNECTING;
      act_now();
      break;
    }
    case MSG_RELIABLE: handle_reliable(m); break;
    case MSG_ACK:
      // Only an ack for the queue's head removes it. Acks for any other number are ignored, so
      // entries leave strictly in order.
      if (net.queue_count > 0 && net.queue[0].number == m.number) {
        memmove(&net.queue[0], &net.queue[1], sizeof net.queue[0] * (size_t)(net.queue_count - 1));
        net.queue_count--;
      }
      break;
    default: break;
  }
}

void net_session_step() {
  if (!net.has_address) return;
  if (!net.connected && !open_connection()) return;
  // Between server ticks, the estimate advances one tick per step.
  if (net.server_tick_estimate > 0) net.server_tick_estimate++;
  // Once placed, the player's own state goes into the history on every step.
  if (valid_slot(net.race_slot) && valid_slot(net.slot)) {
    bike *b = bike_slot_bike(net.slot);
    if (b) {
      uint8_t state[PACKED_STATE_SIZE];
      pack_bike_state(b, state);
      history_append(net.slot, sim_tick, state);
    }
  }
  receive_all();
  if (!net.connected) return;
  // Only the head is sent, so one entry is in flight at a time. A new entry's resend_time of 0
  // makes its first send immediate.
  if (net.queue_count > 0 && net.queue[0].resend_time < net_clock()) {
    net_reliable_entry &e = net.queue[0];
    e.resend_time = net_clock() + RESEND_INTERVAL;
    send_message(e.bytes, e.length, nullptr);
  }
  // Outside RACING, the state action runs at most once per RETRY_INTERVAL. While racing it runs
  // every step.
  if (net.state != NET_RACING && now_before(net.last_action_time + RETRY_INTERVAL)) return;
  net.last_action_time = net_clock();
  state_action();
}

void net_reset() {
  net.connected = false;
  net.has_address = false;
  net.state = NET_CONTACTING;
  net.slot = RACE_SLOT_NONE;
  net.client_id = 0;
  net.race_id = net.time_limit = net.laps = net.gate_drop_tick = 0;
  net.race_slot = RACE_SLOT_NONE;
  net.last_server_tick = net.server_tick_estimate = net.last_sent_gates = 0;
  net.next_reliable = net.expected_reliable = 0;
  // act_now makes the first step after a reset act at once.
  act_now();
  net.rider_info_changed = false;
  net.arcade_disabled = false;
  net.queue_count = 0;
  net.delay_count = 0;
  delay_head = 0;
  memset(&net.malformed, 0, sizeof net.malformed);
  memset(&net.strangers, 0, sizeof net.strangers);
  memset(net.notices, 0, sizeof net.notices);
  net.closed_race = net.closed_count = 0;
}

// The disconnect is sent once, without waiting for a reply, before the socket closes and the
// session resets.
void net_drop() {
  if (net.connected) {
    uint8_t msg[16];
    send_message(msg, wire_disconnect(msg, net.slot, net.client_id), "Disconnecting\n");
    close_socket();
  }
  net_reset();
}

void net_disconnect() { net_drop(); }

void net_set_address(const char *address) {
  // A null or empty address leaves the session without an address.
  net.has_address = address && address[0];
  snprintf(net.address, sizeof net.address, "%s", address ? address : "");
}

void net_set_options(const char *password, double fake_lag, int32_t fake_loss) {
  net.has_password = password && password[0];
  snprintf(net.password, sizeof net.password, "%s", net.has_password ? password : "");
  // Negative lag becomes 0, and loss is held to 0..100 percent.
  net.fake_lag = fake_lag > 0 ? fake_lag : 0;
  net.fake_loss = fake_loss < 0 ? 0 : fake_loss > 100 ? 100 : fake_loss;
}

bool reliable_enqueue(int subtype, const uint8_t *payload, int length) {
  // A full queue refuses the entry and returns false.
  if (net.queue_count >= NET_RELIABLE_QUEUE_MAX) return false;
  net_reliable_entry &e = net.queue[net.queue_count++];
  e.resend_time = 0;
  // Numbers count up from 0 after each reset.
  e.number = net.next_reliable++;
  e.length = wire_reliable(e.bytes, net.slot, net.client_id, e.number, subtype, payload, length);
  return true;
}

void net_chat_send(const char *text) {
  // Before the welcome there is no slot: a message without one at the head
  // of the queue would hold back everything queued after it.
  if (!net.connected || !valid_slot(net.slot) || !text) {
    post_message("Not connected to server");
    return;
  }
  // At most CHAT_MAX bytes are sent. A text without a terminator in that range is cut there.
  int n = (int)strnlen(text, CHAT_MAX);
  if (!reliable_enqueue(RELIABLE_TEXT, (const uint8_t *)text, n)) post_message("Not connected to server");
}

void net_set_rider_info_changed() { net.rider_info_changed = true; }

void net_request_restart() {
  // Restart requests go out only while racing, once per call and unreliably.
  if (!net.connected || net.state != NET_RACING) return;
  uint8_t msg[16];
  send_message(msg, wire_restart_request(msg, net.slot, net.client_id), "Requesting restart\n");
}

bool net_session_active() { return net.connected; }
bool net_server_has_tick() { return net.server_tick_estimate >= 1; }
int32_t net_server_tick() { return net.server_tick_estimate; }
int32_t server_tick_estimate() { return net.server_tick_estimate; }
bool net_player_placed() { return valid_slot(net.race_slot); }
int32_t net_race_slot() { return net.race_slot; }
int32_t slot_ping(int slot) { return valid_slot(slot) ? net.slots[slot].ping : 0; }
int32_t net_last_state_tick(int slot) { return valid_slot(slot) ? net.slots[slot].last_state_tick : 0; }
const slot_description *net_slot_description(int slot) {
  return valid_slot(slot) ? &net.slots[slot].description : nullptr;
}
bool net_arcade_disabled() { return net.arcade_disabled; }

// Returns -1 unless race_id is nonzero and is the closed race. `slots` needs room for WIRE_SLOTS
// entries, since closed_count can reach that.
int net_server_order(int32_t race_id, int32_t *slots) {
  if (race_id == 0 || net.closed_race != race_id) return -1;
  for (int i = 0; i < net.closed_count; i++) slots[i] = net.closed_order[i];
  return net.closed_count;
}

bool net_ping_figures(int32_t *ping_ticks, int32_t *offset_ticks) {
  // The offset is the server estimate minus sim_tick, narrowed to int. Both figures are 0 when not
  // shown.
  const bool shown = net.connected && valid_slot(net.slot);
  *ping_ticks = shown ? net.slots[net.slot].ping : 0;
  *offset_ticks = shown ? clamp_ticks((int64_t)net.server_tick_estimate - sim_tick) : 0;
  return shown;
}

bool net_slot_line(int slot, char *out, int capacity) {
  if (!valid_slot(slot) || net.slots[slot].lineup == 0 || capacity <= 0) return false;
  const net_slot &s = net.slots[slot];
  // Ping is turned from ticks to milliseconds and held to 0..99999, so it fits the 4-wide column
  // up to 9999.
  snprintf(out, (size_t)capacity, "%2d %4dms %-3s %s %s", slot, (int)std::clamp(s.ping * TICK_LENGTH * 1000, 0.0, 99999.0),
           s.description.plate, s.description.model, s.description.name);
  return true;
}

const demo_net_ops session_demo_net = {net_session_active, net_player_placed};
