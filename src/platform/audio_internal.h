// Shared by the audio drivers: the mixer behind the table, its mutex, and the
// voice operations for a driver that mixes on a thread of its own.
#pragma once

#include "platform/audio.h"

const audio_mixer *audio_mixer_active();

// The registered mixer's voices, each call under the mixer's mutex.
extern const voice_ops audio_locked_voices;

// The options every mixing driver reads.
int32_t audio_sound_channels();
