// Riding lines "lines_*": read, then thinned as race set-up does.
#include "data/data.h"
#include "fuzz_support.h"
#include "robot/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_put("lines_novice", data, size);
  lines_prepare_counts(1, 2);
  if (data_stream *s = data_open(path.c_str(), "rb")) {
    lines_read(s);
    data_close(s);
    lines_thin();
  }
  lines_clear();
  return 0;
}
