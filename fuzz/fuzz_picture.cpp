// Pictures: PPM, PGM, J6/J7 and PNG through every reader.
#include <cstdlib>

#include "data/data.h"
#include "fuzz_support.h"
#include "image/image.h"

// The same bytes go through every reader; each stream reader gets a fresh stream, and the PNG and
// RGBA readers take the path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_put("picture", data, size);
  unsigned char *px = nullptr;
  uint16_t *samples = nullptr;
  int w, h, c;
  if (data_stream *s = data_open(path.c_str(), "rb")) {
    // A buffer is freed only when its reader returns true; w, h and c are outputs only.
    if (read_rgb_image(s, &px, &w, &h)) free(px);
    data_close(s);
  }
  if (data_stream *s = data_open(path.c_str(), "rb")) {
    if (read_pgm(s, &px, &w, &h)) free(px);
    data_close(s);
  }
  if (read_png_color(path.c_str(), &px, &w, &h, &c)) free(px);
  if (read_png_gray16(path.c_str(), &samples, &w, &h)) free(samples);
  if (read_rgba_image(path.c_str(), &px, &w, &h)) free(px);
  return 0;
}
