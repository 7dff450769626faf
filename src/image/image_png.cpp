// PNG pictures through libpng, read and written through data streams.
// libpng reports errors by longjmp: each setjmp sits in a small function that
// touches only the job record of its caller, and the caller releases whatever
// the job holds on both paths, so an error leaks nothing.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "base/message_log.h"
#include "data/data.h"
#include "data/safe_write.h"
#include "platform/log.h"
#include "image/image.h"
#include "image/image_header.h"

namespace {

// Length of the PNG signature checked before libpng is set up.
enum { PNG_SIGNATURE_BYTES = 8 };
// PNG_NOT_PNG covers a missing file or a wrong signature, which lets read_rgba_image try the J
// formats; PNG_FAILED is a broken PNG.
enum png_outcome { PNG_NOT_PNG, PNG_FAILED, PNG_OK };

// One job holds everything a read or write touches and is libpng's error and I/O pointer, so after
// a longjmp the caller can free rows, pixels and the stream from it.
struct png_job {
  const char *name;
  data_stream *stream;
  png_structp png;
  png_infop info;
  png_bytep *rows;
  unsigned char *pixels;
  int width, height, channels, bit_depth;
  bool max_alpha, custom_mips;
};

// Checked at runtime because PNG stores 16-bit samples big-endian.
bool host_little_endian() {
  const uint16_t one = 1;
  unsigned char first;
  memcpy(&first, &one, 1);
  return first == 1;
}

// Logs the message, then longjmps to the setjmp in the running run_* function; it does not return.
void job_error(png_structp png, png_const_charp message) {
  png_job *job = (png_job *)png_get_error_ptr(png);
  log_printf("PNG error in '%.950s': %s\n", job && job->name ? job->name : "?", message);
  png_longjmp(png, 1);
}

// Warnings are logged only at debug level 1 and above.
void job_warning(png_structp png, png_const_charp message) {
  png_job *job = (png_job *)png_get_error_ptr(png);
  if (debug_level >= 1)
    log_printf("PNG warning in '%.950s': %s\n", job && job->name ? job->name : "?", message);
}

void job_read(png_structp png, png_bytep data, png_size_t length) {
  png_job *job = (png_job *)png_get_io_ptr(png);
  while (length > 0) {
    // Reads in parts of at most 2^30 bytes because data_read takes an int; a short read becomes a
    // libpng error and so a longjmp.
    int part = length > (1u << 30) ? 1 << 30 : (int)length;
    if (data_read(job->stream, data, part) != part) png_error(png, "unexpected end of file");
    data += part;
    length -= (png_size_t)part;
  }
}

void job_write(png_structp png, png_bytep data, png_size_t length) {
  png_job *job = (png_job *)png_get_io_ptr(png);
  while (length > 0) {
    int part = length > (1u << 30) ? 1 << 30 : (int)length;
    if (data_write(job->stream, data, part) != part) png_error(png, "write failed");
    data += part;
    length -= (png_size_t)part;
  }
}

// Flush callback for writes; it forwards to the data layer's stream.
void job_flush(png_structp png) { data_flush(((png_job *)png_get_io_ptr(png))->stream); }

// Opens the file, checks the signature and creates the read structures.
png_outcome job_open_read(png_job *job, const char *name) {
  // Zeroing makes job_close_read correct after any of the early returns below.
  memset(job, 0, sizeof *job);
  job->name = name;
  if (!name) return PNG_NOT_PNG;
  job->stream = data_open(name, "rb");
  if (!job->stream) return PNG_NOT_PNG;
  unsigned char signature[PNG_SIGNATURE_BYTES];
  // A short file or wrong signature is PNG_NOT_PNG; the stream stays open for job_close_read to
  // close.
  if (data_read(job->stream, signature, PNG_SIGNATURE_BYTES) != PNG_SIGNATURE_BYTES ||
      png_sig_cmp(signature, 0, PNG_SIGNATURE_BYTES) != 0)
    return PNG_NOT_PNG;
  job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, job_error, job_warning);
  if (job->png) job->info = png_create_info_struct(job->png);
  // Failure to create either libpng structure is PNG_FAILED, not PNG_NOT_PNG.
  return job->png && job->info ? PNG_OK : PNG_FAILED;
}

void job_close_read(png_job *job, bool keep_pixels) {
  // Destroying the read struct also frees the info struct; keep_pixels hands the pixel buffer to
  // the caller instead of freeing it.
  if (job->png) png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr);
  free(job->rows);
  job->rows = nullptr;
  if (!keep_pixels) {
    free(job->pixels);
    job->pixels = nullptr;
  }
  if (job->stream) data_close(job->stream);
  job->stream = nullptr;
}

// Header up to the size checks; shared by both readers.
bool job_start(png_job *job) {
  // The signature was already consumed by job_open_read, so libpng is told to skip it.
  png_set_read_fn(job->png, job, job_read);
  png_set_sig_bytes(job->png, PNG_SIGNATURE_BYTES);
  // Pictures wider or taller than the limit make png_read_info fail through job_error.
  png_set_user_limits(job->png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
  // A chunk that declares more than it holds is a benign error to libpng, a
  // mere warning by default, after which it allocates the declared length:
  // make it an error, and cap what any one ancillary chunk may allocate.
  png_set_benign_errors(job->png, 0);
  png_set_chunk_malloc_max(job->png, IMAGE_MAX_CHUNK_BYTES);
  png_set_chunk_cache_max(job->png, IMAGE_MAX_CHUNKS);
  png_read_info(job->png, job->info);
  job->width = (int)png_get_image_width(job->png, job->info);
  job->height = (int)png_get_image_height(job->png, job->info);
  // Also rejects zero sides, which the user limits do not cover.
  return image_size_ok(job->width, job->height);
}

// Reads all rows into job->pixels (allocated with `bytes`, rows `stride` apart)
// and the chunks after them.
bool job_read_rows(png_job *job, uint64_t bytes, size_t stride) {
  png_read_update_info(job->png, job->info);
  // Refuses when the chosen transforms produce a row size other than the one the caller computed
  // its buffer from.
  if (png_get_rowbytes(job->png, job->info) != stride) return false;
  // `bytes` may exceed height * stride: the colour reader reserves room for the whole mip chain
  // after level 0.
  job->pixels = image_alloc(bytes, "a PNG picture");
  job->rows = (png_bytep *)malloc(sizeof(png_bytep) * (size_t)job->height);
  if (!job->pixels || !job->rows) return false;
  for (int y = 0; y < job->height; y++) job->rows[y] = job->pixels + (size_t)y * stride;
  // An error here longjmps away; pixels and rows stay in the job for job_close_read.
  png_read_image(job->png, job->rows);
  png_read_end(job->png, job->info);
  return true;
}

bool run_read_color(png_job *job) {
  // After job_error's longjmp this returns false; the caller's job_close_read releases what the
  // job holds.
  if (setjmp(png_jmpbuf(job->png))) return false;
  if (!job_start(job)) return false;
  png_structp png = job->png;
  png_infop info = job->info;
  int color_type = png_get_color_type(png, info);
  int bit_depth = png_get_bit_depth(png, info);
  bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Example: a palette picture with a tRNS chunk becomes RGBA with 4 channels; without tRNS it is
  // RGB with 3.
  job->channels = (color_type & PNG_COLOR_MASK_ALPHA) || has_trns ? 4 : 3;
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (has_trns) png_set_tRNS_to_alpha(png);
  // 16-bit samples are reduced to 8 bits, so each channel is one byte.
  if (bit_depth == 16) png_set_strip_16(png);
  // Grey and grey-alpha are widened to RGB, so the row holds exactly `channels` bytes per pixel.
  if (!(color_type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  // Lets png_read_image deinterlace all passes into the rows.
  png_set_interlace_handling(png);
  size_t stride = (size_t)job->width * (size_t)job->channels;
  // Allocates the whole mip chain, so level 0 is read in place and build_mip_chain can fill the
  // levels after it.
  if (!job_read_rows(job, mip_chain_bytes(job->width, job->height, job->channels), stride))
    return false;
  png_textp text = nullptr;
  int count = 0;
  png_get_text(png, info, &text, &count);
  for (int i = 0; i < count; i++) {
    if (!text[i].text) continue;
    // The markers are matched as substrings anywhere in any text chunk, including those after the
    // image data.
    if (strstr(text[i].text, "[mip_max_alpha]")) job->max_alpha = true;
    if (strstr(text[i].text, "[mip_custom]")) job->custom_mips = true;
  }
  return true;
}

bool run_read_gray16(png_job *job) {
  // After a libpng error this returns false; the caller's job_close_read releases what the job
  // holds.
  if (setjmp(png_jmpbuf(job->png))) return false;
  if (!job_start(job)) return false;
  png_structp png = job->png;
  png_infop info = job->info;
  int color_type = png_get_color_type(png, info);
  int bit_depth = png_get_bit_depth(png, info);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // On a little-endian host the samples are swapped so they land in native order; a big-endian
  // host needs no swap.
  if (bit_depth == 16 && host_little_endian()) png_set_swap(png);
  png_set_strip_alpha(png);
  // Colour is converted to grey with libpng's default weights; a palette was already expanded to
  // RGB above.
  if (color_type & PNG_COLOR_MASK_COLOR)
    png_set_rgb_to_gray(png, PNG_ERROR_ACTION_NONE, PNG_RGB_TO_GRAY_DEFAULT, PNG_RGB_TO_GRAY_DEFAULT);
  png_set_interlace_handling(png);
  // Every depth below 16 reads as 8 bits after the expansions.
  job->bit_depth = bit_depth == 16 ? 16 : 8;
  size_t stride = (size_t)job->width * (size_t)(job->bit_depth / 8);
  // Allocates two bytes per pixel even for 8-bit rows. Example: width 3 gives a stride of 3 but 6
  // bytes per row of the picture, room for read_png_gray16 to widen in place.
  return job_read_rows(job, (uint64_t)job->width * (uint64_t)job->height * 2, stride);
}

// Walks the custom layout: level 0 in the top two thirds, level 1 below it on
// the left, the rest stacked downwards in the column to its right. Copies each
// level into `chain` when it is given; false when a level would leave the
// picture.
bool walk_custom_layout(int width, int height, int base_height, const unsigned char *picture,
                        int channels, unsigned char *chain) {
  // Level 0 spans the full width and base_height, starting at the top-left corner.
  int level_w = width, level_h = base_height, row = 0, col = 0;
  const size_t c = (size_t)channels;
  for (;;) {
    // Any level reaching past the picture's right or bottom edge fails the layout.
    if (col + level_w > width || row + level_h > height) return false;
    if (chain) {
      for (int y = 0; y < level_h; y++)
        memcpy(chain + (size_t)y * (size_t)level_w * c,
               picture + ((size_t)(row + y) * (size_t)width + (size_t)col) * c, (size_t)level_w * c);
      chain += (size_t)level_w * (size_t)level_h * c;
    }
    bool last = level_w * level_h == 1;
    // Moves down while rows remain below, else right to a new column. Example: 8x12, base 8: 8x8
    // at row 0; 4x4 at row 8, col 0; 2x2 at row 8, col 4; 1x1 at row 10, col 4.
    if (level_h + row < height)
      row += level_h;
    else
      col += level_w;
    // Returns only after the 1x1 level has been placed or copied.
    if (last) return true;
    mip_next_size(&level_w, &level_h);
  }
}

}  // namespace

// PNG_NOT_PNG tells a missing file or another format from a broken PNG.
static png_outcome png_color_read(const char *name, unsigned char **pixels, int *width,
                                  int *height, int *channels) {
  *pixels = nullptr;
  png_job job;
  png_outcome opened = job_open_read(&job, name);
  // run_read_color runs only when the file opened as a PNG with both libpng structures.
  bool ok = opened == PNG_OK && run_read_color(&job);
  // On success the pixels survive the close and are owned from here on.
  job_close_read(&job, ok);
  if (!ok) return opened == PNG_NOT_PNG ? PNG_NOT_PNG : PNG_FAILED;

  const int w = job.width, h = job.height, c = job.channels;
  if (job.custom_mips) {
    // The height must be a multiple of 3. Example: 12 gives base 8; 10 gives 0 and a warning.
    int base = h % 3 == 0 ? h / 3 * 2 : 0;
    // Both warnings fall through and build the mips from the whole picture as it stands.
    if (base < 1) {
      post_messagef("Warning: Invalid height for custom MIP map in '%.950s'", name);
    } else if (!walk_custom_layout(w, h, base, job.pixels, c, nullptr)) {
      post_messagef("Warning: Invalid layout for custom MIP map in '%.950s'", name);
    } else {
      // The chain is sized for level 0 of w x base, not for the whole picture.
      unsigned char *chain = image_alloc(mip_chain_bytes(w, base, c), "a PNG mip chain");
      if (!chain) {
        free(job.pixels);
        return PNG_FAILED;
      }
      walk_custom_layout(w, h, base, job.pixels, c, chain);
      free(job.pixels);
      *pixels = chain;
      *width = w;
      *height = base;
      *channels = c;
      return PNG_OK;
    }
  }
  // The buffer was allocated with mip-chain size, so the levels are built in place after level 0.
  build_mip_chain(job.pixels, w, h, c, job.max_alpha);
  *pixels = job.pixels;
  *width = w;
  *height = h;
  *channels = c;
  return PNG_OK;
}

bool read_png_color(const char *name, unsigned char **pixels, int *width, int *height,
                    int *channels) {
  return png_color_read(name, pixels, width, height, channels) == PNG_OK;
}

bool read_png_gray16(const char *name, uint16_t **samples, int *width, int *height) {
  *samples = nullptr;
  png_job job;
  png_outcome opened = job_open_read(&job, name);
  bool ok = opened == PNG_OK && run_read_gray16(&job);
  job_close_read(&job, ok);
  if (!ok) return false;
  const size_t n = (size_t)job.width * (size_t)job.height;
  uint16_t *out = (uint16_t *)(void *)job.pixels;  // malloc'd, so aligned
  // Example: 128 widens to 32896.
  if (job.bit_depth == 8) {
    // Widen in place from the end: sample i's two bytes lie at or after byte i.
    for (size_t i = n; i-- > 0;) out[i] = (uint16_t)(job.pixels[i] * 257);
  }
  *samples = out;
  *width = job.width;
  *height = job.height;
  return true;
}

bool read_rgba_image(const char *name, unsigned char **pixels, int *width, int *height) {
  *pixels = nullptr;
  int w, h, c;
  unsigned char *chain;
  png_outcome outcome = png_color_read(name, &chain, &w, &h, &c);
  // A broken PNG fails outright; only PNG_NOT_PNG falls back to the J formats.
  if (outcome == PNG_FAILED) return false;
  if (outcome == PNG_OK) {
    if (c == 3) {
      // Counts the pixels of every level, so the RGBA copy keeps the whole chain with alpha 255.
      uint64_t pixels3 = mip_chain_bytes(w, h, 3) / 3;
      unsigned char *rgba = image_alloc(pixels3 * 4, "an RGBA picture");
      if (!rgba) {
        free(chain);
        return false;
      }
      for (uint64_t i = 0; i < pixels3; i++) {
        memcpy(rgba + i * 4, chain + i * 3, 3);
        rgba[i * 4 + 3] = 255;
      }
      free(chain);
      chain = rgba;
    }
    *pixels = chain;
    *width = w;
    *height = h;
    return true;
  }
  // Not a PNG: the file is reopened from its start and read as J6 or J7 with four channels.
  if (!name) return false;
  data_stream *s = data_open(name, "rb");
  if (!s) return false;
  char magic[IMAGE_MAGIC_SIZE];
  // Magics other than J6 and J7 are rejected by read_j_image.
  bool ok = read_image_magic(s, magic) && read_j_image(s, magic, 4, pixels, width, height);
  data_close(s);
  return ok;
}

// --- writers -------------------------------------------------------------------

namespace {

enum png_layout { LAYOUT_RGB_BOTTOM_UP, LAYOUT_RGBA, LAYOUT_GRAY16 };

bool run_write(png_job *job, png_layout layout, const char *comment) {
  // After a libpng error this returns false, and write_png destroys the structures and aborts the
  // save.
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_structp png = job->png;
  png_infop info = job->info;
  png_set_write_fn(png, job, job_write, job_flush);
  int color_type = layout == LAYOUT_GRAY16 ? PNG_COLOR_TYPE_GRAY
                   : layout == LAYOUT_RGBA ? PNG_COLOR_TYPE_RGB_ALPHA
                                           : PNG_COLOR_TYPE_RGB;
  // Grey is written at 16 bits and colour at 8, never interlaced.
  png_set_IHDR(png, info, (png_uint_32)job->width, (png_uint_32)job->height,
               layout == LAYOUT_GRAY16 ? 16 : 8, color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A null or empty comment writes no text chunk.
  if (comment && *comment) {
    png_text text;
    memset(&text, 0, sizeof text);
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = (png_charp) "Comment";
    text.text = (png_charp)comment;
    text.text_length = strlen(comment);
    png_set_text(png, info, &text, 1);
  }
  png_write_info(png, info);
  // Set after png_write_info, so only the pixel data is swapped: native little-endian samples go
  // out big-endian.
  if (layout == LAYOUT_GRAY16 && host_little_endian()) png_set_swap(png);
  png_write_image(png, job->rows);
  png_write_end(png, info);
  return true;
}

bool write_png(const char *name, const void *pixels, int width, int height, png_layout layout,
               const char *comment) {
  if (!name || !pixels || !image_size_ok(width, height)) return false;
  // Bytes per source row: 3 for RGB, 4 for RGBA, 2 for 16-bit grey.
  const size_t stride = (size_t)width * (layout == LAYOUT_RGB_BOTTOM_UP ? 3 : layout == LAYOUT_RGBA ? 4 : 2);
  png_job job;
  memset(&job, 0, sizeof job);
  job.name = name;
  job.width = width;
  job.height = height;
  job.rows = (png_bytep *)malloc(sizeof(png_bytep) * (size_t)height);
  if (!job.rows) return false;
  // libpng copies each row before transforming it, so the caller's const
  // buffer is never written.
  unsigned char *base = (unsigned char *)const_cast<void *>(pixels);
  for (int y = 0; y < height; y++) {
    // Bottom-up sources are flipped: file row 0 points at the last source row.
    int source_row = layout == LAYOUT_RGB_BOTTOM_UP ? height - 1 - y : y;
    job.rows[y] = base + (size_t)source_row * stride;
  }
  bool ok = false;
  // Opens the temporary file of a safe save; a null stream fails with nothing written.
  job.stream = data_save_begin(name);
  if (job.stream) {
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, job_error, job_warning);
    if (job.png) job.info = png_create_info_struct(job.png);
    ok = job.png && job.info && run_write(&job, layout, comment);
    // The structures are destroyed before the save is finished, on success and on failure alike.
    if (job.png) png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr);
    // data_save_finish receives the write result and returns 0 only when the file was kept, so its
    // result decides the final outcome.
    ok = data_save_finish(job.stream, ok) == 0;
  }
  // The row pointers are freed on every path after they were allocated; they only point into the
  // caller's buffer.
  free(job.rows);
  return ok;
}

}  // namespace

bool write_png_rgb(const char *name, const unsigned char *rgb, int width, int height) {
  return write_png(name, rgb, width, height, LAYOUT_RGB_BOTTOM_UP, nullptr);
}

bool write_png_gray16(const char *name, const uint16_t *samples, int width, int height) {
  return write_png(name, samples, width, height, LAYOUT_GRAY16, nullptr);
}

bool write_png_rgba(const char *name, const unsigned char *rgba, int width, int height,
                    const char *comment) {
  return write_png(name, rgba, width, height, LAYOUT_RGBA, comment);
}
