// Sound output: one table of operations behind which a driver sits — the
// device driver ("waveout": a feeder thread over SDL's audio queue), the
// "dsnd" slot (no such service here: it logs and fails) or readback, which
// mixes one block when asked so the game can record its sound.
//
// The voices and the mixing belong to a mixer that a higher layer registers
// with audio_set_mixer before opening; until one is, a silent stand-in with no
// voices is used. The waveout driver calls the mixer from its own thread and
// holds one mutex around every voice operation and every mix; the readback
// driver mixes on the caller's thread. Open, close and the voice operations
// are for the main thread.
#pragma once

#include <cstdint>

struct mix_voice;  // the mixer's voice record, defined by the mixer

// What a driver hands to the mixer's mix: the accumulators hold `samples`
// values each (right only when stereo), the output `samples` bytes per channel.
struct mix_request {
  uint8_t *output;
  int32_t *left;
  int32_t *right;
  int32_t max_outputs;  // "sound-channels"
  bool stereo;
  int32_t rate;
  int32_t samples;
};

// The voice interface, declared once: the mixer fills one table, and every
// driver hands out one (forwarding to the registered mixer, under the mixer's
// lock when it mixes on a thread of its own). A voice is an 8-bit sample
// buffer (128 is silence); create and duplicate return nullptr on failure,
// and every operation takes nullptr as a voice and does nothing.
struct voice_ops {
  mix_voice *(*create)(int32_t length, const uint8_t *data, int32_t source_rate);  // source_rate 0: as is
  mix_voice *(*duplicate)(mix_voice *v);  // shares the buffer
  void (*destroy)(mix_voice *v);
  void (*play)(mix_voice *v);  // from the start
  void (*stop)(mix_voice *v);
  void (*set_frequency)(mix_voice *v, int32_t hz);
  void (*set_volume)(mix_voice *v, int32_t volume);  // 0..32767
  void (*set_pan)(mix_voice *v, int32_t pan);        // -32768 left .. 32767 right
  void (*set_loop)(mix_voice *v, bool on);
  int32_t (*position)(mix_voice *v);  // byte index into the buffer; 0 when not playing
  // Copies into the buffer from `position` on, wrapping at its end.
  void (*write)(mix_voice *v, int32_t length, const uint8_t *data, int32_t position);
};

// The mixer's table. `configure` is called at open with the output rate and
// channel count, before any voice.
struct audio_mixer {
  void (*configure)(int32_t rate, bool stereo);
  const voice_ops *voices;
  void (*mix)(const mix_request *r);
};

// The driver table.
struct audio_driver {
  const char *name;
  bool (*open_device)(void *window);
  bool (*open_readback)(void *window, int32_t rate, int32_t samples_per_block);
  void (*close)();
  void (*commit)();
  const uint8_t *(*render)();  // one mixed block, interleaved stereo bytes; nullptr when not readback
  const voice_ops *voices;
};

// The mixer's mutex: a driver that mixes on a thread of its own holds it
// around every mix; a higher layer holds it briefly to change what the
// mixer reads while mixing. Not while calling a driver's voice operations
// (they take it themselves).
void audio_mixer_lock();
void audio_mixer_unlock();

// Registers the mixer the drivers use (nullptr: the silent stand-in).
void audio_set_mixer(const audio_mixer *m);
const audio_mixer *audio_mixer_current();

// Tries "dsnd", then "waveout" (each when its option is on); nullptr when a
// driver is already open or none opens (the game then runs silent).
const audio_driver *audio_open(void *window);
// Opens the readback driver: stereo at `rate`, `samples_per_block` frames per
// render. nullptr when a driver is already open or memory runs out.
const audio_driver *audio_open_readback(void *window, int32_t rate, int32_t samples_per_block);
// Closes the active driver; none is active afterwards. Voices must be gone.
void audio_close();
// The active driver, or nullptr.
const audio_driver *audio_current();

// "sound-mixahead" milliseconds as fragments of 1/64 s, within 1..32.
int32_t audio_mixahead_fragments(int32_t ms);

// The drivers behind audio_open (the device ones are per platform).
extern const audio_driver audio_readback_driver;
extern const audio_driver audio_dsnd_driver;
extern const audio_driver audio_waveout_driver;

// Tests and benchmarks: bytes in the device queue, and pausing the device.
uint32_t audio_waveout_queued_bytes();
void audio_waveout_pause(bool paused);
