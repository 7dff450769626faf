// The game's sound as the start-up, the main loop and the race see it: the
// output opened once (a device, or readback into a recording file), the 40
// engine voices fed once per frame, and the recording appended each tick.
//
// Every bike that race set-up or the time trial creates gets a voice through
// sound_voice_setup and loses it through sound_voice_release (the application
// passes the race's events on). Voices are released before the output closes.
// Main thread only.
#pragma once

#include <cstdint>

enum { RECORD_RATE = 88320, RECORD_FRAMES = 690, RECORD_BYTES = RECORD_FRAMES * 2 };

enum sound_start_result { SOUND_STARTED, SOUND_SILENT, SOUND_RECORD_FILE_FAILED };

// With a recording path: that file, and the readback driver at 88320 Hz with
// 690 frames per tick. Otherwise, unless no_sound, the sound device. Seeds the
// synthesis' generator so that recordings repeat. A missing device or a file
// that can't be opened leaves the game silent.
sound_start_result sound_start(const char *record_path, bool no_sound);
// Releases every voice, closes the output and the recording file.
void sound_stop();
// A slot's engine voice for its bike (nothing without a bike), and its release.
void sound_voice_setup(int slot);
void sound_voice_release(int slot);
bool sound_output_open();

// The listener for this frame (the camera); without it the next update
// listens from the viewed bike's chassis.
void sound_set_listener(const double position[3], const double velocity[3], const double right[3]);
// Updates the voice of every slot that has a bike and a voice, then commits.
void engine_sounds_update(float master_gain, int viewed_slot);
void sound_commit();

// Renders one tick of sound into the recording file. False once when a write
// failed: the file is closed then, keeping what was written.
bool sound_record_tick();
bool sound_recording();

// The console's "pipe": sets taps of a slot's voice; false when it has none.
bool engine_sound_set_pipe(int slot, float length, float spread, float gain, int first, int last);
