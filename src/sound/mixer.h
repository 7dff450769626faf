// The software mixer: any number of voices, each an 8-bit sample buffer (128
// is silence) played at its own rate, volume and pan, summed into 8-bit
// blocks, through a limiter so they never clip. 32 volume levels through lookup tables, nearest-sample stepping in
// 32.32 fixed point, and a budget of outputs mixed per block, loudest first.
// A level change waits for the next zero crossing so it does not click.
//
// The mixer has no lock of its own: a driver that mixes on another thread
// holds its mutex around every call. mix allocates nothing; creating and
// duplicating a voice allocate (nullptr when memory runs out).
#pragma once

#include <cstdint>

#include "platform/audio.h"

enum {
  MIX_LOOPING = 1,
  MIX_PLAYING = 2,   // its outputs are in the level lists
  MIX_STEREO = 4,    // it has a right output
  MIX_RESTART = 8,   // restart pending
  MIX_FINISHED = 16,
  MIX_LEVELS = 32,
};

struct mix_buffer {
  int32_t references;
  int32_t length;
  uint8_t *bytes;
};

struct mix_output {
  mix_voice *voice;
  mix_output *previous, *next;  // level list links
  int32_t position;             // byte index into the buffer
  uint32_t fraction;            // 2^32 = one sample
  int32_t level;                // 0..31
  int32_t previous_level;       // the level it was last mixed with
};

struct mix_voice {
  mix_buffer *buffer;
  uint32_t flags;
  int32_t frequency;    // buffer samples per second of output, >= 0
  int32_t output_rate;  // fixed at creation
  int32_t volume;       // 0..32767
  int32_t pan;          // -32768 full left .. 32767 full right; -32768 on a mono mixer
  mix_output left, right;
};

// Output rate and channels for voices created from now on (a driver's open).
void mixer_configure(int32_t rate, bool stereo);

// Mixes one block. The sums pass through a limiter on their way to bytes:
// unchanged while they fit; when they don't, a slow level gain turns the mix
// down and a look-ahead peak gain keeps every byte inside 2 .. 254, so no sum
// is ever cut off at 0 or 255. mixer_configure resets both gains.
void mix(const mix_request *r);
// The limiter's gains (level times peak) after the last block; 1 when
// nothing was too loud lately.
float mixer_limiter_gain();

// A function the mixer calls at the start of every block, before mixing, with
// the request's budget of outputs: it keeps streamed voices filled ahead of
// playback. It runs on the mixing thread (under the driver's lock there) and
// uses sound_voices directly. nullptr removes it.
void mixer_set_feed(void (*feed)(int32_t max_outputs));

// The level table value for a sample at a level 1..31 (0 at level 0).
int32_t mix_level_value(int32_t level, uint8_t sample);

// This mixer's voices, and the mixer as the platform's audio_mixer.
extern const voice_ops sound_voices;
extern const audio_mixer sound_mixer;
