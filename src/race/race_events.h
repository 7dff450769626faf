// What the race tells the layers above it as it goes: one table of
// operations, installed once by the game's wiring (app), which fills it from the
// renderer, the sound and the editor. An empty entry (or no table) does
// nothing; `race_events` is never null. Main thread only.
#pragma once

struct race_events_ops {
  // Race set-up chose the slot to view; `trackside` is the trackside camera's
  // starting point (5 ft above that slot's bike), nullptr when the slot is empty.
  void (*view_chosen)(int slot, const float *trackside);
  // A progress caption drawn on the empty background while a track loads.
  void (*caption)(const char *caption);
  // A created bike's engine voice, and its release.
  void (*voice_setup)(int slot);
  void (*voice_release)(int slot);
  // The roost particles in flight are dropped.
  void (*roost_reset)();
  // Bytes of texture memory in use.
  unsigned long (*texture_memory)();
  // Before a track is (re)loaded: the texture and model generations rise and
  // the texture memory count starts again. Not called when the track is kept.
  void (*new_generation)();
  // After a load: textures and models the new track did not ask for go.
  void (*delete_stale)();
  // The editor changed the loaded track, so a reload must read it again.
  bool (*editor_changed)();
  // The race is set up and its view chosen, before its first frame: what
  // that frame would otherwise build (the ground's textures) is made now,
  // behind the loading captions.
  void (*prepared)();
};

// The table must outlive its use; nullptr removes it.
void race_events_install(const race_events_ops *ops);
extern const race_events_ops *race_events;
