// Shared by the audio drivers: the mixer behind the table and its mutex, and
// the voice operations in two flavours — direct (readback, caller's thread)
// and locked (a driver that mixes on a thread of its own).
#pragma once

#include "platform/audio.h"

const audio_mixer *audio_mixer_active();
void audio_mixer_lock();
void audio_mixer_unlock();

mix_voice *audio_locked_voice_create(int32_t length, const uint8_t *data, int32_t source_rate);
mix_voice *audio_locked_voice_duplicate(mix_voice *v);
void audio_locked_voice_destroy(mix_voice *v);
void audio_locked_voice_play(mix_voice *v);
void audio_locked_voice_stop(mix_voice *v);
void audio_locked_voice_set_frequency(mix_voice *v, int32_t hz);
void audio_locked_voice_set_volume(mix_voice *v, int32_t volume);
void audio_locked_voice_set_pan(mix_voice *v, int32_t pan);
void audio_locked_voice_set_loop(mix_voice *v, bool on);
int32_t audio_locked_voice_position(mix_voice *v);
void audio_locked_voice_write(mix_voice *v, int32_t length, const uint8_t *data, int32_t position);

// The options every mixing driver reads.
int32_t audio_sound_channels();
