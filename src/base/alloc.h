// Allocation for the program's records and growable arrays. There is one
// out-of-memory policy everywhere: the failure is logged and the process exits
// with code 1, so callers never see a null result.
#pragma once
#include <cstddef>
#include <cstdint>

// Zeroed allocation of count elements of size bytes (at least one byte).
void *sim_calloc(size_t count, size_t size);
// Makes room for one more element: when count == *capacity, *items grows to
// twice its capacity (16 at first). New slots are uninitialised.
void grow_array(void **items, int32_t *capacity, int32_t count, size_t element_size);
// A malloc'd copy of text (nullptr for nullptr); free() it.
char *copy_text(const char *text);

// Typed form of grow_array.
template <typename T>
inline void grow_array(T **items, int32_t *capacity, int32_t count) {
  void *p = *items;
  grow_array(&p, capacity, count, sizeof(T));
  *items = (T *)p;
}
