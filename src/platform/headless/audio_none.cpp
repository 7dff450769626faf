// Without SDL there is no audio device: "waveout" reports none and the game
// runs silent.
#ifndef KV_HAVE_SDL
#include "platform/audio_internal.h"
#include "platform/log.h"

namespace {
bool none_open(void *) {
  log_printf("Opening waveOut audio...\n");
  log_printf("No audio device\n");
  return false;
}
bool no_readback(void *, int32_t, int32_t) { return false; }
void nothing() {}
const uint8_t *no_render() { return nullptr; }
}  // namespace

const audio_driver audio_waveout_driver = {
    "waveout", none_open, no_readback, nothing, nothing, no_render, &audio_locked_voices,
};

uint32_t audio_waveout_queued_bytes() { return 0; }
void audio_waveout_pause(bool) {}
#endif
