#include "platform/memory.h"

#include <malloc.h>

bool heap_figures(int64_t *in_use, int64_t *free_bytes) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  struct mallinfo2 m = mallinfo2();
  *in_use = (int64_t)(m.uordblks + m.hblkhd);
  *free_bytes = (int64_t)m.fordblks;
  // An allocator that replaces the C library's (a sanitizer's, say) leaves
  // these at zero: no figures then, rather than an empty heap.
  if (*in_use == 0) {
    *free_bytes = 0;
    return false;
  }
  return true;
#else
  *in_use = *free_bytes = 0;
  return false;
#endif
}
