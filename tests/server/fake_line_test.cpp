// The server's poor line: losses from a seeded generator and a fixed lag,
// both directions.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "tools/server/fake_line.h"

namespace {

double now;
std::deque<std::vector<uint8_t>> wire_in;  // waiting in the "socket"
std::vector<double> sent_at;               // when each outgoing datagram reached the socket

const server_transport_ops INNER = {
    [](void *, server_endpoint, const uint8_t *, int) {
      sent_at.push_back(now);
      return true;
    },
    [](void *, uint8_t *b, int capacity, int *length, int *full, server_endpoint *from) {
      if (wire_in.empty()) return false;
      std::vector<uint8_t> d = wire_in.front();
      wire_in.pop_front();
      *from = {1, 2};
      *full = (int)d.size();
      *length = *full < capacity ? *full : capacity;
      memcpy(b, d.data(), (size_t)*length);
      return true;
    },
    nullptr};

// Sends and receives n datagrams each way over the line; counts what came through.
void run(fake_line *f, int n, int *received, int *sent) {
  server_transport_ops ops = fake_line_ops(f);
  uint8_t b[FAKE_LINE_BYTES];
  *received = 0;
  sent_at.clear();
  for (int i = 0; i < n; i++) {
    wire_in.push_back({(uint8_t)i});
    ops.send_to(ops.ctx, {1, 2}, b, 1);
    int length, full;
    server_endpoint from;
    while (ops.receive(ops.ctx, b, sizeof b, &length, &full, &from)) ++*received;
    now += 0.01;
  }
  for (int i = 0; i < 100; i++, now += 0.01) {
    int length, full;
    server_endpoint from;
    while (ops.receive(ops.ctx, b, sizeof b, &length, &full, &from)) ++*received;
  }
  *sent = (int)sent_at.size();
}

}  // namespace

TEST(FakeLine, LosesItsShareBothWaysAndDelaysTheRest) {
  static fake_line f;
  now = 0;
  int received, sent;
  fake_line_init(&f, &INNER, [] { return now; }, 0, 30, 1);
  run(&f, 1000, &received, &sent);
  EXPECT_NEAR(received, 700, 60);
  EXPECT_NEAR(sent, 700, 60);
  const int first_received = received;
  fake_line_init(&f, &INNER, [] { return now; }, 0, 30, 1);  // the same seed, the same losses
  run(&f, 1000, &received, &sent);
  EXPECT_EQ(received, first_received);
  fake_line_init(&f, &INNER, [] { return now; }, 0.05, 0, 1);
  now = 100;
  server_transport_ops ops = fake_line_ops(&f);
  uint8_t b[8] = {};
  ops.send_to(ops.ctx, {1, 2}, b, 1);
  sent_at.clear();
  fake_line_flush(&f);
  EXPECT_TRUE(sent_at.empty());  // not yet
  now = 100.06;
  fake_line_flush(&f);
  EXPECT_EQ(sent_at.size(), 1u);
  fake_line_init(&f, &INNER, [] { return now; }, 0, 100, 1);
  run(&f, 100, &received, &sent);
  EXPECT_EQ(received + sent, 0);
}
