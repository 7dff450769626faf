// The "waveout" device driver over SDL: a feeder thread of our own mixes
// fragments of 1/64 s under the mixer mutex and queues them with
// SDL_QueueAudio, keeping at most mixahead of them queued. SDL converts the
// 8-bit stream to whatever the device takes.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/audio_internal.h"
#include "platform/log.h"
#include "platform/options.h"
#include "platform/sdl/sdl_start.h"

namespace {

struct waveout_state {
  bool open;
  SDL_AudioDeviceID device;
  int32_t rate, fragment_samples, fragment_bytes, mixahead;
  bool stereo;
  void *block;  // accumulators and one fragment
  mix_request request;
  std::thread thread;
  std::atomic<bool> close_request;
};

waveout_state wo;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void audio_thread() {
  log_printf("Audio thread begin\n");
  const Uint32 limit = (Uint32)(wo.mixahead - 1) * (Uint32)wo.fragment_bytes;
  int written = 0;
  while (!wo.close_request.load()) {
    audio_mixer_lock();
    audio_mixer_active()->mix(&wo.request);
    audio_mixer_unlock();
    if (SDL_QueueAudio(wo.device, wo.request.output, (Uint32)wo.fragment_bytes) != 0)
      log_printf("Audio thread: Write error\n");
    written++;
    // Wait until no more than mixahead - 1 fragments are queued. The wait
    // checks for close, so a device that stops consuming can't hang shutdown.
    int waited = 0, next_timeout = 985;
    Uint32 last = SDL_GetQueuedAudioSize(wo.device);
    while (!wo.close_request.load()) {
      Uint32 queued = SDL_GetQueuedAudioSize(wo.device);
      if (queued <= limit) break;
      if (queued < last) waited = 0, next_timeout = 985;
      last = queued;
      sleep_ms(15);
      waited += 15;
      if (waited >= next_timeout) {
        SDL_ClearQueuedAudio(wo.device);
        log_printf("Audio thread: Timeout on fragment %d\n", written);
        next_timeout += 1000;
      }
    }
  }
  log_printf("Audio thread end\n");
}

// Stereo unless the device reports one channel. Many back ends can't say
// (alsa, dummy and disk among them): stereo then.
bool device_is_stereo() {
  SDL_AudioSpec spec;
  char *name = nullptr;
  if (SDL_GetDefaultAudioInfo(&name, &spec, 0) != 0) return true;
  SDL_free(name);
  return spec.channels != 1;
}

void free_state() {
  free(wo.block);
  wo.block = nullptr;
}

bool waveout_open(void *) {
  log_printf("Opening waveOut audio...\n");
  if (wo.open) {
    log_printf("Audio already open\n");
    return false;
  }
  if (!sdl_start(SDL_INIT_AUDIO)) {
    log_printf("No audio device\n");
    return false;
  }
  const char *name = SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(0, 0) : nullptr;
  if (!name) name = SDL_GetCurrentAudioDriver();
  log_printf("Found a %s\n", name ? name : "sound device");

  int32_t channels = audio_sound_channels();
  int32_t rate = option_int("sound-rate", 22050);
  if (rate < 8000 || rate > 192000) {
    // Below 64 Hz a fragment would be empty and the thread would spin.
    log_printf("Waveout rate %d out of range, using 22050\n", (int)rate);
    rate = 22050;
  }
  wo.rate = rate;
  wo.fragment_samples = rate / 64;
  wo.mixahead = audio_mixahead_fragments(option_int("sound-mixahead", 125));
  wo.stereo = device_is_stereo();
  wo.fragment_bytes = wo.fragment_samples * (wo.stereo ? 2 : 1);
  log_printf("Waveout rate: %d\n", (int)rate);
  log_printf("Waveout channels: %d\n", (int)channels);
  log_printf("Waveout mixahead: %d\n", (int)(wo.mixahead * 1000 / 64));

  SDL_AudioSpec want, have;
  memset(&want, 0, sizeof want);
  want.freq = rate;
  want.format = AUDIO_U8;
  want.channels = (Uint8)(wo.stereo ? 2 : 1);
  want.samples = 256;
  wo.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (wo.device == 0) {
    log_printf("Can't open waveOut\n");
    sdl_stop(SDL_INIT_AUDIO);
    return false;
  }

  size_t n = (size_t)wo.fragment_samples;
  wo.block = malloc(n * 2 * sizeof(int32_t) + n * 2);
  if (!wo.block) {
    log_printf("malloc() failed\n");
    SDL_CloseAudioDevice(wo.device);
    sdl_stop(SDL_INIT_AUDIO);
    return false;
  }
  int32_t *left = (int32_t *)wo.block;
  wo.request = {(uint8_t *)(left + 2 * n), left, left + n, channels, wo.stereo, rate, wo.fragment_samples};
  audio_mixer_active()->configure(rate, wo.stereo);

  wo.close_request = false;
  try {
    wo.thread = std::thread(audio_thread);
  } catch (...) {
    log_printf("Can't create thread\n");
    free_state();
    SDL_CloseAudioDevice(wo.device);
    sdl_stop(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(wo.device, 0);
  wo.open = true;
  log_printf("Audio opened!\n");
  return true;
}

void waveout_close() {
  if (!wo.open) {
    log_printf("Can't close audio, not open\n");
    return;
  }
  log_printf("Closing audio\n");
  wo.close_request = true;
  if (wo.thread.joinable()) wo.thread.join();
  wo.close_request = false;
  SDL_ClearQueuedAudio(wo.device);
  SDL_CloseAudioDevice(wo.device);
  free_state();
  sdl_stop(SDL_INIT_AUDIO);
  wo.open = false;
}

bool no_readback(void *, int32_t, int32_t) { return false; }
void nothing() {}
const uint8_t *no_render() { return nullptr; }

}  // namespace

const audio_driver audio_waveout_driver = {
    "waveout", waveout_open, no_readback, waveout_close, nothing, no_render, &audio_locked_voices,
};

// For tests and benchmarks: the device's queue in bytes, and whether it runs.
uint32_t audio_waveout_queued_bytes() { return wo.open ? SDL_GetQueuedAudioSize(wo.device) : 0; }
void audio_waveout_pause(bool paused) {
  if (wo.open) SDL_PauseAudioDevice(wo.device, paused ? 1 : 0);
}
