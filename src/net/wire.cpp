/*
 * Encodes and decodes the race protocol's datagrams in both directions, along with the rider
 * description text and the password proof. Readers first clear the wire_message and check the type
 * byte against that type's fixed size. They then read little-endian ints at fixed offsets and
 * leave payload, text and state pointing into the caller's bytes, which stay valid only as long as
 * that buffer does. Builders write the type byte and leading ints through head and three, add
 * fixed fields or an unterminated text, and return the byte count to send. State and crossing
 * records follow their header and are written and read one at a time by index.
 */
#include "net/wire.h"

#include <cstdio>
#include <cstring>
#include <nettle/ripemd160.h>

namespace {

// Returns the bytes before the first zero, or all available bytes when there is no zero, and 0
// when available is 0 or negative; "ab\0c" with available 4 gives 2.
int text_length(const uint8_t *p, int available) {
  if (available <= 0) return 0;
  const void *zero = memchr(p, 0, (size_t)available);
  return zero ? (int)((const uint8_t *)zero - p) : available;
}

// Copies a text of at most `room` bytes and returns the bytes copied.
int put_text(uint8_t *out, const char *text, int room) {
  // No terminating zero is written, because the datagram's length marks where the text ends; a
  // null text or no room copies nothing.
  if (!text || room <= 0) return 0;
  int n = (int)strnlen(text, (size_t)room);
  memcpy(out, text, (size_t)n);
  return n;
}

// Writes the type byte plus two ints at offsets 1 and 5, 9 bytes in all.
int head(uint8_t *out, int type, int32_t a, int32_t b) {
  out[0] = (uint8_t)type;
  wire_put_int(out + 1, a);
  wire_put_int(out + 5, b);
  return 9;
}

// Adds a third int at offset 9 to the head layout, 13 bytes in all.
int three(uint8_t *out, int type, int32_t a, int32_t b, int32_t c) {
  head(out, type, a, b);
  wire_put_int(out + 9, c);
  return 13;
}

// Readers call this only after the fixed-size check, so length is at least offset and
// payload_length is never negative; a track message of exactly 37 bytes gives an empty text.
void set_text(wire_message *m, const uint8_t *bytes, int length, int offset) {
  m->payload = bytes + offset;
  m->payload_length = length - offset;
  m->text = (const char *)m->payload;
  m->text_length = text_length(m->payload, m->payload_length);
}

}  // namespace

void wire_put_int(uint8_t *p, int32_t v) {
  // Goes through uint32_t so a negative value keeps its two's-complement bits: -1 is written as FF
  // FF FF FF, least significant byte first.
  uint32_t u = (uint32_t)v;
  p[0] = (uint8_t)u;
  p[1] = (uint8_t)(u >> 8);
  p[2] = (uint8_t)(u >> 16);
  p[3] = (uint8_t)(u >> 24);
}

int32_t wire_get_int(const uint8_t *p) {
  return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

int wire_server_fixed_size(int type) {
  // Each size counts the type byte and the fixed fields: MSG_TRACK is 1 + 4 ints + 20 digest bytes
  // = 37, and MSG_RELIABLE is 1 + number + subtype byte = 6.
  switch (type) {
    case MSG_SERVER_FULL: return 1;
    case MSG_WELCOME: return 13;
    case MSG_TRACK: return 37;
    case MSG_RIDER: return 9;
    case MSG_START: return 9;
    case MSG_CLOCK: return 13;
    case MSG_STATES: return 17;
    case MSG_SERVER_VALUE: return 5;
    case MSG_NEW_RACE: return 5;
    case MSG_DISCONNECTED: return 1;
    case MSG_ERROR: return 1;
    case MSG_RELIABLE: return 6;
    case MSG_ACK: return 5;
    default: return 0;
  }
}

int wire_client_fixed_size(int type) {
  // Every type except MSG_HELLO starts with slot and client id; MSG_CLIENT_INFO's 41 includes 28
  // zero bytes after the proof.
  switch (type) {
    case MSG_HELLO: return 13;
    case MSG_CLIENT_INFO: return 41;
    case MSG_TRACK_ACK: return 13;
    case MSG_RIDER_ACK: return 17;
    case MSG_START_ACK: return 13;
    case MSG_STATE: return 21 + PACKED_STATE_SIZE;
    case MSG_RESTART_REQUEST: return 13;
    case MSG_RESTART_ACK: return 13;
    case MSG_DISCONNECT: return 9;
    case MSG_RELIABLE: return 14;
    case MSG_ACK: return 13;
    default: return 0;
  }
}

bool wire_read_server(const uint8_t *bytes, int length, wire_message *m) {
  // Cleared first so that fields of other types read 0 and pointers read null, even when false is
  // returned.
  memset(m, 0, sizeof *m);
  if (!bytes || length < 1) return false;
  // Read as a signed byte, so a type byte of 128 or more becomes negative, has fixed size 0 and is
  // refused.
  m->type = (int8_t)bytes[0];
  int fixed = wire_server_fixed_size(m->type);
  if (fixed == 0 || length < fixed) return false;
  const uint8_t *p = bytes;
  switch (m->type) {
    case MSG_WELCOME:
      m->slot = wire_get_int(p + 1);
      m->client_id = wire_get_int(p + 5);
      m->protocol = wire_get_int(p + 9);
      break;
    case MSG_TRACK:
      m->race_id = wire_get_int(p + 1);
      m->time_limit = wire_get_int(p + 5);
      m->laps = wire_get_int(p + 9);
      m->gate_drop_tick = wire_get_int(p + 13);
      memcpy(m->digest, p + 17, DIGEST_SIZE);
      set_text(m, bytes, length, 37);
      break;
    case MSG_RIDER:
    case MSG_START:
      m->race_id = wire_get_int(p + 1);
      m->slot = wire_get_int(p + 5);
      set_text(m, bytes, length, 9);
      break;
    case MSG_CLOCK:
      m->race_id = wire_get_int(p + 1);
      m->server_tick = wire_get_int(p + 5);
      m->echo = wire_get_int(p + 9);
      break;
    case MSG_STATES:
      m->race_id = wire_get_int(p + 1);
      m->server_tick = wire_get_int(p + 5);
      m->echo = wire_get_int(p + 9);
      m->count = wire_get_int(p + 13);
      // The count is not checked against these bytes; wire_states_record tests whether each record
      // fits.
      m->payload = p + 17;
      m->payload_length = length - 17;
      break;
    case MSG_SERVER_VALUE: m->value = wire_get_int(p + 1); break;
    case MSG_NEW_RACE: m->race_id = wire_get_int(p + 1); break;
    case MSG_ERROR: set_text(m, bytes, length, 1); break;
    case MSG_RELIABLE:
      m->number = wire_get_int(p + 1);
      m->subtype = p[5];
      set_text(m, bytes, length, 6);
      break;
    case MSG_ACK: m->number = wire_get_int(p + 1); break;
    default: break;
  }
  return true;
}

bool wire_read_client(const uint8_t *bytes, int length, wire_message *m) {
  memset(m, 0, sizeof *m);
  if (!bytes || length < 1) return false;
  m->type = (int8_t)bytes[0];
  int fixed = wire_client_fixed_size(m->type);
  if (fixed == 0 || length < fixed) return false;
  const uint8_t *p = bytes;
  // Hello has no slot or client id; bytes 5 to 8 are skipped, and the builder writes 0 there.
  if (m->type == MSG_HELLO) {
    m->password_flag = wire_get_int(p + 1);
    m->protocol = wire_get_int(p + 9);
    return true;
  }
  m->slot = wire_get_int(p + 1);
  m->client_id = wire_get_int(p + 5);
  switch (m->type) {
    case MSG_CLIENT_INFO:
      m->proof = wire_get_int(p + 9);
      set_text(m, bytes, length, 41);
      break;
    case MSG_TRACK_ACK:
    case MSG_START_ACK:
    case MSG_RESTART_ACK: m->race_id = wire_get_int(p + 9); break;
    case MSG_RIDER_ACK:
      m->race_id = wire_get_int(p + 9);
      m->highest_slot = wire_get_int(p + 13);
      break;
    case MSG_STATE:
      m->race_id = wire_get_int(p + 9);
      m->echo = wire_get_int(p + 13);
      m->client_tick = wire_get_int(p + 17);
      // The fixed size of 21 + PACKED_STATE_SIZE guarantees that the whole packed state lies
      // within length.
      m->state = p + 21;
      break;
    case MSG_RESTART_REQUEST: m->value = wire_get_int(p + 9); break;
    case MSG_RELIABLE:
      m->number = wire_get_int(p + 9);
      m->subtype = p[13];
      set_text(m, bytes, length, 14);
      break;
    case MSG_ACK: m->number = wire_get_int(p + 9); break;
    default: break;
  }
  return true;
}

bool wire_states_record(const uint8_t *bytes, int length, int i, wire_state_record *r) {
  // Record i ends at 17 + 47(i + 1), computed in 64 bits so a large i cannot overflow; with length
  // 111, records 0 and 1 fit, and record 2, which would end at 158, does not.
  if (i < 0 || length < 17) return false;
  int64_t end = 17 + (int64_t)(i + 1) * STATE_RECORD_SIZE;
  if (end > length) return false;
  const uint8_t *p = bytes + 17 + i * STATE_RECORD_SIZE;
  uint32_t first = (uint32_t)wire_get_int(p);
  r->slot = first & 63;
  r->ping = first >> 6;
  r->tick = wire_get_int(p + 4);
  r->state = p + 8;
  return true;
}

bool wire_crossings_header(const uint8_t *payload, int payload_length, int32_t *race_id, int32_t *usable) {
  // The payload starts at byte 6; its records at byte 14 of the message.
  if (payload_length < 8) return false;
  *race_id = wire_get_int(payload);
  int32_t n = wire_get_int(payload + 4);
  // Clamps n to the whole records present: with payload_length 44, room is (44 - 8) / 12 = 3, so n
  // = 5 gives 3 and n = -2 gives 0.
  int32_t room = (payload_length - 8) / CROSSING_RECORD_SIZE;
  *usable = n < 0 ? 0 : n < room ? n : room;
  return true;
}

void wire_crossings_record(const uint8_t *payload, int i, int32_t *slot, int32_t *gate, int32_t *tick) {
  // Nothing here checks i; it reads 12 bytes at 8 + 12i, so i must be below the usable count from
  // wire_crossings_header.
  const uint8_t *p = payload + 8 + i * CROSSING_RECORD_SIZE;
  *slot = wire_get_int(p);
  *gate = wire_get_int(p + 4);
  *tick = wire_get_int(p + 8);
}

// ---- client builders ------------------------------------------------------

int wire_hello(uint8_t *out, bool has_password) {
  // Writes the password flag, 0 or 1, at offset 1, a 0 at 5 and the protocol at 9.
  return three(out, MSG_HELLO, has_password ? 1 : 0, 0, CLIENT_PROTOCOL);
}

int wire_client_info(uint8_t *out, int32_t slot, int32_t client_id, int32_t proof, const char *description) {
  three(out, MSG_CLIENT_INFO, slot, client_id, proof);
  // Bytes 13 to 40 go out as zeros; the description then takes at most 981 bytes, so the message
  // is at most 1022 bytes.
  memset(out + 13, 0, 28);
  return 41 + put_text(out + 41, description, CLIENT_INFO_LIMIT - 1);
}

int wire_track_ack(uint8_t *out, int32_t slot, int32_t client_id, int32_t race_id) {
  return three(out, MSG_TRACK_ACK, slot, client_id, race_id);
}

int wire_rider_ack(uint8_t *out, int32_t slot, int32_t client_id, int32_t race_id, int32_t highest_slot) {
  three(out, MSG_RIDER_ACK, slot, client_id, race_id);
  wire_put_int(out + 13, highest_slot);
  return 17;
}

int wire_start_ack(uint8_t *out, int32_t slot, int32_t client_id, int32_t race_id) {
  return three(out, MSG_START_ACK, slot, client_id, race_id);
}

int wire_state(uint8_t *out, int32_t slot, int32_t client_id, int32_t race_id, int32_t echo, int32_t tick,
               const uint8_t state[PACKED_STATE_SIZE]) {
  three(out, MSG_STATE, slot, client_id, race_id);
  wire_put_int(out + 13, echo);
  wire_put_int(out + 17, tick);
  memcpy(out + 21, state, PACKED_STATE_SIZE);
  return 21 + PACKED_STATE_SIZE;
}

int wire_restart_request(uint8_t *out, int32_t slot, int32_t client_id) {
  // The third int is always 1; the server's reader stores it as value.
  return three(out, MSG_RESTART_REQUEST, slot, client_id, 1);
}

int wire_restart_ack(uint8_t *out, int32_t slot, int32_t client_id, int32_t race_id) {
  return three(out, MSG_RESTART_ACK, slot, client_id, race_id);
}

int wire_disconnect(uint8_t *out, int32_t slot, int32_t client_id) { return head(out, MSG_DISCONNECT, slot, client_id); }

int wire_reliable(uint8_t *out, int32_t slot, int32_t client_id, int32_t number, int subtype, const uint8_t *payload,
                  int payload_length) {
  three(out, MSG_RELIABLE, slot, client_id, number);
  out[13] = (uint8_t)subtype;
  int n = payload_length < 0 ? 0 : payload_length;
  // A 500-byte payload is cut to 484 - 14 = 470 bytes and 484 is returned; a negative length sends
  // only the 14-byte header.
  if (n > RELIABLE_MESSAGE_MAX - 14) n = RELIABLE_MESSAGE_MAX - 14;
  if (n > 0) memcpy(out + 14, payload, (size_t)n);
  return 14 + n;
}

int wire_ack(uint8_t *out, int32_t slot, int32_t client_id, int32_t number) {
  return three(out, MSG_ACK, slot, client_id, number);
}

// ---- server builders ------------------------------------------------------

int wire_server_full(uint8_t *out) {
  out[0] = MSG_SERVER_FULL;
  return 1;
}

int wire_welcome(uint8_t *out, int32_t slot, int32_t client_id, int32_t protocol) {
  return three(out, MSG_WELCOME, slot, client_id, protocol);
}

int wire_track(uint8_t *out, int32_t race_id, int32_t time_limit, int32_t laps, int32_t gate_drop_tick,
               const uint8_t digest[DIGEST_SIZE], const char *folder) {
  three(out, MSG_TRACK, race_id, time_limit, laps);
  wire_put_int(out + 13, gate_drop_tick);
  memcpy(out + 17, digest, DIGEST_SIZE);
  // The folder text is cut to WIRE_SEND_MAX - 37 = 986 bytes, so the datagram stays within 1023.
  return 37 + put_text(out + 37, folder, WIRE_SEND_MAX - 37);
}

int wire_rider(uint8_t *out, int32_t race_id, int32_t slot, const char *description) {
  head(out, MSG_RIDER, race_id, slot);
  return 9 + put_text(out + 9, description, WIRE_SEND_MAX - 9);
}

int wire_start(uint8_t *out, int32_t race_id, int32_t race_slot, const char *description) {
  head(out, MSG_START, race_id, race_slot);
  return 9 + put_text(out + 9, description, WIRE_SEND_MAX - 9);
}

int wire_clock(uint8_t *out, int32_t race_id, int32_t server_tick, int32_t echo) {
  return three(out, MSG_CLOCK, race_id, server_tick, echo);
}

int wire_states(uint8_t *out, int32_t race_id, int32_t server_tick, int32_t echo, int32_t count) {
  three(out, MSG_STATES, race_id, server_tick, echo);
  wire_put_int(out + 13, count);
  // With 47-byte records, fit is (1023 - 17) / 47 = 21, so the longest length returned is 1004;
  // the count field still holds the caller's value.
  const int fit = (WIRE_SEND_MAX - 17) / STATE_RECORD_SIZE;  // a count beyond the datagram is the caller's to test
  return 17 + (count < 0 ? 0 : count < fit ? count : fit) * STATE_RECORD_SIZE;
}

int wire_put_state_record(uint8_t *out, int i, uint32_t slot, uint32_t ping, int32_t tick,
                          const uint8_t state[PACKED_STATE_SIZE]) {
  // Returns the message length up to and including record i, so the last call's result is the
  // datagram length (i = 2 gives 158); only the low 26 bits of ping survive the shift.
  uint8_t *p = out + 17 + i * STATE_RECORD_SIZE;
  wire_put_int(p, (int32_t)((slot & 63) | ping << 6));
  wire_put_int(p + 4, tick);
  memcpy(p + 8, state, PACKED_STATE_SIZE);
  return 17 + (i + 1) * STATE_RECORD_SIZE;
}

int wire_server_value(uint8_t *out, int32_t value) {
  out[0] = MSG_SERVER_VALUE;
  wire_put_int(out + 1, value);
  return 5;
}

int wire_new_race(uint8_t *out, int32_t race_id) {
  out[0] = MSG_NEW_RACE;
  wire_put_int(out + 1, race_id);
  return 5;
}

int wire_disconnected(uint8_t *out) {
  out[0] = MSG_DISCONNECTED;
  return 1;
}

int wire_error(uint8_t *out, const char *text) {
  out[0] = MSG_ERROR;
  return 1 + put_text(out + 1, text, WIRE_SEND_MAX - 1);
}

int wire_server_reliable(uint8_t *out, int32_t number, int subtype, const uint8_t *payload, int payload_length) {
  out[0] = MSG_RELIABLE;
  wire_put_int(out + 1, number);
  out[5] = (uint8_t)subtype;
  // Cuts the payload to WIRE_SEND_MAX - 6 = 1017 bytes; a negative length sends only the 6-byte
  // header.
  int n = payload_length < 0 ? 0 : payload_length > WIRE_SEND_MAX - 6 ? WIRE_SEND_MAX - 6 : payload_length;
  if (n > 0) memcpy(out + 6, payload, (size_t)n);
  return 6 + n;
}

int wire_server_ack(uint8_t *out, int32_t number) {
  out[0] = MSG_ACK;
  wire_put_int(out + 1, number);
  return 5;
}

int wire_crossings_payload(uint8_t *out, int32_t race_id, int32_t n, const int32_t *records) {
  wire_put_int(out, race_id);
  wire_put_int(out + 4, n);
  // The 14 covers the 6-byte reliable header and this payload's 8-byte header, so fit is (1023 -
  // 14) / 12 = 84; records holds flat (slot, gate, tick) triples, and n is written as given even
  // when fewer records follow.
  const int fit = (WIRE_SEND_MAX - 14) / CROSSING_RECORD_SIZE;
  int k = n < 0 ? 0 : n < fit ? n : fit;
  for (int i = 0; i < k * 3; i++) wire_put_int(out + 8 + 4 * i, records[i]);
  return 8 + k * CROSSING_RECORD_SIZE;
}

// ---- rider descriptions ---------------------------------------------------

int rider_description_format(char *out, int limit, const slot_description *d) {
  // Writes nothing when limit is 0 or less.
  if (limit <= 0) return 0;
  const char *f[7] = {d->model, d->gear, d->graphics, d->wheels, d->helmet, d->plate, d->name};
  // Adds six separators to the seven field lengths; the full form is used only when that total
  // still leaves a byte for the terminator.
  size_t total = 6;
  for (const char *s : f) total += strlen(s);
  int n;
  if (total < (size_t)limit)
    n = snprintf(out, (size_t)limit, "%s|%s|%s|%s|%s\n%s\n%s", f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
  else
    n = snprintf(out, (size_t)limit, "%s\n%s\n%s", d->model, d->plate, d->name);
  // snprintf returns the untruncated length, so the result is clamped to what was actually
  // written, at most limit - 1.
  return n < 0 ? 0 : n < limit ? n : limit - 1;
}

namespace {

const char *find(const char *p, const char *end, char c) {
  const void *hit = memchr(p, c, (size_t)(end - p));
  return hit ? (const char *)hit : nullptr;
}

}  // namespace

void rider_description_read(slot_description *d, const char *text, int length) {
  if (!text) text = "";
  if (length < 0) length = 0;
  // Bytes after a zero are ignored, even when they lie within length.
  length = text_length((const uint8_t *)text, length);
  const char *end = text + length;
  const char *nl = length ? find(text, end, '\n') : nullptr;
  const char *line_end = nl ? nl : end;
  // Line two is the plate, cut to 3 bytes, and line three is the name up to any further newline;
  // with no newline, both keep their old values; "a|b\n1234\nBob" sets plate "123" and name "Bob".
  if (nl) {
    const char *second = nl + 1;
    const char *nl2 = find(second, end, '\n');
    const char *second_end = nl2 ? nl2 : end;
    int plate = (int)(second_end - second);
    wire_copy_text(d->plate, DESCRIPTION_PLATE_CAPACITY, second, plate < 3 ? plate : 3);
    if (nl2) {
      const char *name = nl2 + 1;
      const char *nl3 = find(name, end, '\n');
      wire_copy_text(d->name, DESCRIPTION_NAME_CAPACITY, name, (int)((nl3 ? nl3 : end) - name));
    }
  }
  char *fields[5] = {d->model, d->gear, d->graphics, d->wheels, d->helmet};
  const char *p = text;
  // The first line splits at bars into up to five fields, and fields past the last bar keep their
  // old values; the model is always rewritten, to "" for an empty text, and in the example above
  // gear becomes "b".
  for (int f = 0; f < 5 && p; f++) {
    const char *bar = length ? find(p, line_end, '|') : nullptr;
    wire_copy_text(fields[f], DESCRIPTION_FIELD_CAPACITY, p, (int)((bar ? bar : line_end) - p));
    p = bar ? bar + 1 : nullptr;
  }
}

int32_t password_proof(const char *password, int32_t client_id) {
  if (!password || !password[0]) return 0;
  ripemd160_ctx ctx;
  ripemd160_init(&ctx);
  ripemd160_update(&ctx, strlen(password), (const uint8_t *)password);
  uint8_t id[4];
  wire_put_int(id, client_id);
  ripemd160_update(&ctx, 4, id);
  uint8_t digest[RIPEMD160_DIGEST_SIZE];
  ripemd160_digest(&ctx, sizeof digest, digest);
  return (int32_t)((uint32_t)digest[0] << 24 | (uint32_t)digest[1] << 16 | (uint32_t)digest[2] << 8 | digest[3]);
}

void wire_copy_text(char *dst, int capacity, const char *src, int n) {
  // Clamps n to the range 0 to capacity - 1, so capacity must be at least 1; capacity 4 with n =
  // 10 copies 3 bytes.
  if (n > capacity - 1) n = capacity - 1;
  if (n < 0) n = 0;
  memcpy(dst, src, (size_t)n);
  dst[n] = 0;
}
