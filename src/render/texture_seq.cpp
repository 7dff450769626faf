/*
 * Parses ".seq" animations: a header of step count, frame count, ticks per step and loop flag,
 * then one frame index per step, then each frame as an inline J7 picture or a "PNG" line naming a
 * file. read_seq builds a local seq_file and copies it out only on success. Every failure releases
 * through seq_file_free, so callers get a complete file or a zeroed one. Each frame must match the
 * first frame's size and channels, and the frames' combined chains are capped.
 */
#include "render/texture_seq.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/message_log.h"
#include "data/data.h"
#include "image/image.h"

// Zeroes the record afterwards, so a second call is harmless.
void seq_file_free(seq_file *seq) {
  for (int k = 0; k < seq->frame_count; k++)
    if (seq->frames) free(seq->frames[k].pixels);
  free(seq->frames);
  free(seq->sequence);
  *seq = {};
}

// The picture named on the rest of a "PNG" line.
static bool read_png_frame(data_stream *s, texture_frame *f) {
  char line[1024];
  if (!data_gets(s, line, sizeof line)) {
    post_message("EOF while reading .seq");
    return false;
  }
  size_t n = strlen(line);
  while (n > 0 && isspace((unsigned char)line[n - 1])) line[--n] = 0;
  const char *name = line;
  while (*name && isspace((unsigned char)*name)) name++;
  if (!read_png_color(name, &f->pixels, &f->width, &f->height, &f->channels)) {
    post_messagef("Can't read %.900s", name);
    return false;
  }
  return true;
}

// Reads `wanted` frames; seq->frame_count is always the number held.
static bool read_frames(data_stream *s, const char *name, seq_file *seq, int wanted) {
  uint64_t total = 0;
  for (int k = 0; k < wanted; k++) {
    texture_frame f = {};
    char token[16];
    if (data_scanf(s, " %15s", token) != 1) {
      post_message("EOF while reading .seq");
      return false;
    }
    if (strcmp(token, "J7") == 0) {
      f.channels = 4;
      if (!read_j_image(s, "J7", 4, &f.pixels, &f.width, &f.height)) {
        post_messagef("Error reading .seq frame %d", k);
        return false;
      }
    } else if (strcmp(token, "PNG") == 0) {
      if (!read_png_frame(s, &f)) return false;
    } else {
      post_messagef("Error reading .seq frame %d", k);
      return false;
    }
    // Counted before the checks, so the frame is freed with the others.
    seq->frames[k] = f;
    seq->frame_count = k + 1;
    const texture_frame &first = seq->frames[0];
    if (f.width != first.width || f.height != first.height) {
      post_message("Width/height mismatch reading .seq");
      return false;
    }
    if (f.channels != first.channels) {
      post_message("Depth mismatch reading .seq");
      return false;
    }
    total += mip_chain_bytes(f.width, f.height, f.channels);
    // The cap applies to the running total across frames, not to each frame alone.
    if (total > SEQ_FRAME_BYTES_CAP) {
      post_messagef("Animation frames too large in '%.900s'", name);
      return false;
    }
  }
  return true;
}

bool read_seq(data_stream *s, const char *name, seq_file *out) {
  *out = {};
  int32_t length = 0, frames = 0, ticks = 0, loop = 0;
  // A short or non-positive header fails silently; only an out-of-range header is reported.
  if (data_scanf(s, "%d %d %d %d", &length, &frames, &ticks, &loop) != 4 || length <= 0 || frames <= 0) return false;
  // ticks <= 0 is refused because update_texture_animations divides by it.
  if (length > TEXTURE_SEQ_MAX || frames > TEXTURE_SEQ_MAX || ticks <= 0) {
    post_messagef("Bad animation header in '%.900s'", name);
    return false;
  }
  seq_file seq = {};
  seq.sequence_length = length;
  seq.ticks_per_step = ticks;
  seq.loop = loop;
  // calloc leaves every frame's pixel pointer null, so freeing a partly read file is sound.
  seq.sequence = (int32_t *)calloc((size_t)length, sizeof(int32_t));
  seq.frames = (texture_frame *)calloc((size_t)frames, sizeof(texture_frame));
  if (!seq.sequence || !seq.frames) {
    seq_file_free(&seq);
    return false;
  }
  for (int k = 0; k < length; k++) {
    if (data_scanf(s, "%d", &seq.sequence[k]) != 1) {
      post_message("EOF while reading .seq");
      seq_file_free(&seq);
      return false;
    }
    // Checked here, so the later frames[sequence[k]] lookups stay in range.
    if (seq.sequence[k] < 0 || seq.sequence[k] >= frames) {
      post_messagef("Bad animation frame index in '%.900s'", name);
      seq_file_free(&seq);
      return false;
    }
  }
  if (!read_frames(s, name, &seq, frames)) {
    seq_file_free(&seq);
    return false;
  }
  *out = seq;
  return true;
}
