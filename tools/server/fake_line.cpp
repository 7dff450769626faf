/*
 * Stands between the server and a real transport to simulate a bad network. Each datagram sent or
 * received may be dropped by a seeded random draw. Survivors wait in a fixed ring until the clock
 * passes their due time, which is arrival time plus lag. Receive first flushes due outgoing
 * datagrams, then drains the inner socket into the incoming ring, and returns at most one due
 * datagram.
 */
#include "tools/server/fake_line.h"

#include <cstring>

namespace {

// rng()%100 is 0..99, so with loss 30 values 0..29 lose the datagram. Loss 0 returns before
// drawing, so no random number is used.
bool lose(fake_line *f) {
  return f->loss > 0 && (int32_t)(f->rng() % 100) < f->loss;
}

// Reserves the slot after the last entry and counts it at once. Callers that don't use the slot
// must decrement count themselves.
fake_datagram *push(fake_ring *r) {
  if (r->count >= FAKE_LINE_RING) return nullptr;
  return &r->entries[(r->head + r->count++) % FAKE_LINE_RING];
}

// Only the head is examined, so datagrams leave in arrival order.
fake_datagram *oldest_due(fake_ring *r, double now) {
  if (r->count == 0) return nullptr;
  fake_datagram *d = &r->entries[r->head];
  return d->due <= now ? d : nullptr;
}

void pop(fake_ring *r) {
  r->head = (r->head + 1) % FAKE_LINE_RING;
  r->count--;
}

// Lost or dropped datagrams still report success to the server. With no lag they go straight to
// the inner transport.
bool send_to(void *ctx, server_endpoint to, const uint8_t *bytes, int length) {
  fake_line *f = (fake_line *)ctx;
  if (lose(f)) {
    f->lost++;
    return true;
  }
  if (f->lag <= 0) return f->inner.send_to(f->inner.ctx, to, bytes, length);
  fake_datagram *d = push(&f->outgoing);
  if (!d || length < 0 || length > FAKE_LINE_BYTES) {
    f->lost++;
    return true;
  }
  d->due = f->clock() + f->lag;
  d->endpoint = to;
  d->length = d->full_length = length;
  memcpy(d->bytes, bytes, (size_t)length);
  return true;
}

bool receive(void *ctx, uint8_t *bytes, int capacity, int *length, int *full_length, server_endpoint *from) {
  fake_line *f = (fake_line *)ctx;
  // Outgoing datagrams due by now are sent on every receive call as well as on an explicit flush.
  fake_line_flush(f);
  const double now = f->clock();
  // Everything waiting in the socket joins the ring (or is lost).
  for (;;) {
    fake_datagram *d = push(&f->incoming);
    fake_datagram spill;
    // When the ring is full, the read goes into a throwaway record so the socket is still drained.
    fake_datagram *into = d ? d : &spill;
    if (!f->inner.receive(f->inner.ctx, into->bytes, FAKE_LINE_BYTES, &into->length, &into->full_length,
                          &into->endpoint)) {
      // Gives back the slot reserved by push, since nothing was read.
      if (d) f->incoming.count--;
      break;
    }
    if (!d || lose(f)) {
      if (d) f->incoming.count--;
      f->lost++;
      continue;
    }
    d->due = now + f->lag;
  }
  fake_datagram *d = oldest_due(&f->incoming, now);
  if (!d) return false;
  *from = d->endpoint;
  *full_length = d->full_length;
  *length = d->length < capacity ? d->length : capacity;
  if (*length > 0) memcpy(bytes, d->bytes, (size_t)*length);
  pop(&f->incoming);
  return true;
}

}  // namespace

void fake_line_init(fake_line *f, const server_transport_ops *inner, double (*clock)(), double lag, int32_t loss,
                    uint32_t seed) {
  f->inner = *inner;
  f->clock = clock;
  f->lag = lag > 0 ? lag : 0;
  // Example: loss 150 becomes 100, so every datagram is lost; -5 becomes 0.
  f->loss = loss < 0 ? 0 : loss > 100 ? 100 : loss;
  f->rng.seed(seed);
  f->incoming.head = f->incoming.count = 0;
  f->outgoing.head = f->outgoing.count = 0;
  f->lost = 0;
}

server_transport_ops fake_line_ops(fake_line *f) { return {send_to, receive, f}; }

void fake_line_flush(fake_line *f) {
  const double now = f->clock();
  // The inner send's result is ignored; a datagram leaves the ring whether or not it went out.
  while (fake_datagram *d = oldest_due(&f->outgoing, now)) {
    f->inner.send_to(f->inner.ctx, d->endpoint, d->bytes, d->length);
    pop(&f->outgoing);
  }
}
