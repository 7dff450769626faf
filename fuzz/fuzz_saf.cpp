// ".saf" archives: the index built over a fuzzed archive, every member read.
#include <cstring>

#include "data/data.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_put("a.saf", data, size);
  data_reset();
  const char *const *names = data_list();
  for (int i = 0; names && names[i] && i < 64; i++) {
    char name[1100] = "@";
    strncat(name, names[i], sizeof name - 2);
    data_stream *s = data_open(name, "rb");
    if (!s) continue;
    char buf[4096];
    for (int k = 0; k < 64 && data_read(s, buf, sizeof buf) > 0; k++) {
    }
    data_seek(s, 3);
    data_getc(s);
    data_close(s);
  }
  return 0;
}
