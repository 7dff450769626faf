#include "base/rand15.h"

// A linear congruential step; the high bits are the well-mixed ones, so the
// value is taken from bits 16-30.
static rand15_state shared = {1};

void rand15_seed_state(rand15_state *r, uint32_t seed) { r->seed = seed; }

int rand15_next(rand15_state *r) {
  r->seed = r->seed * 1103515245u + 12345u;
  return (int)((r->seed >> 16) & RAND15_MAX);
}

void rand15_seed(uint32_t seed) { rand15_seed_state(&shared, seed); }
int rand15() { return rand15_next(&shared); }
