/*
 * Tests the message encoder and decoder in net/wire.h, together with password proofs and the rider
 * description text. Most tests build a message into a WIRE_SEND_MAX buffer, copy the returned
 * number of bytes into a vector with built, and then compare it with a hex vector or read it back
 * through wire_read_server or wire_read_client. The round-trip test keeps every built message in
 * one list, so later checks pick messages by their position in it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/wire.h"

namespace {

// Turns hex digit pairs, with spaces allowed between pairs, into bytes. The input must hold only
// such pairs, because each step reads two digits and then moves on two characters.
std::vector<uint8_t> hex(const char *s) {
  std::vector<uint8_t> out;
  for (const char *p = s; *p;) {
    if (*p == ' ') {
      p++;
      continue;
    }
    unsigned v;
    sscanf(p, "%2x", &v);
    out.push_back((uint8_t)v);
    p += 2;
  }
  return out;
}

// Copies the first n bytes of a build buffer, where n is the builder's return value, so the whole
// message can be compared at once.
std::vector<uint8_t> built(int n, const uint8_t *b) { return std::vector<uint8_t>(b, b + n); }

}  // namespace

TEST(Wire, HandVectors) {
  uint8_t b[WIRE_SEND_MAX];
  // The vectors show the layout: a one-byte type, then 32-bit fields in little-endian order. For
  // example, 0x12345678 comes out as 78 56 34 12 and -1 as ff ff ff ff.
  EXPECT_EQ(built(wire_hello(b, true), b), hex("00 01000000 00000000 07000000"));
  EXPECT_EQ(built(wire_welcome(b, 3, 0x12345678, 4), b), hex("02 03000000 78563412 04000000"));
  EXPECT_EQ(built(wire_ack(b, 2, -1, 5), b), hex("12 02000000 ffffffff 05000000"));
  EXPECT_EQ(built(wire_disconnect(b, 40, 0x01020304), b), hex("0f 28000000 04030201"));
  wire_message m;
  // The welcome message is built again because b was last filled by the disconnect message.
  ASSERT_TRUE(wire_read_server(b, wire_welcome(b, 3, 0x12345678, 4), &m));
  EXPECT_EQ(m.type, MSG_WELCOME);
  EXPECT_EQ(m.slot, 3);
  EXPECT_EQ(m.client_id, 0x12345678);
  EXPECT_EQ(m.protocol, 4);
}

// Every message builds and reads back; every truncation of it is refused.
TEST(Wire, RoundTripsAndTruncations) {
  uint8_t digest[DIGEST_SIZE], state[PACKED_STATE_SIZE];
  for (int i = 0; i < DIGEST_SIZE; i++) digest[i] = (uint8_t)(200 + i);
  for (int i = 0; i < PACKED_STATE_SIZE; i++) state[i] = (uint8_t)i;
  struct built_message {
    bool from_server;
    std::vector<uint8_t> bytes;
  };
  uint8_t b[WIRE_SEND_MAX];
  std::vector<built_message> all;
  auto server = [&](int n) { all.push_back({true, built(n, b)}); };
  auto client = [&](int n) { all.push_back({false, built(n, b)}); };
  server(wire_server_full(b));
  server(wire_welcome(b, 39, -5, 4));
  server(wire_track(b, 9, 153600, 3, 1792, digest, "flat"));
  server(wire_rider(b, 9, 12, "m|a|b|c|d\n123\nname"));
  server(wire_start(b, 9, 40, ""));
  server(wire_clock(b, 9, 1000, 996));
  // wire_states returns a length that already covers both records, which are written into b
  // afterwards. The copy is therefore taken only after they are in place, and reading record 1
  // from the full size works below.
  int n = wire_states(b, 9, 1000, 996, 2);
  wire_put_state_record(b, 0, 5, 12, 998, state);
  // This ping is the largest value below 2^26, and it is checked below to read back unchanged.
  wire_put_state_record(b, 1, 6, (1u << 26) - 1, 999, state);
  server(n);
  server(wire_server_value(b, 77));
  server(wire_new_race(b, 10));
  server(wire_disconnected(b));
  server(wire_error(b, "bad"));
  server(wire_server_reliable(b, 4, RELIABLE_TEXT, (const uint8_t *)"hi", 2));
  server(wire_server_ack(b, 4));
  client(wire_hello(b, false));
  client(wire_client_info(b, 3, 4, 5, "x"));
  client(wire_track_ack(b, 3, 4, 9));
  client(wire_rider_ack(b, 3, 4, 9, 40));
  client(wire_start_ack(b, 3, 4, 9));
  client(wire_state(b, 3, 4, 9, 996, 1001, state));
  client(wire_restart_request(b, 3, 4));
  client(wire_restart_ack(b, 3, 4, 10));
  client(wire_disconnect(b, 3, 4));
  client(wire_reliable(b, 3, 4, 0, RELIABLE_TEXT, (const uint8_t *)"chat", 4));
  client(wire_ack(b, 3, 4, 0));

  for (const built_message &x : all) {
    wire_message m;
    bool (*read)(const uint8_t *, int, wire_message *) = x.from_server ? wire_read_server : wire_read_client;
    int type = (int8_t)x.bytes[0];
    // Each length shorter than this fixed part, down to zero, must be refused by the loop below.
    int fixed = x.from_server ? wire_server_fixed_size(type) : wire_client_fixed_size(type);
    SCOPED_TRACE(testing::Message() << (x.from_server ? "server " : "client ") << type);
    ASSERT_TRUE(read(x.bytes.data(), (int)x.bytes.size(), &m));
    EXPECT_EQ(m.type, type);
    for (int len = 0; len < fixed; len++) EXPECT_FALSE(read(x.bytes.data(), len, &m)) << len;
  }
  wire_message m;
  // Thirteen server builds come first, so index 2 is the track message, index 6 the states message
  // and index 18 the client's state message.
  ASSERT_TRUE(wire_read_server(all[2].bytes.data(), (int)all[2].bytes.size(), &m));
  EXPECT_EQ(m.time_limit, 153600);
  EXPECT_EQ(m.gate_drop_tick, 1792);
  EXPECT_EQ(0, memcmp(m.digest, digest, DIGEST_SIZE));
  EXPECT_EQ(std::string(m.text, (size_t)m.text_length), "flat");
  const std::vector<uint8_t> &st = all[6].bytes;
  ASSERT_TRUE(wire_read_server(st.data(), (int)st.size(), &m));
  wire_state_record r;
  ASSERT_TRUE(wire_states_record(st.data(), (int)st.size(), 1, &r));
  EXPECT_EQ(r.slot, 6u);
  EXPECT_EQ(r.ping, (1u << 26) - 1);
  EXPECT_EQ(r.tick, 999);
  // One byte short, the second record no longer fits.
  EXPECT_FALSE(wire_states_record(st.data(), (int)st.size() - 1, 1, &r));
  // Index 2 is past the two records that the header announces.
  EXPECT_FALSE(wire_states_record(st.data(), (int)st.size(), 2, &r));
  const std::vector<uint8_t> &cs = all[18].bytes;
  ASSERT_TRUE(wire_read_client(cs.data(), (int)cs.size(), &m));
  EXPECT_EQ(m.client_tick, 1001);
  EXPECT_EQ(0, memcmp(m.state, state, PACKED_STATE_SIZE));
}

TEST(Wire, TypesOutsideTheTablesAreRefused) {
  // The zeroed 64-byte buffer is long enough for any fixed part, so only the type byte can cause
  // the refusal.
  for (int type : {-128, -1, 0, 3, 5, 7, 9, 12, 19, 127}) {
    uint8_t b[64] = {(uint8_t)type};
    wire_message m;
    EXPECT_FALSE(wire_read_server(b, sizeof b, &m)) << type;
  }
}

TEST(Wire, TextsEndAtTheLengthOrAZero) {
  uint8_t b[64];
  int n = wire_error(b, "abc");
  // A zero and a stray byte follow the text. The reader stops at the zero, which gives a length of
  // 3.
  b[n++] = 0;
  b[n++] = 'x';
  wire_message m;
  ASSERT_TRUE(wire_read_server(b, n, &m));
  EXPECT_EQ(m.text_length, 3);
  // With only three bytes given, the length cuts the text instead: one type byte leaves two text
  // bytes.
  ASSERT_TRUE(wire_read_server(b, 3, &m));
  EXPECT_EQ(m.text_length, 2);
}

TEST(Wire, CrossingRecordsFitThePayload) {
  uint8_t p[256];
  const int32_t records[6] = {1, 2, 300, 4, 5, 600};
  struct {
    int32_t n;
    int length;
    int32_t usable;
  } cases[] = {{2, 8 + 24, 2}, {5, 8 + 24, 2}, {2, 8 + 23, 1}, {-1, 8 + 24, 0}, {INT32_MAX, 8 + 24, 2}, {0, 8, 0}};
  for (auto c : cases) {
    wire_crossings_payload(p, 7, 2, records);
    uint8_t n[4];
    wire_put_int(n, c.n);
    memcpy(p + 4, n, 4);
    int32_t race, usable;
    ASSERT_TRUE(wire_crossings_header(p, c.length, &race, &usable));
    EXPECT_EQ(race, 7);
    EXPECT_EQ(usable, c.usable) << c.n << " " << c.length;
  }
  int32_t race, usable;
  // Seven bytes cannot hold the 8-byte header.
  EXPECT_FALSE(wire_crossings_header(p, 7, &race, &usable));
  int32_t s, k, t;
  // Records are read as triples from the array, so index 1 gives 4, 5 and 600.
  wire_crossings_record(p, 1, &s, &k, &t);
  EXPECT_EQ(s, 4);
  EXPECT_EQ(t, 600);
}

TEST(Wire, ChatIsCutToFitTheReliableMessage) {
  std::string chat(600, 'c');
  uint8_t b[WIRE_SEND_MAX];
  // Text of CHAT_MAX bytes builds a 480-byte message, while 600 bytes are cut so that the message
  // is exactly RELIABLE_MESSAGE_MAX long.
  EXPECT_EQ(wire_reliable(b, 1, 2, 3, RELIABLE_TEXT, (const uint8_t *)chat.data(), CHAT_MAX), 480);
  EXPECT_EQ(wire_reliable(b, 1, 2, 3, RELIABLE_TEXT, (const uint8_t *)chat.data(), 600), RELIABLE_MESSAGE_MAX);
}

TEST(Wire, PasswordProof) {
  // Reference values computed with nettle's RIPEMD-160 by hand.
  uint8_t b[4];
  wire_put_int(b, password_proof("secret", 0x12345678));
  EXPECT_EQ(built(4, b), hex("5c876fdc"));
  wire_put_int(b, password_proof("secret", 0x12345679));
  EXPECT_EQ(built(4, b), hex("ea1ce8b3"));
  EXPECT_EQ(password_proof(nullptr, 5), 0);
  EXPECT_EQ(password_proof("", 5), 0);
}

namespace {

// Zeroes the whole description first, so every field ends within its table. The one-letter values
// let the read table see which fields a text left untouched.
slot_description described(const char *model, const char *plate, const char *name) {
  slot_description d;
  memset(&d, 0, sizeof d);
  strcpy(d.model, model);
  strcpy(d.gear, "g");
  strcpy(d.graphics, "b");
  strcpy(d.wheels, "w");
  strcpy(d.helmet, "h");
  strcpy(d.plate, plate);
  strcpy(d.name, name);
  return d;
}

}  // namespace

TEST(RiderDescription, FormatSwitchesToTheShortForm) {
  slot_description d = described("yz", "12", "bob");
  const int full = (int)strlen("yz|g|b|w|h\n12\nbob");  // lengths + 6
  char out[CLIENT_INFO_LIMIT];
  // Room for the 18 characters plus a terminator gives the full form. One byte less switches to
  // model, plate and name only.
  EXPECT_EQ(rider_description_format(out, full + 1, &d), full);
  EXPECT_STREQ(out, "yz|g|b|w|h\n12\nbob");
  EXPECT_EQ(rider_description_format(out, full, &d), (int)strlen("yz\n12\nbob"));
  EXPECT_STREQ(out, "yz\n12\nbob");
  // Never more than limit - 1 bytes, even in the short form.
  EXPECT_EQ(rider_description_format(out, 4, &d), 3);
  EXPECT_STREQ(out, "yz\n");
}

TEST(RiderDescription, ReadTable) {
  struct {
    const char *text;
    const char *model, *gear, *helmet, *plate, *name;
  } cases[] = {
      {"m1|g1|b1|w1|h1", "m1", "g1", "h1", "old", "oldname"},      // no "\n": names only
      {"m1|g1\n42", "m1", "g1", "h", "42", "oldname"},           // one "\n": plate, no name
      {"m1\n1234\nann", "m1", "g", "h", "123", "ann"},           // plate cut to 3
      {"m1|g1|b1|w1|h1|extra|x\n9\nzed\nmore", "m1", "g1", "h1", "9", "zed"},  // sixth "|" dropped
      {"", "", "g", "h", "old", "oldname"},
  };
  // Each case starts from model m, plate old and name oldname, so a value left in place marks a
  // field the text never reached. An empty text still sets the model to empty.
  for (auto c : cases) {
    slot_description d = described("m", "old", "oldname");
    rider_description_read(&d, c.text, (int)strlen(c.text));
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(d.model, c.model);
    EXPECT_STREQ(d.gear, c.gear);
    EXPECT_STREQ(d.helmet, c.helmet);
    EXPECT_STREQ(d.plate, c.plate);
    EXPECT_STREQ(d.name, c.name);
  }
  // Over-long fields are cut to their tables; an embedded zero ends the text.
  std::string long_text = std::string(300, 'm') + "|" + std::string(300, 'g') + "\n12\n" + std::string(300, 'n');
  slot_description d = described("m", "1", "n");
  rider_description_read(&d, long_text.c_str(), (int)long_text.size());
  EXPECT_EQ(strlen(d.model), 63u);
  EXPECT_EQ(strlen(d.gear), 63u);
  EXPECT_EQ(strlen(d.name), 63u);
  const char with_zero[] = "ab\0cd|x\n1";
  // d still holds plate 12 from the long text. Because the read stops at the zero, no plate line
  // is seen and the plate stays 12.
  rider_description_read(&d, with_zero, sizeof with_zero - 1);
  EXPECT_STREQ(d.model, "ab");
  EXPECT_STREQ(d.plate, "12");
}
