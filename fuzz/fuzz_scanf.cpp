// data_scanf under the format strings the game's readers use.
#include "data/data.h"
#include "fuzz_support.h"

namespace {

// Each kind names the pointers that scan passes: F4_S3 means four float pointers and then three
// word buffers, D9 means nine int pointers, and so on.
enum args { F4_S3, F5_S1, D9, F5, D1, D1_F3, S1, F6, F5_D4 };

struct format_case {
  const char *format;
  args kind;
};

// Each format is paired with the kind whose pointers match its conversions, in order; a pairing
// that didn't match would have data_scanf write through the wrong type.
const format_case FORMATS[] = {
    {" [ %f %f %f ] %f %1023s %1023s %1023s ", F4_S3},  // statues
    {" [ %f %f %f ] %f %f %1023s ", F5_S1},             // billboards
    {" %d %d %d %d %d %d %d %d %d ", D9},                // lines entry
    {" [ %f %f %f ] %f %f ", F5},                        // lines point
    {"ct03 %d ", D1},                                    // lines header
    {"%d %f %f %f ", D1_F3},                             // terrain header
    {"%80s", S1},                                        // timing gates word
    {" %1[[]", S1},                                      // timing gates bracket
    {" [ %f %f %f ] [ %f %f %f ] ", F6},                 // timing gates vectors
    {"%d", D1},                                          // counts
    {" [ %f %f %f ] %f %f %d %d %d %d", F5_D4},          // flaggers
    {" %1023s ", S1},                                    // picture names
};

int scan(data_stream *s, const format_case &c) {
  float f[6];
  int d[9];
  // Static, so the three 1024-byte buffers (room for %1023s plus its terminator) are kept out of
  // the stack frame.
  static char w[3][1024];
  switch (c.kind) {
    case F4_S3: return data_scanf(s, c.format, &f[0], &f[1], &f[2], &f[3], w[0], w[1], w[2]);
    case F5_S1: return data_scanf(s, c.format, &f[0], &f[1], &f[2], &f[3], &f[4], w[0]);
    case D9: return data_scanf(s, c.format, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8]);
    case F5: return data_scanf(s, c.format, &f[0], &f[1], &f[2], &f[3], &f[4]);
    case D1: return data_scanf(s, c.format, &d[0]);
    case D1_F3: return data_scanf(s, c.format, &d[0], &f[0], &f[1], &f[2]);
    case S1: return data_scanf(s, c.format, w[0]);
    case F6: return data_scanf(s, c.format, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    case F5_D4: return data_scanf(s, c.format, &f[0], &f[1], &f[2], &f[3], &f[4], &d[0], &d[1], &d[2], &d[3]);
  }
  // Reached only for a kind that the switch does not list.
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the format and the rest becomes the file. For example, 13 selects entry
  // 13 % 12 = 1, the billboard format.
  const format_case &c = FORMATS[data[0] % (sizeof FORMATS / sizeof FORMATS[0])];
  std::string path = fuzz_put("scan", data + 1, size - 1);
  data_stream *s = data_open(path.c_str(), "rb");
  if (!s) return 0;
  // At most 64 reads. When a read converts nothing, one character is skipped so that the next try
  // moves on, and the loop stops once data_getc returns a negative value.
  for (int k = 0; k < 64; k++)
    if (scan(s, c) <= 0 && data_getc(s) < 0) break;
  data_close(s);
  return 0;
}
