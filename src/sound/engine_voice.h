// Engine voices: every bike's exhaust note synthesised sample by sample — a
// pulse fired at the engine's firing rate fed through 16 delayed, weighted
// echoes of the voice's own output (the exhaust pipe, from a "pipeinfo" file)
// — written 0.1 s ahead of playback into a looping 8-bit mixer voice, whose
// rate, volume and pan follow the bike relative to the listener (Doppler,
// distance, stereo position).
//
// 40 records, one per bike slot, allocated once. The main thread hands each
// voice its engine and motion once a frame (engine_voices_set_inputs); the
// mixer's feed synthesises before every block it mixes, on the mixing thread
// under the mixer lock, so a stalled main thread never starves the sound: the
// engines hold their last note. Voices the mixer would not mix (silent, or
// below its budget of outputs) are not synthesised; each voice draws from its
// own random stream, so skipping one changes no other. Nothing here
// allocates per frame.
#pragma once

#include <cstdint>

#include "base/rand15.h"

struct bike;
struct mix_voice;

enum {
  ENGINE_TAPS = 16,
  ENGINE_DELAY_LENGTH = 32768,
  ENGINE_WAVE_LENGTH = 1024,
  ENGINE_LEAD = 4410,    // samples written ahead of playback
  ENGINE_BATCH = 8820,   // most samples made per update
  ENGINE_VOICES = 40,
};

constexpr int32_t ENGINE_RATE = 44100;  // synthesis rate, samples/s
constexpr float SPEED_OF_SOUND = 1140.63f;  // ft/s

struct engine_template {
  const float *wave;  // ENGINE_WAVE_LENGTH floats
  float firings_per_revolution;
  float torque_low, torque_high;
  float level_closed, level_open;
  int32_t tap_offsets[ENGINE_TAPS];  // 32768 - delay in samples
  float tap_gains[ENGINE_TAPS];
};

// What one update reads from a bike, once for the whole batch.
struct engine_input {
  double rpm, throttle, torque;
  double position[3], velocity[3];  // the chassis
};

struct engine_voice {
  mix_voice *voice;  // nullptr without a sound output
  engine_template engine;
  float delay_line[ENGINE_DELAY_LENGTH];
  float level;             // of the current firing pulse
  float firing_frequency;  // Hz
  float gain;              // 0 mutes (demo playback), 1 normal
  int32_t write_position;  // 0..32767
  int32_t phase;           // 2^24 = one firing
  bool misfire;
  rand15_state random;     // misfire and jitter draws
  // What the feed synthesises from (written under the mixer lock).
  engine_input input;
  float master_gain;
  bool fed;      // the feed keeps it filled
  bool thinned;  // the last feed skipped it: writing restarts at playback
};

// The listener: position, velocity and the unit axis pointing to its right.
struct sound_listener {
  double position[3], velocity[3], right[3];
};

extern engine_voice engine_voices[ENGINE_VOICES];
extern sound_listener listener;

// The built-in templates (built on first use).
const engine_template *engine_template_four_stroke();
const engine_template *engine_template_two_stroke();

// Sets taps first..last from pipe length L, spread S and gain G. Delays are
// kept within 1..32767 samples; a non-finite L, S or G takes its default
// (5, 0.918207, -0.85).
void set_pipe_taps(engine_template *t, float length, float spread, float gain, int first, int last);
// Applies a pipeinfo file (all taps cleared first); false when it can't open.
bool engine_template_load_pipeinfo(engine_template *t, const char *name);
// The search's names: the first for a texture data name, then each next one
// after a name that failed to open; false when the default file comes next.
bool pipeinfo_first_name(const char *texture, char *out, int size);
bool pipeinfo_next_name(char *name, int size);
// Opens the first file of the search that exists (the default file for the
// engine last) into the template's taps; false keeps the template's taps.
bool engine_template_find_pipeinfo(engine_template *t, const char *texture, bool two_stroke);

// Creates the mixer voice (when a sound output is open) and fills the record.
// `name` overrides the bike's graphics texture name for the pipeinfo search.
void engine_voice_setup(engine_voice *v, const bike *b, const char *name);
// The same from explicit values (tests and benchmarks).
void engine_voice_prepare(engine_voice *v, bool two_stroke, const char *texture_name);
// Destroys the mixer voice.
void engine_voice_release(engine_voice *v);

// What a voice reads from its bike: the engine speed the tick report
// published; throttle, torque and motion from the bike.
void engine_input_of(const bike *b, double rpm, engine_input *in);
// Synthesises now what playback used since the last call, then sets the
// voice's rate, volume and pan (main thread; tests and benchmarks).
void engine_voice_synthesize(engine_voice *v, const engine_input *in, float master_gain);

// Once a frame (main thread): the inputs and mute gains of the voices with
// present[k], the master gain and the listener, all under the mixer lock;
// voices without present[k] stop being fed.
void engine_voices_set_inputs(const engine_input in[ENGINE_VOICES], const bool present[ENGINE_VOICES],
                              const float gains[ENGINE_VOICES], float master_gain, const sound_listener *l);
// The mixer's feed (mixer_set_feed): for every fed voice, its rate, volume
// and pan, then the samples playback needs next for the audible ones.
void engine_voices_feed(int32_t max_outputs);
// The thinning rule: a voice is audible when one of its outputs (levels
// 0..31, left and right) is above 0 and among the max_outputs loudest of all
// outputs (ties at the last place count as audible). Pure.
void engine_voices_audible(const int32_t levels[][2], int count, int32_t max_outputs, bool audible[]);

// Spatial shaping alone (step 5), for tests: the rate, volume and pan an
// update would set. False when a value is not finite (volume 0 then).
bool engine_voice_spatial(const engine_input *in, const sound_listener *l, float master_gain, float voice_gain,
                          int32_t *rate, int32_t *volume, int32_t *pan);

// The seed the voices' own generators start from (each voice prepared
// afterwards seeds its stream from it and its slot), so recordings repeat.
void sound_random_seed(uint32_t seed);
