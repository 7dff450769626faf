/*
 * Routes all sound through a replaceable mixer and opens one output driver at a time. When no
 * mixer is set, standin_mixer is used, so the mixer pointer is never null. Voice calls reach the
 * mixer through one of two tables: audio_locked_voices holds the mixer mutex around each call,
 * while the direct table calls straight through and is the one both drivers here carry. The
 * readback driver owns one block holding its accumulators and output, and mixes one block per
 * render call on the caller's thread. audio_open and audio_open_readback refuse while a driver is
 * active, and audio_close releases it.
 */
#include "platform/audio.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/audio_internal.h"
#include "platform/log.h"
#include "platform/options.h"

// ---- The silent stand-in: no voices, every block silence.

static void standin_configure(int32_t, bool) {}
static mix_voice *standin_create(int32_t, const uint8_t *, int32_t) { return nullptr; }
static mix_voice *standin_duplicate(mix_voice *) { return nullptr; }
static void standin_voice(mix_voice *) {}
static void standin_int(mix_voice *, int32_t) {}
static void standin_loop(mix_voice *, bool) {}
static int32_t standin_position(mix_voice *) { return 0; }
static void standin_write(mix_voice *, int32_t, const uint8_t *, int32_t) {}
static void standin_mix(const mix_request *r) {
  // Fills every output byte with 128, the midpoint of an unsigned byte sample; stereo doubles the
  // byte count.
  memset(r->output, 128, (size_t)r->samples * (r->stereo ? 2 : 1));
}

static const voice_ops standin_voices = {
    standin_create, standin_duplicate, standin_voice, standin_voice, standin_voice,    standin_int,
    standin_int,    standin_int,       standin_loop,  standin_position, standin_write,
};
static const audio_mixer standin_mixer = {standin_configure, &standin_voices, standin_mix};

static const audio_mixer *mixer = &standin_mixer;
static const audio_driver *active;
static std::mutex mixer_mutex;

// Passing null restores standin_mixer.
void audio_set_mixer(const audio_mixer *m) { mixer = m ? m : &standin_mixer; }
const audio_mixer *audio_mixer_current() { return mixer; }
const audio_mixer *audio_mixer_active() { return mixer; }
// This is the same mutex that mixer_guard takes; std::mutex is not recursive, so a thread holding
// it must not call the locked voice functions.
void audio_mixer_lock() { mixer_mutex.lock(); }
void audio_mixer_unlock() { mixer_mutex.unlock(); }

int32_t audio_sound_channels() { return option_int("sound-channels", 16); }

int32_t audio_mixahead_fragments(int32_t ms) {
  // Clamped before the multiplication, which would overflow past 33,554,431 ms.
  if (ms < 0) ms = 0;
  if (ms > 1000) ms = 1000;
  // Scales milliseconds to 64ths of a second and clamps the result to 1..32: 10 ms gives 0 and
  // then 1, 100 ms gives 6, and 500 ms or more gives 32.
  int32_t n = ms * 64 / 1000;
  return n < 1 ? 1 : n > 32 ? 32 : n;
}

// ---- Locked voice operations (the mixer has no lock of its own).

struct mixer_guard {
  // Locks on construction and unlocks on destruction, so the mutex is released on every return
  // path of the locked functions.
  mixer_guard() { mixer_mutex.lock(); }
  ~mixer_guard() { mixer_mutex.unlock(); }
};

static mix_voice *locked_create(int32_t length, const uint8_t *data, int32_t source_rate) {
  mixer_guard g;
  return mixer->voices->create(length, data, source_rate);
}
static mix_voice *locked_duplicate(mix_voice *v) {
  mixer_guard g;
  return mixer->voices->duplicate(v);
}
static void locked_destroy(mix_voice *v) {
  mixer_guard g;
  mixer->voices->destroy(v);
}
static void locked_play(mix_voice *v) {
  mixer_guard g;
  mixer->voices->play(v);
}
static void locked_stop(mix_voice *v) {
  mixer_guard g;
  mixer->voices->stop(v);
}
static void locked_frequency(mix_voice *v, int32_t hz) {
  mixer_guard g;
  mixer->voices->set_frequency(v, hz);
}
static void locked_volume(mix_voice *v, int32_t volume) {
  mixer_guard g;
  mixer->voices->set_volume(v, volume);
}
static void locked_pan(mix_voice *v, int32_t pan) {
  mixer_guard g;
  mixer->voices->set_pan(v, pan);
}
static void locked_loop(mix_voice *v, bool on) {
  mixer_guard g;
  mixer->voices->set_loop(v, on);
}
static int32_t locked_position(mix_voice *v) {
  mixer_guard g;
  return mixer->voices->position(v);
}
static void locked_write(mix_voice *v, int32_t length, const uint8_t *data, int32_t position) {
  mixer_guard g;
  mixer->voices->write(v, length, data, position);
}

const voice_ops audio_locked_voices = {
    locked_create, locked_duplicate, locked_destroy, locked_play,     locked_stop,  locked_frequency,
    locked_volume, locked_pan,       locked_loop,    locked_position, locked_write,
};

// ---- Direct voice operations (readback mixes on the caller's thread). They
// go through `mixer` on every call: the registered mixer may change.

static mix_voice *direct_create(int32_t length, const uint8_t *data, int32_t source_rate) {
  return mixer->voices->create(length, data, source_rate);
}
static mix_voice *direct_duplicate(mix_voice *v) { return mixer->voices->duplicate(v); }
static void direct_destroy(mix_voice *v) { mixer->voices->destroy(v); }
static void direct_play(mix_voice *v) { mixer->voices->play(v); }
static void direct_stop(mix_voice *v) { mixer->voices->stop(v); }
static void direct_frequency(mix_voice *v, int32_t hz) { mixer->voices->set_frequency(v, hz); }
static void direct_volume(mix_voice *v, int32_t x) { mixer->voices->set_volume(v, x); }
static void direct_pan(mix_voice *v, int32_t x) { mixer->voices->set_pan(v, x); }
static void direct_loop(mix_voice *v, bool on) { mixer->voices->set_loop(v, on); }
static int32_t direct_position(mix_voice *v) { return mixer->voices->position(v); }
static void direct_write(mix_voice *v, int32_t n, const uint8_t *d, int32_t p) { mixer->voices->write(v, n, d, p); }

static const voice_ops direct_voices = {
    direct_create, direct_duplicate, direct_destroy, direct_play,     direct_stop,  direct_frequency,
    direct_volume, direct_pan,       direct_loop,    direct_position, direct_write,
};

// ---- Readback: mixes one block per render, on the caller's thread.

static struct {
  bool open;
  int32_t *left, *right;
  uint8_t *output;
  void *block;
  mix_request request;
} readback;

static bool readback_open_device(void *) { return false; }

static bool readback_open(void *, int32_t rate, int32_t samples) {
  log_printf("Opening readback audio...\n");
  // Refuses a second open and non-positive sizes; the log line above is written before these
  // checks.
  if (readback.open || samples <= 0 || rate <= 0) return false;
  // Two 32-bit accumulators and two output bytes per sample, in one block.
  readback.block = malloc((size_t)samples * 10);
  if (!readback.block) {
    log_printf("Malloc failed\n");
    return false;
  }
  readback.left = (int32_t *)readback.block;
  // For 512 samples, left starts at byte 0, right at 2048 and output at 4096, 5120 bytes in all.
  readback.right = readback.left + samples;
  readback.output = (uint8_t *)(readback.right + samples);
  readback.request = {readback.output, readback.left, readback.right, audio_sound_channels(), true, rate, samples};
  // The mixer is configured for stereo at the requested rate before the driver is marked open.
  mixer->configure(rate, true);
  readback.open = true;
  log_printf("Audio opened!\n");
  return true;
}

static void readback_close() {
  // Frees the block and clears the pointer; left, right and output are set again only by the next
  // open, and render returns nullptr until then.
  free(readback.block);
  readback.block = nullptr;
  readback.open = false;
}

static void nothing() {}

static const uint8_t *readback_render() {
  // Returns nullptr while closed; otherwise it mixes one block into the output buffer, which the
  // next render overwrites.
  if (!readback.open) return nullptr;
  mixer->mix(&readback.request);
  return readback.output;
}

const audio_driver audio_readback_driver = {
    "readback", readback_open_device, readback_open, readback_close, nothing, readback_render, &direct_voices,
};

// ---- "dsnd": nothing here mixes voices while the program rewrites a playing
// buffer, so the slot only says so; the device driver does the work.

static bool dsnd_open(void *) {
  log_printf("DirectSound is not available on this system\n");
  return false;
}
static bool no_readback(void *, int32_t, int32_t) { return false; }
static const uint8_t *no_render() { return nullptr; }

const audio_driver audio_dsnd_driver = {
    "dsnd", dsnd_open, no_readback, nothing, nothing, no_render, &direct_voices,
};

// ---- The interface.

const audio_driver *audio_open(void *window) {
  if (active) return nullptr;
  // Tries dsnd first and waveout second, each only when option_flag is true for its name; dsnd's
  // open here logs and fails, so the waveout driver's result decides.
  if (option_flag("dsnd", 1) && audio_dsnd_driver.open_device(window)) return active = &audio_dsnd_driver;
  if (option_flag("waveout", 1) && audio_waveout_driver.open_device(window)) return active = &audio_waveout_driver;
  return nullptr;
}

const audio_driver *audio_open_readback(void *window, int32_t rate, int32_t samples_per_block) {
  if (active) return nullptr;
  // Readback is opened only here, with a rate and block size, because its open_device returns
  // false.
  if (audio_readback_driver.open_readback(window, rate, samples_per_block)) return active = &audio_readback_driver;
  return nullptr;
}

void audio_close() {
  if (!active) return;
  // Clearing active after close lets audio_open or audio_open_readback open a driver again.
  active->close();
  active = nullptr;
}

const audio_driver *audio_current() { return active; }
