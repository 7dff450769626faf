// A poor line between the server and its clients, for tests and load runs:
// wraps a server transport and loses each datagram with a probability and
// delays the rest by a fixed lag, in both directions, from a seeded
// generator. Fixed rings: when one is full the datagram is lost. The record
// is large (about 8 MB); keep it static or on the heap. Single-threaded.
#pragma once
#include <cstdint>
#include <random>

#include "tools/server/server_core.h"

enum { FAKE_LINE_RING = 4096, FAKE_LINE_BYTES = WIRE_RECEIVE_MAX + 1 };

struct fake_datagram {
  double due;
  server_endpoint endpoint;
  int32_t length, full_length;
  uint8_t bytes[FAKE_LINE_BYTES];
};

struct fake_ring {
  fake_datagram entries[FAKE_LINE_RING];
  int32_t head, count;
};

struct fake_line {
  server_transport_ops inner;
  double (*clock)();
  double lag;      // seconds
  int32_t loss;    // percent, 0-100
  std::mt19937 rng;
  fake_ring incoming, outgoing;
  int64_t lost;
};

// Sets the line up over `inner`; the clock gives the lag's time.
void fake_line_init(fake_line *f, const server_transport_ops *inner, double (*clock)(), double lag, int32_t loss,
                    uint32_t seed);
// The transport the server uses (its context is f).
server_transport_ops fake_line_ops(fake_line *f);
// Sends what has waited long enough (the receive does this too).
void fake_line_flush(fake_line *f);
