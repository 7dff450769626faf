/*
 * Wraps calloc, realloc and malloc so that each failure goes to out_of_memory, which writes to the
 * message sink and exits with code 1.
 */
#include "base/alloc.h"

#include <cstdlib>
#include <cstring>

#include "base/message_log.h"

[[noreturn]] static void out_of_memory() {
  message_sink_write("Out of virtual memory\n");
  exit(1);
}

void *sim_calloc(size_t count, size_t size) {
  // Zero sizes are raised to 1, so an empty request still gets a non-null block.
  void *p = calloc(count ? count : 1, size ? size : 1);
  if (!p) out_of_memory();
  return p;
}

void grow_array(void **items, int32_t *capacity, int32_t count, size_t element_size) {
  if (count < *capacity) return;
  // Doubling a capacity above INT32_MAX / 2 would overflow int32_t, so it counts as out of memory.
  if (*capacity > INT32_MAX / 2) out_of_memory();
  int32_t grown = *capacity > 0 ? *capacity * 2 : 16;
  void *p = realloc(*items, (size_t)grown * element_size);
  if (!p) out_of_memory();
  *items = p;
  *capacity = grown;
}

char *copy_text(const char *text) {
  if (!text) return nullptr;
  size_t n = strlen(text) + 1;
  char *copy = (char *)malloc(n);
  if (!copy) out_of_memory();
  memcpy(copy, text, n);
  return copy;
}
