// Unpredictable bytes from the operating system's random source (getrandom,
// or /dev/urandom where that call is missing), for values a stranger must
// not guess, such as the ids a server hands its clients. Never seeded, so
// never repeated from one run to the next. Any thread.
#pragma once
#include <cstddef>

// Fills `size` bytes; false when the system's source can't be read (the
// bytes are then unusable).
bool entropy_fill(void *out, size_t size);
