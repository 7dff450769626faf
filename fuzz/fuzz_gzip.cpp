// ".gz" members: the header parse and inflate behind the ".gz" fallback.
#include "data/data.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_put("m.gz", data, size);
  path.resize(path.size() - 3);
  data_stream *s = data_open(path.c_str(), "rb");
  if (!s) return 0;
  char buf[4096];
  for (int k = 0; k < 256 && data_read(s, buf, sizeof buf) > 0; k++) {
  }
  data_seek(s, 1);
  char line[64];
  data_gets(s, line, sizeof line);
  data_close(s);
  return 0;
}
