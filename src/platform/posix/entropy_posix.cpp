// getrandom(2) first; /dev/urandom when the kernel lacks the call.
#include "platform/entropy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

// Reads until `size` bytes have arrived, retrying when a signal interrupts; end of file or an
// error stops early and gives false.
bool from_device(unsigned char *p, size_t size) {
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += (size_t)n;
  }
  close(fd);
  return got == size;
}

}  // namespace

// getrandom may fill less than asked, so the loop continues from `got`. On the first error other
// than EINTR, only the bytes still missing come from /dev/urandom, and its result decides the
// outcome.
bool entropy_fill(void *out, size_t size) {
  unsigned char *p = (unsigned char *)out;
  size_t got = 0;
  while (got < size) {
    ssize_t n = getrandom(p + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return from_device(p + got, size - got);
    got += (size_t)n;
  }
  return true;
}
