/*
 * Synthesises each bike's exhaust note into a looping 8-bit mixer voice. A waveform pulse fires at
 * the engine's rate and is summed with 16 delayed, weighted taps read back from the voice's own
 * delay line. Built-in templates (waveform, timing, taps) are built on first use; prepare copies
 * one into the voice and overrides its taps from a pipeinfo file found from the texture name. The
 * main thread stores inputs and the listener under the mixer lock; the feed, run by the mixer
 * before each block, sets rate, volume and pan, thins voices by the output budget, and writes the
 * samples playback will need next.
 */
#include "sound/engine_voice.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/rand15.h"
#include "data/data.h"
#include "platform/audio.h"
#include "sound/mixer.h"
#include "platform/log.h"
#include "sim/bike.h"
#include "sim/drivetrain.h"

engine_voice engine_voices[ENGINE_VOICES];
sound_listener listener;

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr float DEFAULT_LENGTH = 5.0f, DEFAULT_SPREAD = 0.918207f, DEFAULT_GAIN = -0.85f;
// The phase is a 24-bit fraction of one firing; phase >> 14 keeps its top 10 bits, one of the 1024
// wave entries.
constexpr int32_t PHASE_ONE = 1 << 24;
// Masking works as a wrap only because ENGINE_DELAY_LENGTH is a power of two.
constexpr int32_t DELAY_MASK = ENGINE_DELAY_LENGTH - 1;

struct templates_state {
  bool built;
  float wave_4stroke[ENGINE_WAVE_LENGTH], wave_2stroke[ENGINE_WAVE_LENGTH];
  engine_template four, two;
};
templates_state tpl;

uint32_t base_seed = 1;  // the voices' streams start from it
sound_listener fed_listener;  // the listener the feed uses (under the lock)

void build_templates() {
  for (int i = 0; i < ENGINE_WAVE_LENGTH; i++) {
    // Dividing by 1023 makes x run from exactly 0 to exactly 1 across the table.
    double x = i / 1023.0;
    double w4 = (std::fabs(std::sin(3 * PI * x + 0.5246)) - 0.5) * 0.5;
    double w2 = 0;
    // Over the first quarter a burst is added whose envelope (1 - 4x) falls to 0 at x = 0.25.
    if (x < 0.25) {
      w4 += std::sin(16 * PI * x) * (1 - 4 * x);
      w2 = std::sin(8 * PI * x) * (1 - 4 * x);
    }
    tpl.wave_4stroke[i] = (float)w4;
    tpl.wave_2stroke[i] = (float)w2;
  }
  // A firings_per_revolution of 0.5 fires once every two revolutions; the two-stroke below fires
  // once per revolution.
  tpl.four = {tpl.wave_4stroke, 0.5f, -2.5f, 2.5f, 0.5f, 1.0f, {}, {}};
  set_pipe_taps(&tpl.four, 5.0f, 0.918207f, -0.85f, 0, 15);
  tpl.two = {tpl.wave_2stroke, 1.0f, -3.5f, 3.5f, 0.75f, 1.0f, {}, {}};
  set_pipe_taps(&tpl.two, 1.75f, 0.3f, -0.75f, 0, 15);
  tpl.built = true;
}

int32_t delay_samples(double length) {
  // Round trip 2L at the speed of sound, counted in samples. Example: L = 5 ft gives 10 / 1140.63
  // * 44100 = 386.6, truncated to 386.
  double d = std::trunc(2 * length / SPEED_OF_SOUND * ENGINE_RATE);
  // Past 32767 samples the read index would go negative.
  if (!(d >= 1)) return 1;
  if (d > 32767) return 32767;
  return (int32_t)d;
}

int32_t positive_mod(int32_t a, int32_t m) {
  // C++ % keeps the sign of a, so -3 % 8 is -3, which the next line turns into 5.
  int32_t r = a % m;
  return r < 0 ? r + m : r;
}

// The last "x" after the last "/" (anywhere without one), or nullptr.
char *last_after_slash(char *name, char x) {
  char *slash = strrchr(name, '/');
  char *hit = strrchr(slash ? slash : name, x);
  return hit;
}

bool replace_tail(char *name, int size, char x) {
  char *at = last_after_slash(name, x);
  if (!at) return false;
  // Keeps everything before x; the sizeof includes the terminating NUL, so the whole new tail plus
  // NUL must fit in size. Example: "bikes/yz-250.tga" becomes "bikes/yz-250.pipeinfo" for '.', and
  // then "bikes/yz.pipeinfo" for '-'.
  size_t keep = (size_t)(at - name);
  if (keep + sizeof ".pipeinfo" > (size_t)size) return false;
  memcpy(at, ".pipeinfo", sizeof ".pipeinfo");
  return true;
}

bool finite3(const double *v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

const engine_template *engine_template_four_stroke() {
  if (!tpl.built) build_templates();
  return &tpl.four;
}
const engine_template *engine_template_two_stroke() {
  if (!tpl.built) build_templates();
  return &tpl.two;
}

void sound_random_seed(uint32_t seed) { base_seed = seed; }

void set_pipe_taps(engine_template *t, float length, float spread, float gain, int first, int last) {
  if (!std::isfinite(length)) length = DEFAULT_LENGTH;
  if (!std::isfinite(spread)) spread = DEFAULT_SPREAD;
  if (!std::isfinite(gain)) gain = DEFAULT_GAIN;
  // first is clamped to 0..15 and last to first..15, so first 3 with last 1 sets only tap 3.
  int f = first < 0 ? 0 : first > 15 ? 15 : first;
  int e = last < f ? f : last > 15 ? 15 : last;
  int n = e - f + 1;
  // Because j + q*q reaches n at the last tap, the shortest length is length - m, which min()
  // keeps at 0 or above.
  double m = std::fmin(length, spread);
  if (n == 1) {
    // An offset of 32768 - delay makes (i + offset) & mask read exactly delay samples behind i.
    t->tap_offsets[f] = ENGINE_DELAY_LENGTH - delay_samples(length);
    t->tap_gains[f] = gain;
    return;
  }
  int r = n - 1;
  for (int j = 0; j < n; j++) {
    double q = (double)j / r;  // a real division: integer division moves the delays from tap 5 on
    // Defaults over 16 taps: tap 0 uses 5 ft (386 samples) and tap 15 uses 5 - 0.918207 = 4.08 ft
    // (315 samples).
    double l = length - m * (j + q * q) / n;
    t->tap_offsets[f + j] = ENGINE_DELAY_LENGTH - delay_samples(l);
    // The gain is split evenly, so the taps together sum to gain.
    t->tap_gains[f + j] = gain / n;
  }
}

bool engine_template_load_pipeinfo(engine_template *t, const char *name) {
  data_stream *s = data_open(name, "rb");
  if (!s) return false;
  // Every tap gets gain 0 first, so taps that no pipe line names add nothing.
  set_pipe_taps(t, 1, 1, 0, 0, 15);
  char line[1025];
  while (data_gets(s, line, sizeof line)) {
    char *hash = strchr(line, '#');
    if (hash) *hash = 0;
    float l = DEFAULT_LENGTH, sp = DEFAULT_SPREAD, g = DEFAULT_GAIN;
    int first = 0, last = 15;
    // A result of 0 or EOF means a line not starting with "pipe" or a blank line. Values left out
    // keep their defaults: "pipe 3" sets length 3 and the default spread and gain on all 16 taps.
    if (sscanf(line, " pipe %f %f %f %d %d", &l, &sp, &g, &first, &last) <= 0) continue;
    set_pipe_taps(t, l, sp, g, first, last);
  }
  data_close(s);
  // True even when the file has no pipe line; all taps then stay silent.
  return true;
}

bool pipeinfo_first_name(const char *texture, char *out, int size) {
  if (!texture || (int)strlen(texture) >= size) return false;  // too long: the default file
  memcpy(out, texture, strlen(texture) + 1);
  // No '.' after the last slash gives false, and the search goes straight to the default file.
  return replace_tail(out, size, '.');
}

bool pipeinfo_next_name(char *name, int size) { return replace_tail(name, size, '-'); }

bool engine_template_find_pipeinfo(engine_template *t, const char *texture, bool two_stroke) {
  char name[256];
  if (pipeinfo_first_name(texture, name, sizeof name)) {
    // Each failed name is retried with the part from its last '-' after the slash replaced, until
    // no '-' is left.
    do {
      if (engine_template_load_pipeinfo(t, name)) return true;
    } while (pipeinfo_next_name(name, sizeof name));
  }
  const char *fallback = two_stroke ? "@default125.pipeinfo" : "@default250f.pipeinfo";
  if (engine_template_load_pipeinfo(t, fallback)) return true;
  if (debug_level >= 1) log_printf("No exhaust description for \"%s\"\n", texture ? texture : "");
  // False leaves the taps as the built-in template set them.
  return false;
}

void engine_voice_prepare(engine_voice *v, bool two_stroke, const char *texture_name) {
  if (!tpl.built) build_templates();
  // The feed must not read the record while it is refilled.
  audio_mixer_lock();
  v->fed = false;
  audio_mixer_unlock();
  v->voice = nullptr;
  if (const audio_driver *d = audio_current()) {
    static uint8_t silence[ENGINE_DELAY_LENGTH];
    // 128 is zero in the unsigned samples (the mixer centres them at 128).
    memset(silence, 128, sizeof silence);
    v->voice = d->voices->create(ENGINE_DELAY_LENGTH, silence, 0);
    if (v->voice) {
      d->voices->set_loop(v->voice, true);
      // Volume stays 0 until the first spatial update sets a real one.
      d->voices->set_volume(v->voice, 0);
      d->voices->play(v->voice);
    }
  }
  memset(v->delay_line, 0, sizeof v->delay_line);
  v->level = 0;
  v->firing_frequency = 10;
  v->gain = 1;
  v->write_position = 11025;
  v->phase = 0;
  v->misfire = false;
  // Starting as thinned makes the first feed that finds the voice audible move write_position to
  // the playback position.
  v->thinned = true;
  v->master_gain = 0;
  v->input = {};
  // Slot k's stream: the same for every recording, apart from other slots'.
  int32_t slot = v >= engine_voices && v < engine_voices + ENGINE_VOICES ? (int32_t)(v - engine_voices) : 0;
  // The multiplier is odd, so the 40 slots get 40 distinct seeds, and no slot's draws depend on
  // another's.
  rand15_seed_state(&v->random, base_seed + 0x9E3779B9u * (uint32_t)slot);
  // A copy, so pipeinfo taps change only this voice.
  v->engine = two_stroke ? tpl.two : tpl.four;
  engine_template_find_pipeinfo(&v->engine, texture_name, two_stroke);
}

void engine_voice_setup(engine_voice *v, const bike *b, const char *name) {
  engine_voice_prepare(v, b->spec.two_stroke != 0, name ? name : b->graphics_texture_name);
}

void engine_voice_release(engine_voice *v) {
  audio_mixer_lock();
  v->fed = false;
  audio_mixer_unlock();
  // Feeding has already stopped; without a mixer voice there is nothing more to destroy.
  if (!v->voice) return;
  if (const audio_driver *d = audio_current()) d->voices->destroy(v->voice);
  v->voice = nullptr;
}

bool engine_voice_spatial(const engine_input *in, const sound_listener *l, float master_gain, float voice_gain,
                          int32_t *rate, int32_t *volume, int32_t *pan) {
  *rate = ENGINE_RATE;
  *volume = 0;
  *pan = 0;
  // On any non-finite input the outputs stay at rate 44100, volume 0 and pan 0.
  if (!finite3(in->position) || !finite3(in->velocity) || !finite3(l->position) || !finite3(l->velocity) ||
      !finite3(l->right) || !std::isfinite(master_gain) || !std::isfinite(voice_gain))
    return false;
  double d[3], dd = 0;
  for (int k = 0; k < 3; k++) {
    d[k] = l->position[k] - in->position[k];
    dd += d[k] * d[k];
  }
  double dist = std::sqrt(dd), factor = 1, pan_value = 0;
  if (!std::isfinite(dist)) return false;
  // Within 1/32 ft there is no usable direction, so there is no Doppler and the pan stays centred.
  if (dd >= 1.0 / 1024) {
    double n[3] = {d[0] / dist, d[1] / dist, d[2] / dist};
    // n points from the bike to the listener, so a bike moving towards the listener lowers s and
    // raises the rate by lw / s.
    double s = 1 - (in->velocity[0] * n[0] + in->velocity[1] * n[1] + in->velocity[2] * n[2]) / SPEED_OF_SOUND;
    double lw = 1 - (l->velocity[0] * n[0] + l->velocity[1] * n[1] + l->velocity[2] * n[2]) / SPEED_OF_SOUND;
    factor = 8 * s >= lw ? lw / s : 0.125;
    // Positive pan means the right side: a bike to the listener's right gives n·right = -1 and a
    // pan of 32767.
    pan_value = 32767 * -(n[0] * l->right[0] + n[1] * l->right[1] + n[2] * l->right[2]);
  }
  // Volume holds within 1 ft, then falls by one more divisor per 48 ft: at 49 ft k = 2 and the
  // volume halves, and at 97 ft k = 3 and it becomes 10922.
  double k = (dist - 1) / 48 + 1;
  if (k < 1) k = 1;
  double vol = (double)master_gain * voice_gain * 32767 / k;
  double r = ENGINE_RATE * factor;
  if (!std::isfinite(vol) || !std::isfinite(r) || !std::isfinite(pan_value)) return false;
  *volume = (int32_t)(vol < 0 ? 0 : vol > 32767 ? 32767 : vol);
  *rate = (int32_t)(r < 100 ? 100 : r > 1000000 ? 1000000 : r);
  *pan = (int32_t)(pan_value < -32768 ? -32768 : pan_value > 32767 ? 32767 : pan_value);
  return true;
}

// Writes o new samples from write_position through `ops`.
static void synthesize_samples(engine_voice *v, const voice_ops *ops, const engine_input *in, int32_t o) {
  const engine_template &t = v->engine;
  if (o > 0) {
    const float throttle = std::isfinite(in->throttle) ? (float)in->throttle : 0.0f;
    const double rpm = in->rpm;
    const float span = t.torque_high - t.torque_low;
    // Torque is scaled to 0..1 across torque_low..torque_high; with the four-stroke's -2.5..2.5, a
    // torque of 0 gives 0.5.
    double e = (in->torque - t.torque_low) / span;
    if (!(e >= 0)) e = 0;  // NaN too
    if (e > 1) e = 1;
    float *line = v->delay_line;
    int32_t i = v->write_position;
    // Phase added per sample; at the starting 10 Hz this is 10 / 44100 * 2^24, about 3804, one
    // firing every 4410 samples.
    int32_t step = (int32_t)std::lround(v->firing_frequency / ENGINE_RATE * PHASE_ONE);
    for (int32_t k = 0; k < o; k++) {
      float y = 0;
      // The feedback: each tap adds a weighted sample from tap_offsets behind the write point.
      for (int tap = 0; tap < ENGINE_TAPS; tap++) y += t.tap_gains[tap] * line[(i + t.tap_offsets[tap]) & DELAY_MASK];
      // The pulse amplitude is level, capped at 0.25 during a misfire and at 1 otherwise.
      float a = v->level < (v->misfire ? 0.25f : 1.0f) ? v->level : (v->misfire ? 0.25f : 1.0f);
      y += a * t.wave[(v->phase >> 14) & (ENGINE_WAVE_LENGTH - 1)];
      // Clamping to ±16 keeps the feedback loop bounded.
      line[i] = y < -16 ? -16 : y > 16 ? 16 : y;
      v->phase += step;
      // At each firing boundary the pulse level follows throttle, a misfire is drawn and the rate
      // is jittered.
      if (v->phase > PHASE_ONE - 1) {
        v->phase -= PHASE_ONE;
        v->level = t.level_closed + (t.level_open - t.level_closed) * throttle;
        double u = rand15_next(&v->random) / 32767.0;
        // A firing misfires when u exceeds the scaled torque, so at e = 1 it never misfires and at
        // e = 0 it almost always does.
        v->misfire = e < u;
        double u2 = rand15_next(&v->random) / 32767.0;
        // Example: 6000 rpm and 0.5 firings per revolution give 50 Hz, raised by up to 1/32 (about
        // 51.6 Hz).
        double f = rpm * (1 + u2 / 32) * t.firings_per_revolution / 60;
        // A runaway or NaN engine speed stays within 20 Hz .. 22050 Hz.
        if (!(f >= 20)) f = 20;
        if (f > 22050) f = 22050;
        v->firing_frequency = (float)f;
        step = (int32_t)std::lround(v->firing_frequency / ENGINE_RATE * PHASE_ONE);
      }
      i = (i + 1) & DELAY_MASK;
    }
    v->write_position = i;
    // 4. The new samples as unsigned bytes, into the buffer where they belong.
    static uint8_t bytes[ENGINE_BATCH];
    // The index of the first sample written in this call, wrapped back past 0 when needed.
    int32_t start = positive_mod(i - o, ENGINE_DELAY_LENGTH);
    for (int32_t k = 0; k < o; k++) {
      // ±1 maps to 0..254 around 127; the clamp covers the ±16 range of the line.
      long s = std::lround(line[(start + k) & DELAY_MASK] * 127 + 127);
      bytes[k] = (uint8_t)(s < 0 ? 0 : s > 255 ? 255 : s);
    }
    // The mixer voice was created ENGINE_DELAY_LENGTH bytes long, so a delay-line index is also
    // the buffer index.
    ops->write(v->voice, o, bytes, start);
  }
}

static void apply_spatial(engine_voice *v, const voice_ops *ops, const engine_input *in, const sound_listener *l,
                          float master_gain) {
  int32_t rate, volume, pan;
  // A failed spatial update still sets rate 44100, volume 0 and pan 0, which mutes the voice.
  engine_voice_spatial(in, l, master_gain, v->gain, &rate, &volume, &pan);
  ops->set_frequency(v->voice, rate);
  ops->set_volume(v->voice, volume);
  ops->set_pan(v->voice, pan);
}

// What playback used since the last write, keeping ENGINE_LEAD ahead, at
// most ENGINE_BATCH.
static int32_t samples_wanted(const engine_voice *v, const voice_ops *ops) {
  // Example: playback at 1000 and write at 5000 gives 410, which brings the write point to 4410
  // past playback. Playback at 10000 and write at 5000 gives 9410, capped at 8820.
  int32_t o = positive_mod(ops->position(v->voice) - v->write_position + ENGINE_LEAD, ENGINE_DELAY_LENGTH);
  return o > ENGINE_BATCH ? ENGINE_BATCH : o;
}

void engine_voice_synthesize(engine_voice *v, const engine_input *in, float master_gain) {
  const audio_driver *d = audio_current();
  if (!d || !v->voice) return;
  synthesize_samples(v, d->voices, in, samples_wanted(v, d->voices));
  // Uses the main thread's listener, not fed_listener.
  apply_spatial(v, d->voices, in, &listener, master_gain);
}

void engine_input_of(const bike *b, double rpm, engine_input *in) {
  // The engine speed comes from the caller (the tick report), not from the bike.
  in->rpm = rpm;
  in->throttle = b->controls.throttle;
  in->torque = bike_engine_torque_now(b);
  const dReal *p = dBodyGetPosition(b->chassis), *u = dBodyGetLinearVel(b->chassis);
  for (int k = 0; k < 3; k++) {
    in->position[k] = p[k];
    in->velocity[k] = u[k];
  }
}

void engine_voices_set_inputs(const engine_input in[ENGINE_VOICES], const bool present[ENGINE_VOICES],
                              const float gains[ENGINE_VOICES], float master_gain, const sound_listener *l) {
  audio_mixer_lock();
  // Copied under the lock, so the feed never reads a listener that is only partly updated.
  fed_listener = *l;
  for (int k = 0; k < ENGINE_VOICES; k++) {
    engine_voice &v = engine_voices[k];
    // A voice is fed only when its slot is present and it has a mixer voice.
    v.fed = present[k] && v.voice;
    if (!v.fed) continue;
    v.input = in[k];
    v.gain = gains[k];
    v.master_gain = master_gain;
  }
  audio_mixer_unlock();
}

void engine_voices_audible(const int32_t levels[][2], int count, int32_t max_outputs, bool audible[]) {
  // The level of the last output the budget reaches (counting only outputs
  // above 0): anything quieter is left out of the mix.
  int32_t per_level[MIX_LEVELS] = {};
  for (int k = 0; k < count; k++)
    for (int side = 0; side < 2; side++) {
      int32_t a = levels[k][side];
      // Silent outputs and out-of-range levels are not counted.
      if (a > 0 && a < MIX_LEVELS) per_level[a]++;
    }
  int32_t cut = 1, reached = 0;
  // Counts outputs down from the loudest level until the budget is reached. Example: a budget of 3
  // with one output at 31 and four at 20 sets cut to 20, and all five are audible. If the budget
  // is never reached, cut stays 1.
  for (int a = MIX_LEVELS - 1; a >= 1; a--) {
    reached += per_level[a];
    if (reached >= max_outputs) {
      cut = a;
      break;
    }
  }
  for (int k = 0; k < count; k++) {
    int32_t loudest = levels[k][0] > levels[k][1] ? levels[k][0] : levels[k][1];
    // A budget of 0 makes every voice inaudible.
    audible[k] = max_outputs > 0 && loudest >= cut;
  }
}

void engine_voices_feed(int32_t max_outputs) {
  // Under the mixer lock (or on the only thread): the mixer's own operations.
  const voice_ops *ops = &sound_voices;
  int32_t levels[ENGINE_VOICES][2];
  bool audible[ENGINE_VOICES];
  int index[ENGINE_VOICES], count = 0;
  for (int k = 0; k < ENGINE_VOICES; k++) {
    engine_voice &v = engine_voices[k];
    if (!v.fed || !v.voice) continue;
    // Spatial values first, so the levels used for thinning reflect this frame's volume and pan.
    apply_spatial(&v, ops, &v.input, &fed_listener, v.master_gain);
    levels[count][0] = v.voice->left.level;
    // A mono voice has no right output, so only its left counts.
    levels[count][1] = (v.voice->flags & MIX_STEREO) ? v.voice->right.level : 0;
    index[count++] = k;
  }
  engine_voices_audible(levels, count, max_outputs, audible);
  for (int c = 0; c < count; c++) {
    engine_voice &v = engine_voices[index[c]];
    if (!audible[c]) {
      // Skipped voices get no samples; the flag makes the next audible feed restart at playback.
      v.thinned = true;
      continue;
    }
    if (v.thinned) {
      // Back from silence: what lies ahead of playback is stale.
      v.write_position = ops->position(v.voice);
      v.thinned = false;
    }
    synthesize_samples(&v, ops, &v.input, samples_wanted(&v, ops));
  }
}
