// Loading and releasing a whole track folder in its fixed order: terrain,
// timing gates and start gate objects, the particle billboard pool,
// flaggers, billboards, statues, lighting and map picture; the object grid
// is rebuilt afterwards. Also the track's title and digest.
//
// `track_state` describes the loaded track from a successful track_load to
// the next track_unload; after a failed load no track is loaded and nothing
// stays allocated. The folder is a data folder name such as "tracks/x"
// (files are opened as "@" + folder + "/" + name). Main thread only.
#pragma once
#include <cstdint>

#include "track/track_assets.h"

enum { TRACK_NAME_SIZE = 256, TRACK_DIGEST_SIZE = 20, PARTICLE_BILLBOARDS = 2000 };
// The most of a model file read: the model reader's limit, and what the
// track digest takes of each statue's model.
constexpr int64_t TRACK_MODEL_MAX_BYTES = 16 << 20;

struct track_record {
  bool loaded;
  char folder[TRACK_NAME_SIZE];  // "" when none
  char title[TRACK_NAME_SIZE];   // display name from the track list, or the folder
  uint8_t digest[TRACK_DIGEST_SIZE];  // RIPEMD-160 of the defining files
  int32_t particle_billboards[PARTICLE_BILLBOARDS];  // the roost particles' pool
  int32_t start_gate_first, start_gate_count;  // statue indices of the start gate objects
  texture_handle map_picture;
  // Its files changed on disk since it was loaded (a restored shipped track):
  // the next race set-up loads it again instead of keeping it.
  bool files_changed;
};

extern track_record track_state;

// Shows a progress caption while loading ("Loading track..."); filled in by
// the renderer while its GL context lives, nullptr for none.
extern void (*track_caption_hook)(const char *caption);

// Loads the folder; false (no track loaded, nothing allocated) when the
// terrain fails to load. Any loaded track is released first.
bool track_load(const char *folder);
// Releases everything track_load made (textures and models excepted).
void track_unload();
// True between a successful track_load and track_unload.
bool track_loaded();

// What a higher layer does when the terrain comes and goes (the simulation's
// ground view). Filled in by that layer; an empty entry does nothing.
struct track_load_ops {
  void (*terrain_loaded)();    // after the terrain of a load is in place
  void (*terrain_released)();  // after track_unload released it
};
void track_load_ops_install(const track_load_ops *ops);
const track_load_ops *track_load_ops_installed();

// The editor's part of a load and an unload: called after the object grid is
// rebuilt, and first thing in track_unload. The game's wiring installs the
// editor's; nullptr: no editor.
extern void (*track_editor_init_hook)();
extern void (*track_editor_free_hook)();

// Sets start gate object k's swing: raise 1 stands it raised (tilted by
// 3 pi / 16 about its own x axis), 0 down. Out-of-range k is ignored.
void start_gate_object_set_raise(int k, float raise);
