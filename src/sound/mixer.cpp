#include "sound/mixer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t LIMITER_CHUNK = 4096;

struct mixer_state {
  int32_t rate = 22050;
  bool stereo = true;
  bool tables_built = false;
  mix_output *lists[2][MIX_LEVELS];  // left, right; by level; new entries at the front
  int8_t table[MIX_LEVELS][256];     // row 0 stays 0
  float level_gain = 1;              // the limiter's slow gain, both sides
  float limiter_gain = 1;            // its fast (peak) gain
  float limiter_gains[LIMITER_CHUNK];  // one chunk's gains, frame by frame
};

// The limiter's gain comes back towards 1, doubling in this time: quick
// enough not to leave a hole after one loud moment, slow against an engine's
// firing so the gain does not ripple with it. It falls over the attack time
// before a frame too loud to fit.
const float LIMITER_DOUBLING_SECONDS = 0.025f;
const float LIMITER_ATTACK_SECONDS = 0.002f;
// The level gain: its time to close most of the way down, and to double back up.
const float LEVEL_ATTACK_SECONDS = 0.03f;
const float LEVEL_DOUBLING_SECONDS = 0.5f;


mixer_state mx;

void build_tables() {
  for (int level = 1; level < MIX_LEVELS; level++)
    for (int s = 0; s < 256; s++) {
      int d = s - 128, v;
      if (d == 0)
        v = 0;
      else if (d == -128)
        v = -(127 * level / 32);
      else
        v = (d > 0 ? 1 : -1) * ((abs(d) - 1) * level / 32);
      mx.table[level][s] = (int8_t)v;
    }
  mx.tables_built = true;
}

void list_insert(int side, mix_output *o) {
  mix_output *&head = mx.lists[side][o->level];
  o->previous = nullptr;
  o->next = head;
  if (head) head->previous = o;
  head = o;
}

void list_remove(int side, mix_output *o) {
  if (o->previous)
    o->previous->next = o->next;
  else if (mx.lists[side][o->level] == o)
    mx.lists[side][o->level] = o->next;
  if (o->next) o->next->previous = o->previous;
  o->previous = o->next = nullptr;
}

void lists_insert(mix_voice *v) {
  list_insert(0, &v->left);
  if (v->flags & MIX_STEREO) list_insert(1, &v->right);
}

void lists_remove(mix_voice *v) {
  list_remove(0, &v->left);
  if (v->flags & MIX_STEREO) list_remove(1, &v->right);
}

void compute_levels(mix_voice *v) {
  bool playing = v->flags & MIX_PLAYING;
  if (playing) lists_remove(v);
  int64_t volume = v->volume, pan = v->pan;
  v->left.level = (int32_t)(((32767 - pan) * volume) >> 26);
  v->right.level = (int32_t)((volume * (pan + 32768)) >> 26);
  if (playing) lists_insert(v);
}

mix_voice *new_voice(mix_buffer *b) {
  mix_voice *v = (mix_voice *)calloc(1, sizeof(mix_voice));
  if (!v) return nullptr;
  v->buffer = b;
  v->left.voice = v->right.voice = v;
  return v;
}

uint64_t step_of(const mix_voice *v) {
  if (v->output_rate <= 0) return 0;
  return ((uint64_t)(uint32_t)v->frequency << 32) / (uint64_t)v->output_rate;
}

// Mixes (level a) or advances (a = 0) one output for the block.
void mix_one(mix_output *o, int32_t a, int32_t *acc, int32_t n) {
  mix_voice *v = o->voice;
  const uint8_t *buf = v->buffer->bytes;
  const int32_t length = v->buffer->length;
  const bool looping = v->flags & MIX_LOOPING;
  const uint64_t step = step_of(v);
  if (v->flags & MIX_FINISHED) a = 0;
  const int32_t b = o->previous_level;
  uint64_t p = ((uint64_t)(uint32_t)o->position << 32) | o->fraction;
  int32_t i = 0;

  // 1. The old level holds until the samples cross silence.
  if (b != 0 && (a != b || (v->flags & MIX_RESTART))) {
    const int8_t *row = mx.table[b];
    bool side = buf[p >> 32] >= 128;
    while (i < n && (int64_t)(p >> 32) < length && (buf[p >> 32] >= 128) == side) {
      acc[i++] += row[buf[p >> 32]];
      p += step;
    }
    if ((int64_t)(p >> 32) >= length) {
      p = 0;
      if (!looping) v->flags |= MIX_FINISHED;
    }
  }
  // 2.
  o->previous_level = a;
  if (v->flags & MIX_RESTART) p = 0;
  // 3.
  if ((v->flags & MIX_FINISHED) || i >= n) {
    o->position = (int32_t)(p >> 32);
    o->fraction = (uint32_t)p;
    return;
  }
  const uint64_t end = (uint64_t)(uint32_t)length << 32;
  if (a != 0) {
    // 4. Level a for the rest of the block.
    const int8_t *row = mx.table[a];
    for (; i < n; i++) {
      acc[i] += row[buf[p >> 32]];
      p += step;
      if (p >= end) {
        if (!looping) {
          v->flags |= MIX_FINISHED;
          p = end - ((uint64_t)1 << 32);  // stays on its last sample
          break;
        }
        p %= end;
      }
    }
  } else {
    // 5. Silent: whole samples only.
    uint64_t whole = (uint64_t)(n - i) * (uint64_t)(uint32_t)v->frequency / (uint64_t)(v->output_rate > 0 ? v->output_rate : 1);
    uint64_t pos = (p >> 32) + whole;
    if (pos >= (uint64_t)length) {
      if (looping)
        pos %= (uint64_t)length;
      else {
        v->flags |= MIX_FINISHED;
        pos = 0;
      }
    }
    p = pos << 32;
  }
  o->position = (int32_t)(p >> 32);
  o->fraction = (uint32_t)p;
}

}  // namespace

void mixer_configure(int32_t rate, bool stereo) {
  mx.rate = rate > 0 ? rate : 22050;
  mx.stereo = stereo;
  mx.limiter_gain = mx.level_gain = 1;
}

float mixer_limiter_gain() { return mx.limiter_gain * mx.level_gain; }

// The block is whole before it is converted, so the limiter looks ahead. Two
// gains multiply the sums on their way to bytes. The level gain follows the
// loudness of whole chunks: down within a few hundredths of a second when a
// chunk's loudest sum would not fit, back up over half a second, so a loud
// crowd of engines is turned down as a whole instead of being squashed. The
// peak gain then keeps every frame's louder side a step inside the byte
// (2 .. 254): it ramps down just before a frame still too loud and climbs
// back after it. A block that fits passes unchanged; no sum is ever cut off
// at the byte's ends. Long blocks go in chunks of the gain buffer.
static void convert_limited(const mix_request *r) {
  const int32_t LIMIT = 126;
  const float rate = (float)(r->rate > 0 ? r->rate : mx.rate);
  const float rise = std::exp(std::log(2.0f) / (LIMITER_DOUBLING_SECONDS * rate));
  const float ramp = LIMITER_ATTACK_SECONDS * rate;
  const float fall = ramp >= 1 ? 1 / ramp : 1;  // gain per frame before a loud one
  uint8_t *out = r->output;
  float *g = mx.limiter_gains;
  for (int32_t start = 0; start < r->samples; start += LIMITER_CHUNK) {
    const int32_t n = r->samples - start < LIMITER_CHUNK ? r->samples - start : LIMITER_CHUNK;
    const int32_t *left = r->left + start, *right = r->right + start;
    int32_t chunk_peak = 0;
    for (int32_t i = 0; i < n; i++) {
      int32_t peak = left[i] < 0 ? -left[i] : left[i];
      if (r->stereo) {
        int32_t x = right[i] < 0 ? -right[i] : right[i];
        if (x > peak) peak = x;
      }
      if (peak > chunk_peak) chunk_peak = peak;
      g[i] = (float)peak;
    }
    // The level gain for this chunk.
    const float seconds = (float)n / rate;
    const float fits = chunk_peak > LIMIT ? (float)LIMIT / (float)chunk_peak : 1.0f;
    float &level = mx.level_gain;
    if (fits < level)
      level += (fits - level) * (1 - std::exp(-seconds / LEVEL_ATTACK_SECONDS));
    else
      level = std::fmin(fits, level * std::exp2(seconds / LEVEL_DOUBLING_SECONDS));
    // The peak gain, frame by frame, over what the level gain leaves.
    for (int32_t i = 0; i < n; i++) {
      float x = g[i] * level;
      g[i] = x > LIMIT ? (float)LIMIT / x : 1.0f;
    }
    for (int32_t i = n - 2; i >= 0; i--)
      if (g[i + 1] + fall < g[i]) g[i] = g[i + 1] + fall;
    float previous = mx.limiter_gain;
    for (int32_t i = 0; i < n; i++) {
      if (g[i] > previous * rise) g[i] = previous * rise;
      previous = g[i];
    }
    mx.limiter_gain = previous;
    auto put = [&](int32_t x, float gain) {
      int32_t y = gain >= 1 ? x : (int32_t)std::lround((float)x * gain);
      y += 128;
      *out++ = (uint8_t)(y < 0 ? 0 : y > 255 ? 255 : y);  // never reached: the gains keep sums inside
    };
    for (int32_t i = 0; i < n; i++) {
      put(left[i], g[i] * level);
      if (r->stereo) put(right[i], g[i] * level);
    }
  }
}

int32_t mix_level_value(int32_t level, uint8_t sample) {
  if (!mx.tables_built) build_tables();
  if (level < 0 || level >= MIX_LEVELS) return 0;
  return mx.table[level][sample];
}

static mix_voice *voice_create(int32_t length, const uint8_t *data, int32_t source_rate) {
  if (length <= 0 || !data || source_rate < 0) return nullptr;
  if (!mx.tables_built) build_tables();
  int64_t stored = source_rate == 0 ? length : (int64_t)length * mx.rate / source_rate;
  if (stored <= 0 || stored > INT32_MAX) return nullptr;
  mix_buffer *b = (mix_buffer *)malloc(sizeof(mix_buffer));
  uint8_t *bytes = (uint8_t *)malloc((size_t)stored);
  mix_voice *v = b && bytes ? new_voice(b) : nullptr;
  if (!v) {
    free(b);
    free(bytes);
    return nullptr;
  }
  b->references = 1;
  b->length = (int32_t)stored;
  b->bytes = bytes;
  if (source_rate == 0)
    memcpy(bytes, data, (size_t)length);
  else
    // Resampled once, here, by nearest sample.
    for (int64_t k = 0; k < stored; k++) bytes[k] = data[k * length / stored];
  v->flags = mx.stereo ? MIX_STEREO : 0;
  v->frequency = v->output_rate = mx.rate;
  v->volume = 32767;
  v->pan = mx.stereo ? 0 : -32768;
  compute_levels(v);
  return v;
}

static mix_voice *voice_duplicate(mix_voice *v) {
  if (!v) return nullptr;
  mix_voice *d = new_voice(v->buffer);
  if (!d) return nullptr;
  v->buffer->references++;
  d->flags = v->flags & (MIX_LOOPING | MIX_STEREO);
  d->frequency = v->frequency;
  d->output_rate = v->output_rate;
  d->volume = v->volume;
  d->pan = v->pan;
  compute_levels(d);
  return d;
}

static void voice_destroy(mix_voice *v) {
  if (!v) return;
  if (v->flags & MIX_PLAYING) lists_remove(v);
  if (--v->buffer->references <= 0) {
    free(v->buffer->bytes);
    free(v->buffer);
  }
  free(v);
}

static void voice_play(mix_voice *v) {
  if (!v) return;
  v->flags &= ~MIX_FINISHED;
  v->flags |= MIX_RESTART;
  if (!(v->flags & MIX_PLAYING)) {
    v->flags |= MIX_PLAYING;
    lists_insert(v);
  }
}

static void voice_stop(mix_voice *v) {
  if (v) v->flags |= MIX_FINISHED;
}

static void voice_set_frequency(mix_voice *v, int32_t hz) {
  if (v) v->frequency = hz < 0 ? 0 : hz;
}

static void voice_set_volume(mix_voice *v, int32_t volume) {
  if (!v) return;
  v->volume = volume < 0 ? 0 : volume > 32767 ? 32767 : volume;
  compute_levels(v);
}

static void voice_set_pan(mix_voice *v, int32_t pan) {
  if (!v) return;
  v->pan = !(v->flags & MIX_STEREO) ? -32768 : pan < -32768 ? -32768 : pan > 32767 ? 32767 : pan;
  compute_levels(v);
}

static void voice_set_loop(mix_voice *v, bool on) {
  if (!v) return;
  if (on)
    v->flags |= MIX_LOOPING;
  else
    v->flags &= ~MIX_LOOPING;
}

static int32_t voice_position(mix_voice *v) {
  if (!v || !(v->flags & MIX_PLAYING) || (v->flags & MIX_RESTART)) return 0;
  return v->left.position;
}

static void voice_write(mix_voice *v, int32_t n, const uint8_t *data, int32_t b) {
  if (!v || !data || n <= 0) return;
  const int32_t length = v->buffer->length;
  if (n > length) {
    data += n - length;
    b = (int32_t)(((int64_t)b + n - length) % length);
    n = length;
  }
  b %= length;
  if (b < 0) b += length;
  int32_t first = length - b < n ? length - b : n;
  memcpy(v->buffer->bytes + b, data, (size_t)first);
  if (n > first) memcpy(v->buffer->bytes, data + first, (size_t)(n - first));
}

static void (*mix_feed)(int32_t max_outputs);

void mixer_set_feed(void (*feed)(int32_t max_outputs)) { mix_feed = feed; }

void mix(const mix_request *r) {
  if (mix_feed) mix_feed(r->max_outputs);
  const int32_t n = r->samples;
  memset(r->left, 0, sizeof(int32_t) * (size_t)n);
  if (r->stereo) memset(r->right, 0, sizeof(int32_t) * (size_t)n);

  // The budget from level 31 down, one left entry then one right.
  int32_t budget = r->max_outputs;
  for (int level = MIX_LEVELS - 1; level >= 0; level--) {
    mix_output *l = mx.lists[0][level], *rt = mx.lists[1][level];
    while (l || rt) {
      if (l) {
        mix_output *next = l->next;
        bool mixed = budget > 0 && level >= 1;
        if (mixed) budget--;
        mix_one(l, mixed ? level : 0, r->left, n);
        l = next;
      }
      if (rt) {
        mix_output *next = rt->next;
        bool mixed = budget > 0 && level >= 1;
        if (mixed) budget--;
        mix_one(rt, mixed ? level : 0, r->stereo ? r->right : r->left, n);
        rt = next;
      }
    }
  }

  // Both sides stay in step; finished voices leave the lists.
  for (int level = 0; level < MIX_LEVELS; level++) {
    mix_output *o = mx.lists[0][level];
    while (o) {
      mix_output *next = o->next;
      mix_voice *v = o->voice;
      v->flags &= ~MIX_RESTART;
      v->right.position = v->left.position;
      v->right.fraction = v->left.fraction;
      if (v->flags & MIX_FINISHED) {
        lists_remove(v);
        v->flags &= ~(MIX_PLAYING | MIX_FINISHED);
      }
      o = next;
    }
  }

  convert_limited(r);
}

static void configure_op(int32_t rate, bool stereo) { mixer_configure(rate, stereo); }

const voice_ops sound_voices = {
    voice_create,     voice_duplicate, voice_destroy,  voice_play,     voice_stop, voice_set_frequency,
    voice_set_volume, voice_set_pan,   voice_set_loop, voice_position, voice_write,
};

const audio_mixer sound_mixer = {configure_op, &sound_voices, mix};
