// Reading an animated picture (".seq", magic "ANIM1"): the step sequence and
// every frame's mip chain, checked before any animation may step with them.
// No GL. Main thread only.
#pragma once
#include <cstdint>

#include "render/texture.h"

struct data_stream;

struct seq_file {
  int32_t sequence_length, frame_count, ticks_per_step, loop;
  int32_t *sequence;      // sequence_length entries, each 0 .. frame_count - 1
  texture_frame *frames;  // frame_count frames of one size and channel count
};

// Bytes all frames of one file may hold together.
constexpr uint64_t SEQ_FRAME_BYTES_CAP = 256ull << 20;

// The stream is positioned after the magic; `name` is used in messages. On
// failure everything read is freed, the reason posted, and false returned.
bool read_seq(data_stream *s, const char *name, seq_file *out);
void seq_file_free(seq_file *seq);
