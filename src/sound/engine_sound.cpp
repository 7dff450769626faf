/*
 * Connects the engine voices to the platform audio output. sound_start installs the mixer and its
 * feed and seeds synthesis, then opens either a readback driver whose blocks go to a recording
 * file or a sound device. Each frame, engine_sounds_update reads every slot's bike into inputs and
 * hands them, with the listener, to the voices; sound_record_tick then renders one block and
 * appends it. snd holds the recording file and a one-frame flag: a listener from
 * sound_set_listener counts for the next update only, and otherwise the viewed bike's chassis is
 * used.
 */
#include "sound/engine_sound.h"

#include <cstdio>

#include "game/tick_report.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "race/race_setup.h"
#include "replay/demo.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "sound/engine_voice.h"
#include "sound/mixer.h"

namespace {

struct sound_state {
  FILE *record_file;
  bool listener_set;
};
sound_state snd;

constexpr uint32_t RANDOM_SEED = 1;

void listen_from_bike(const bike *b) {
  const dReal *p = dBodyGetPosition(b->chassis), *u = dBodyGetLinearVel(b->chassis), *r = dBodyGetRotation(b->chassis);
  for (int k = 0; k < 3; k++) {
    listener.position[k] = p[k];
    listener.velocity[k] = u[k];
    // ODE returns rotation as a 3x4 row-major matrix, so indices 0, 4 and 8 walk down column 0.
    listener.right[k] = r[k * 4];  // the first column: the bike's right
  }
}

}  // namespace

void sound_voice_setup(int slot) {
  bike *b = bike_slot_bike(slot);
  // Without a bike, or outside 0..ENGINE_VOICES-1, the slot's voice record is left untouched.
  if (b && slot >= 0 && slot < ENGINE_VOICES) engine_voice_setup(&engine_voices[slot], b, nullptr);
}

void sound_voice_release(int slot) {
  if (slot >= 0 && slot < ENGINE_VOICES) engine_voice_release(&engine_voices[slot]);
}

sound_start_result sound_start(const char *record_path, bool no_sound) {
  audio_set_mixer(&sound_mixer);
  mixer_set_feed(engine_voices_feed);
  // Must come before any voice is prepared, because each voice seeds its stream from this value
  // when it is prepared.
  sound_random_seed(RANDOM_SEED);
  if (record_path) {
    snd.record_file = fopen(record_path, "wb");
    if (!snd.record_file) return SOUND_RECORD_FILE_FAILED;
    // If readback fails the file is closed and cleared, so sound_recording reports false and the
    // game runs silent.
    if (!audio_open_readback(nullptr, RECORD_RATE, RECORD_FRAMES)) {
      fclose(snd.record_file);
      snd.record_file = nullptr;
      return SOUND_SILENT;
    }
    return SOUND_STARTED;
  }
  // A recording path wins over no_sound.
  if (no_sound) return SOUND_SILENT;
  return audio_open(nullptr) ? SOUND_STARTED : SOUND_SILENT;
}

void sound_stop() {
  // Release destroys mixer voices through the current driver, so it has to run before audio_close.
  for (engine_voice &v : engine_voices) engine_voice_release(&v);
  audio_close();
  mixer_set_feed(nullptr);
  if (snd.record_file) fclose(snd.record_file);
  snd.record_file = nullptr;
}

bool sound_output_open() { return audio_current() != nullptr; }

void sound_set_listener(const double position[3], const double velocity[3], const double right[3]) {
  for (int k = 0; k < 3; k++) {
    listener.position[k] = position[k];
    listener.velocity[k] = velocity[k];
    listener.right[k] = right[k];
  }
  snd.listener_set = true;
}

static_assert(ENGINE_VOICES <= SLOT_COUNT, "a voice per report slot");

void engine_sounds_update(float master_gain, int viewed_slot) {
  if (!snd.listener_set) {
    if (const bike *b = bike_slot_bike(viewed_slot)) listen_from_bike(b);
  }
  // Cleared on every update, so a listener from sound_set_listener lasts exactly one frame.
  snd.listener_set = false;
  // Read here on the main thread; the mixer's feed synthesises from them.
  static engine_input inputs[ENGINE_VOICES];
  bool present[ENGINE_VOICES];
  float gains[ENGINE_VOICES];
  for (int s = 0; s < ENGINE_VOICES; s++) {
    const bike *b = bike_slot_bike(s);
    present[s] = b && engine_voices[s].voice;
    // A muted demo slot gets gain 0, which makes its spatial volume 0.
    gains[s] = demo_slot_muted(s) ? 0.0f : 1.0f;
    // Absent slots keep stale inputs, but present[s] false makes engine_voices_set_inputs stop
    // feeding them.
    if (present[s]) engine_input_of(b, game_report.slots[s].rpm, &inputs[s]);
  }
  engine_voices_set_inputs(inputs, present, gains, master_gain, &listener);
}

void sound_commit() {
  if (const audio_driver *d = audio_current()) d->commit();
}

bool sound_recording() { return snd.record_file != nullptr; }

bool sound_record_tick() {
  const audio_driver *d = audio_current();
  // Not recording, or no driver, is not a failure: only a short write returns false.
  if (!snd.record_file || !d) return true;
  const uint8_t *block = d->render();
  if (!block) return true;
  // On a short write the file is closed and cleared, so later ticks return true and
  // sound_recording reports false.
  if (fwrite(block, 1, RECORD_BYTES, snd.record_file) != RECORD_BYTES) {
    fclose(snd.record_file);
    snd.record_file = nullptr;
    return false;
  }
  return true;
}

bool engine_sound_set_pipe(int slot, float length, float spread, float gain, int first, int last) {
  // Taps change only on a live voice; a slot without a bike or a mixer voice reports false.
  if (slot < 0 || slot >= ENGINE_VOICES || !bike_slot_bike(slot) || !engine_voices[slot].voice) return false;
  audio_mixer_lock();  // the feed reads the taps
  set_pipe_taps(&engine_voices[slot].engine, length, spread, gain, first, last);
  audio_mixer_unlock();
  return true;
}
