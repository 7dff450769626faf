// The C library's heap: what it holds in use and free, and handing free pages
// back to the system. Any thread.
#pragma once
#include <cstdint>

// Bytes the heap's arenas hold in use (large blocks mapped on their own
// included) and free inside them; false (both 0) where the system doesn't say
// (no mallinfo2, or another allocator in its place).
bool heap_figures(int64_t *in_use, int64_t *free_bytes);
