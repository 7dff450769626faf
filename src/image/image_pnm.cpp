// PPM ("P6" binary, "P3" ASCII) and PGM ("P5" binary, "P2" ASCII) pictures.
#include <cstdlib>
#include <cstring>

#include "data/data.h"
#include "data/safe_write.h"
#include "platform/log.h"
#include "image/image.h"
#include "image/image_header.h"

// Largest maximum value a header may give. Above 255, binary files carry each sample as two bytes.
enum { PNM_MAX_VALUE = 65535 };

// Maps a sample from 0..max_value onto 0..255 with integer division, and anything at or above
// max_value gives 255. Example: max_value 1023 and v 512 give 512*255/1023 = 127.
static unsigned char scale_sample(int v, int max_value) {
  if (v >= max_value) return 255;
  return (unsigned char)(v * 255 / max_value);
}

// Width, height and maximum value, each checked; false for anything outside
// the limits so that nothing is allocated from a bad header.
static bool read_pnm_header(data_stream *s, int *width, int *height, int *max_value) {
  *width = read_image_number(s);
  *height = read_image_number(s);
  *max_value = read_image_number(s);
  // Holding max_value to 1..65535 keeps scale_sample from dividing by zero. It also keeps v*255
  // within int range for two-byte samples.
  return image_size_ok(*width, *height) && *max_value >= 1 && *max_value <= PNM_MAX_VALUE;
}

// Reads width x height x `per_pixel` samples into `out`, scaled to 0..255.
// Truncated data or a sample that is not a number fails the read.
static bool read_pnm_samples(data_stream *s, bool binary, int width, int height, int per_pixel,
                             int max_value, unsigned char *out) {
  // Each row is read and scaled as one unit of width*per_pixel samples, and `out` is filled row
  // after row.
  const size_t row_samples = (size_t)width * (size_t)per_pixel;
  // In ASCII files every sample is a separate number. A negative return from read_image_number is
  // taken as a missing or bad number.
  if (!binary) {
    for (size_t i = 0; i < row_samples * (size_t)height; i++) {
      int v = read_image_number(s);
      if (v < 0) return false;
      out[i] = scale_sample(v, max_value);
    }
    return true;
  }
  // One byte per sample: each row is read straight into `out`, and rescaled in place only when
  // max_value is below 255. A short read at any row fails the whole picture.
  if (max_value <= 255) {
    for (int y = 0; y < height; y++) {
      unsigned char *row = out + (size_t)y * row_samples;
      if (data_read(s, row, (int)row_samples) != (int)row_samples) return false;
      if (max_value != 255)
        for (size_t i = 0; i < row_samples; i++) row[i] = scale_sample(row[i], max_value);
    }
    return true;
  }
  // Two bytes per sample, most significant first.
  unsigned char *wide = image_alloc(row_samples * 2, "a picture row");
  if (!wide) return false;
  bool ok = true;
  // The scratch row is freed on both the success and the failure path, so the loop ends through
  // `ok` rather than returning early.
  for (int y = 0; y < height && ok; y++) {
    if (data_read(s, wide, (int)(row_samples * 2)) != (int)(row_samples * 2)) {
      ok = false;
      break;
    }
    unsigned char *row = out + (size_t)y * row_samples;
    for (size_t i = 0; i < row_samples; i++)
      row[i] = scale_sample(wide[2 * i] << 8 | wide[2 * i + 1], max_value);
  }
  free(wide);
  return ok;
}

bool read_ppm(data_stream *s, const char *magic, unsigned char **pixels, int *width, int *height) {
  *pixels = nullptr;
  if (!s || !magic) return false;
  bool binary = strcmp(magic, "P6") == 0;
  if (!binary && strcmp(magic, "P3") != 0) return false;
  int w, h, max_value;
  if (!read_pnm_header(s, &w, &h, &max_value)) return false;
  // The buffer is sized for the whole mip chain. The samples fill level 0 at its start, and
  // build_mip_chain then fills the smaller levels behind it.
  unsigned char *chain = image_alloc(mip_chain_bytes(w, h, 3), "a PPM picture");
  if (!chain) return false;
  // On failure the buffer is freed and *pixels stays null.
  if (!read_pnm_samples(s, binary, w, h, 3, max_value, chain)) {
    free(chain);
    return false;
  }
  build_mip_chain(chain, w, h, 3, false);
  *pixels = chain;
  *width = w;
  *height = h;
  return true;
}

bool read_pgm(data_stream *s, unsigned char **grey, int *width, int *height) {
  *grey = nullptr;
  if (!s) return false;
  char magic[IMAGE_MAGIC_SIZE];
  // Unlike read_ppm, which is handed a magic word already read, this reads the magic word itself.
  if (!read_image_magic(s, magic)) return false;
  bool binary = strcmp(magic, "P5") == 0;
  if (!binary && strcmp(magic, "P2") != 0) return false;
  int w, h, max_value;
  if (!read_pnm_header(s, &w, &h, &max_value)) return false;
  // A grey picture keeps only its one level, so w*h bytes suffice.
  unsigned char *out = image_alloc((uint64_t)w * (uint64_t)h, "a PGM picture");
  if (!out) return false;
  if (!read_pnm_samples(s, binary, w, h, 1, max_value, out)) {
    free(out);
    return false;
  }
  *grey = out;
  *width = w;
  *height = h;
  return true;
}

static bool write_pnm(const char *name, const char *magic, const unsigned char *pixels, int width,
                      int height, int per_pixel) {
  if (!name || !pixels || !image_size_ok(width, height)) return false;
  data_stream *s = data_save_begin(name);
  if (!s) return false;
  // The header always gives 255 as the maximum, so every sample is written as one byte, row by
  // row.
  bool ok = data_printf(s, "%s\n%d %d\n255\n", magic, width, height) > 0;
  const int row_bytes = width * per_pixel;
  for (int y = 0; y < height && ok; y++)
    ok = data_write(s, pixels + (size_t)y * (size_t)row_bytes, row_bytes) == row_bytes;
  // Every row write counts towards `ok`. The result is true only when data_save_finish returns 0.
  return data_save_finish(s, ok) == 0;
}

bool write_ppm(const char *name, const unsigned char *rgb, int width, int height) {
  return write_pnm(name, "P6", rgb, width, height, 3);
}

bool write_pgm(const char *name, const unsigned char *grey, int width, int height) {
  return write_pnm(name, "P5", grey, width, height, 1);
}
