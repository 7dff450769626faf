// The race server's wire protocol: one message per UDP datagram, byte 0 the
// type (a signed byte), 32-bit little-endian ints at fixed offsets, texts
// running to the end of the datagram. Builders fill a caller's buffer and
// return the length; readers take (bytes, length), refuse a message shorter
// than its type's fixed part and never read past the length. Both directions
// are here: the client's and, for test fixtures and the reference server,
// the server's. Also the rider description text and the password proof.
// Pure functions, no allocation, any thread.
#pragma once
#include <cstdint>

#include "replay/packed_state.h"

enum {
  SERVER_PORT = 19800,
  CLIENT_PROTOCOL = 7,
  SERVER_PROTOCOL = 4,
  RACE_SLOT_NONE = 40,
  WIRE_SLOTS = 40,
  WIRE_RECEIVE_MAX = 1023,   // bytes of a datagram the client reads
  WIRE_SEND_MAX = 1023,
  RELIABLE_MESSAGE_MAX = 484,  // a queued client reliable message
  CLIENT_INFO_LIMIT = 982,     // rider description limits L (at most L - 1 bytes)
  RIDER_UPDATE_LIMIT = 465,
  CHAT_MAX = 466,
  STATE_RECORD_SIZE = 47,
  CROSSING_RECORD_SIZE = 12,
  DIGEST_SIZE = 20,
};

// Message types, client to server.
enum {
  MSG_HELLO = 0, MSG_CLIENT_INFO = 3, MSG_TRACK_ACK = 5, MSG_RIDER_ACK = 7, MSG_START_ACK = 9, MSG_STATE = 11,
  MSG_RESTART_REQUEST = 13, MSG_RESTART_ACK = 14, MSG_DISCONNECT = 15, MSG_RELIABLE = 17, MSG_ACK = 18,
};
// Message types, server to client (11, 13, 14, 15, 17, 18 differ in meaning).
enum {
  MSG_SERVER_FULL = 1, MSG_WELCOME = 2, MSG_TRACK = 4, MSG_RIDER = 6, MSG_START = 8, MSG_CLOCK = 10,
  MSG_STATES = 11, MSG_SERVER_VALUE = 13, MSG_NEW_RACE = 14, MSG_DISCONNECTED = 15, MSG_ERROR = 16,
};
// Reliable sub-types. Two are newer than the rest, server to client; a
// client that does not know them acknowledges them and only uses up their
// numbers, as with any sub-type it does not act on:
// - RELIABLE_CROSSING_REFUSED, 12 bytes: race id, the gate index k refused,
//   the gates passed the server holds for the player;
// - RELIABLE_RACE_RESULTS, the race closed: race id, count n, then n records
//   of (slot, gates passed, tick of the latest crossing), in the server's order;
// - RELIABLE_RIDER_LEFT, 8 bytes: race id, the slot of a rider who left or
//   timed out (his bike leaves the course).
enum {
  RELIABLE_RIDER_UPDATE = 3, RELIABLE_TEXT = 19, RELIABLE_CROSSINGS = 21, RELIABLE_CROSSING_REFUSED = 22,
  RELIABLE_SERVER_FLAG = 24, RELIABLE_RACE_RESULTS = 25, RELIABLE_RIDER_LEFT = 26,
};

// Fixed part of each server message by type, 0 for a type the client ignores.
int wire_server_fixed_size(int type);
// Fixed part of each client message by type (the server's reading), 0 unknown.
int wire_client_fixed_size(int type);

void wire_put_int(uint8_t *p, int32_t v);
int32_t wire_get_int(const uint8_t *p);

// ---- a received message, either direction --------------------------------
// Only the fields of its type are set; `text` points into the datagram and
// `text_length` stops at the datagram's end or the first zero byte.
struct wire_message {
  int type;
  int32_t slot, client_id, race_id, number, value;
  int32_t time_limit, laps, gate_drop_tick;
  int32_t server_tick, echo, count;
  int32_t password_flag, protocol, proof, highest_slot, client_tick;
  int subtype;
  uint8_t digest[DIGEST_SIZE];
  const uint8_t *state;    // client state message: the packed state
  const uint8_t *payload;  // reliable payload, states records, text
  int payload_length;      // bytes from payload to the datagram's end
  const char *text;
  int text_length;
};

// False for an empty datagram, an unknown type or one shorter than its fixed part.
bool wire_read_server(const uint8_t *bytes, int length, wire_message *m);
bool wire_read_client(const uint8_t *bytes, int length, wire_message *m);

// The i-th record of a states message: false when it does not fit completely.
struct wire_state_record {
  uint32_t slot;  // bits 0-5 of the first field
  uint32_t ping;  // bits 6-31
  int32_t tick;
  const uint8_t *state;
};
bool wire_states_record(const uint8_t *bytes, int length, int i, wire_state_record *r);

// Gate-crossing payload (server reliable sub-type 21; `payload` from byte 6):
// race id, and how many whole records the payload holds of the n it names:
// min(n, (length - 14) / 12), 0 when n < 0.
bool wire_crossings_header(const uint8_t *payload, int payload_length, int32_t *race_id, int32_t *usable);
void wire_crossings_record(const uint8_t *payload, int i, int32_t *slot, int32_t *gate, int32_t *tick);

// ---- client builders (buffers of at least WIRE_SEND_MAX bytes) ----------
int wire_hello(uint8_t *out, bool has_password);
int wire_client_info(uint8_t *out, int32_t slot, int32_t client_id, int32_t proof, const char *description);
int wire_track_ack(uint8_t *out, int32_t slot, int32_t client_id, int32_t race_id);
int wire_rider_ack(uint8_t *out, int32_t slot, int32_t client_id, int32_t race_id, int32_t highest_slot);
int wire_start_ack(uint8_t *out, int32_t slot, int32_t client_id, int32_t race_id);
int wire_state(uint8_t *out, int32_t slot, int32_t client_id, int32_t race_id, int32_t echo, int32_t tick,
               const uint8_t state[PACKED_STATE_SIZE]);
int wire_restart_request(uint8_t *out, int32_t slot, int32_t client_id);
int wire_restart_ack(uint8_t *out, int32_t slot, int32_t client_id, int32_t race_id);
int wire_disconnect(uint8_t *out, int32_t slot, int32_t client_id);
// payload_length is cut so the message stays within RELIABLE_MESSAGE_MAX.
int wire_reliable(uint8_t *out, int32_t slot, int32_t client_id, int32_t number, int subtype, const uint8_t *payload,
                  int payload_length);
int wire_ack(uint8_t *out, int32_t slot, int32_t client_id, int32_t number);

// ---- server builders ----------------------------------------------------
int wire_server_full(uint8_t *out);
int wire_welcome(uint8_t *out, int32_t slot, int32_t client_id, int32_t protocol);
int wire_track(uint8_t *out, int32_t race_id, int32_t time_limit, int32_t laps, int32_t gate_drop_tick,
               const uint8_t digest[DIGEST_SIZE], const char *folder);
int wire_rider(uint8_t *out, int32_t race_id, int32_t slot, const char *description);
int wire_start(uint8_t *out, int32_t race_id, int32_t race_slot, const char *description);
int wire_clock(uint8_t *out, int32_t race_id, int32_t server_tick, int32_t echo);
// The header of a states message naming `count` records; the length returned
// has room for as many of them as a datagram holds. Records follow.
int wire_states(uint8_t *out, int32_t race_id, int32_t server_tick, int32_t echo, int32_t count);
int wire_put_state_record(uint8_t *out, int i, uint32_t slot, uint32_t ping, int32_t tick,
                          const uint8_t state[PACKED_STATE_SIZE]);
int wire_server_value(uint8_t *out, int32_t value);
int wire_new_race(uint8_t *out, int32_t race_id);
int wire_disconnected(uint8_t *out);
int wire_error(uint8_t *out, const char *text);
int wire_server_reliable(uint8_t *out, int32_t number, int subtype, const uint8_t *payload, int payload_length);
int wire_server_ack(uint8_t *out, int32_t number);
// Payload of a gate-crossings reliable: race id, n, then n (slot, gate, tick),
// at most as many records as a datagram holds.
int wire_crossings_payload(uint8_t *out, int32_t race_id, int32_t n, const int32_t *records);

// ---- rider descriptions -------------------------------------------------
enum {
  DESCRIPTION_FIELD_CAPACITY = 64,  // model and texture names, 63 characters
  DESCRIPTION_PLATE_CAPACITY = 4,   // 3 characters
  DESCRIPTION_NAME_CAPACITY = 64,
};
// A rider as the server describes it: model, riding gear, bike graphics,
// wheel graphics, helmet; number plate; name. Every field is terminated.
struct slot_description {
  char model[DESCRIPTION_FIELD_CAPACITY];
  char gear[DESCRIPTION_FIELD_CAPACITY];
  char graphics[DESCRIPTION_FIELD_CAPACITY];
  char wheels[DESCRIPTION_FIELD_CAPACITY];
  char helmet[DESCRIPTION_FIELD_CAPACITY];
  char plate[DESCRIPTION_PLATE_CAPACITY];
  char name[DESCRIPTION_NAME_CAPACITY];
};
// "%s|%s|%s|%s|%s\n%s\n%s", or "%s\n%s\n%s" (model, plate, name) when the
// seven lengths + 6 reach the limit; never more than limit - 1 bytes.
// Returns the length written (terminated).
int rider_description_format(char *out, int limit, const slot_description *d);
// Reads a description of `length` bytes (or to a zero byte) into d: fields
// the text names replace d's, over-long fields are cut to their capacity.
void rider_description_read(slot_description *d, const char *text, int length);

// The proof sent in client info: 0 without a password (nullptr or ""), else
// the first four bytes of RIPEMD-160(password, client id LE) as a big-endian int.
int32_t password_proof(const char *password, int32_t client_id);

// Copies the first `n` bytes of `src` (at most capacity - 1) and ends them with
// a zero: texts from datagrams are cut to the field, never run past it.
void wire_copy_text(char *dst, int capacity, const char *src, int n);
