// ".seq" animated pictures: the header after "ANIM1", the step sequence and
// every frame (J7 inline, or a PNG named by the file).
#include "data/data.h"
#include "fuzz_support.h"
#include "render/texture_seq.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_put("a.seq", data, size);
  data_stream *s = data_open(path.c_str(), "rb");
  if (!s) return 0;
  char magic[16];
  if (data_scanf(s, "%15s", magic) == 1) {
    seq_file seq;
    if (read_seq(s, path.c_str(), &seq)) seq_file_free(&seq);
  }
  data_close(s);
  return 0;
}
