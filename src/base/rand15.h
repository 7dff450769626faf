// A small seedable generator of 15-bit values (0 ... 32767), the range the
// simulated packet loss, the engine noise and the editor's random choices are
// specified in. The C library's rand() runs to 2^31 - 1 here, so it is not
// used for them. One shared stream plus free functions over caller-owned
// state; no allocation. Main thread only for the shared stream.
#pragma once
#include <cstdint>

enum { RAND15_MAX = 32767 };

struct rand15_state {
  uint32_t seed;
};

// Sets the state; any seed is valid.
void rand15_seed_state(rand15_state *r, uint32_t seed);
// The next value, 0 ... RAND15_MAX.
int rand15_next(rand15_state *r);

// The shared stream (seed 1 until set).
void rand15_seed(uint32_t seed);
int rand15();
