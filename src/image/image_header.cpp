/*
 * Parses picture headers shared by the PPM, PGM and J readers and gates every buffer they
 * allocate. read_image_magic and read_image_number take the stream one byte at a time through
 * data_getc, so they must be called in the order of the file's header fields. image_size_ok and
 * image_alloc apply the side and byte limits before any reader allocates.
 */
#include "image/image_header.h"

#include <cstdlib>

#include "data/data.h"
#include "platform/log.h"
#include "image/image.h"

static bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool read_image_magic(data_stream *s, char magic[IMAGE_MAGIC_SIZE]) {
  int c = data_getc(s);
  while (c >= 0 && is_space(c)) c = data_getc(s);
  int n = 0;
  while (c >= 0 && !is_space(c)) {
    magic[n++] = (char)c;
    // Stops at 15 characters, leaving room for the terminator; the byte after is left unread.
    if (n == IMAGE_MAGIC_SIZE - 1) break;
    c = data_getc(s);
  }
  magic[n] = 0;
  // An empty stream, or one holding only whitespace, gives false.
  return n > 0;
}

int read_image_number(data_stream *s) {
  int c = data_getc(s);
  for (;;) {
    while (c >= 0 && is_space(c)) c = data_getc(s);
    // A "#" starts a comment running to the newline; the loop then skips whitespace again, so
    // several comment lines in a row are skipped.
    if (c != '#') break;
    while (c >= 0 && c != '\n') c = data_getc(s);
  }
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    c = data_getc(s);
  }
  // When no digit follows, the offending byte has already been consumed.
  if (c < '0' || c > '9') return -1;
  int64_t value = 0;
  while (c >= '0' && c <= '9') {
    // Once the value reaches INT32_MAX, further digits are read but not added; the int64_t holds
    // the last step's overshoot until the clamp below.
    if (value < INT32_MAX) value = value * 10 + (c - '0');
    c = data_getc(s);
  }
  // The byte after the digits has been consumed: that is the single
  // separator the binary formats expect before their pixel data.
  if (value > INT32_MAX) value = INT32_MAX;
  return negative ? (int)-value : (int)value;
}

bool image_size_ok(int width, int height) {
  return width >= 1 && height >= 1 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE;
}

unsigned char *image_alloc(uint64_t bytes, const char *what) {
  // The SIZE_MAX check matters where size_t is 32 bits.
  if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
  if (bytes > IMAGE_MAX_BYTES) {
    log_printf("Refusing %llu bytes for %s\n", (unsigned long long)bytes, what);
    return nullptr;
  }
  unsigned char *p = (unsigned char *)malloc((size_t)bytes);
  if (!p) log_printf("Can't allocate %llu bytes for %s\n", (unsigned long long)bytes, what);
  return p;
}
