/*
 * Loads one track folder into the shared track_state and releases it again. track_load resets the
 * state, then feeds a RIPEMD-160 context with the terrain files, the timing gates file, the
 * statues file and each distinct statue model, in that order. Between those steps it builds the
 * heightfield, the start gate statues, the particle billboard pool, flaggers, billboards, statues,
 * lighting and map picture, then rebuilds the object grid. A failed heightfield leaves the state
 * zeroed. track_unload undoes this, running the optional editor and ground-view hooks around the
 * release.
 */
#include "track/track_load.h"
#include "track/particle_sink.h"

#include <nettle/ripemd160.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/object_grid.h"
#include "track/track_list.h"
#include "data/data.h"
#include "platform/log.h"
#include "track/timing_gates.h"
#include "track/billboards.h"
#include "track/flaggers.h"
#include "track/heightfield.h"
#include "track/lighting.h"
#include "track/placed_objects.h"
#include "track/statues.h"
#include "track/track_names.h"

// Null until a higher layer installs it; every call site checks both this pointer and the entry it
// calls.
static const track_load_ops *load_ops;
void (*track_caption_hook)(const char *caption);

void track_load_ops_install(const track_load_ops *ops) { load_ops = ops; }
const track_load_ops *track_load_ops_installed() { return load_ops; }

void (*track_editor_init_hook)();
void (*track_editor_free_hook)();
#include "track/terrain_render.h"

track_record track_state;

static const char START_GATE_MODEL[] = "@startgate.jm";
static const char START_GATE_PICTURE[] = "@startgate.ppm";
static const char START_GATE_SHAPE[] = "@startgate.shp";
static const float START_GATE_TILT = 3 * 3.14159265358979f / 16;

enum { PATH_SIZE = 1100 };

// Paths come from track_state.folder, so the folder must be stored before any track file is named.
static void track_file(char *out, const char *name) {
  snprintf(out, PATH_SIZE, "@%s/%s", track_state.folder, name);
}

// Feeds the file, up to `limit` bytes, when it can be opened; a missing file
// adds nothing.
static void digest_file(ripemd160_ctx *ctx, const char *path, int64_t limit = INT64_MAX) {
  data_stream *s = data_open(path, "rb");
  if (!s) return;
  uint8_t buf[8192];
  int n;
  // Each read asks for the smaller of the remaining limit and the buffer; with the 16 MiB model
  // limit that is 2048 full reads. A read returning 0 or less ends the loop early.
  while (limit > 0 && (n = data_read(s, buf, (int)(limit < (int64_t)sizeof buf ? limit : (int64_t)sizeof buf))) > 0) {
    ripemd160_update(ctx, (size_t)n, buf);
    limit -= n;
  }
  data_close(s);
}

static void digest_track_file(ripemd160_ctx *ctx, const char *name) {
  char path[PATH_SIZE];
  track_file(path, name);
  digest_file(ctx, path);
}

// Opens an optional track file and hands it to the reader.
static void read_optional(const char *name, void (*reader)(data_stream *)) {
  char path[PATH_SIZE];
  track_file(path, name);
  data_stream *s = data_open(path, "rb");
  if (!s) return;
  reader(s);
  data_close(s);
}

// The gates are recorded as a range starting at the statue count before they are added;
// start_gate_count counts only the adds that succeeded.
static void add_start_gates() {
  track_state.start_gate_first = statues.count;
  for (int32_t k = 0; k < race_course.start_count; k++) {
    const start_position &p = race_course.starts[k];
    int i = statue_add(p.gate_object[0], 0, p.gate_object[2], p.heading, START_GATE_MODEL, START_GATE_PICTURE,
                       START_GATE_SHAPE);
    if (i < 0) continue;
    statues.items[i].y = p.gate_object[1];  // the file gives the absolute height
    // Keeps the file's height as an offset above the terrain at the gate's x and z.
    statues.items[i].y_offset = p.gate_object[1] - height_at(p.gate_object[0], p.gate_object[2]);
    track_state.start_gate_count++;
  }
  // Runs after every gate is added, so each starts raised.
  for (int k = 0; k < track_state.start_gate_count; k++) start_gate_object_set_raise(k, 1);
}

void start_gate_object_set_raise(int k, float raise) {
  // The second check also covers a statue list that has shrunk since the gates were recorded.
  if (k < 0 || k >= track_state.start_gate_count) return;
  int i = track_state.start_gate_first + k;
  if (i < 0 || i >= statues.count) return;
  statue &st = statues.items[i];
  // The tilt is linear in raise: 0.5 gives 3π/32.
  upright_orientation(st.heading, raise * START_GATE_TILT, st.orientation);
}

// Each distinct model file once, in statue order.
static void digest_models(ripemd160_ctx *ctx) {
  // The inner scan compares each name with all earlier ones, so only its first occurrence is
  // digested. Names track_open_name refuses add nothing.
  for (int32_t i = 0; i < statues.count; i++) {
    const char *name = statues.items[i].model_name;
    if (!name) continue;
    bool seen = false;
    for (int32_t j = 0; j < i && !seen; j++)
      seen = statues.items[j].model_name && strcmp(statues.items[j].model_name, name) == 0;
    char open_name[TRACK_FILE_NAME_SIZE];
    if (!seen && track_open_name(name, open_name)) digest_file(ctx, open_name, TRACK_MODEL_MAX_BYTES);
  }
}

// Clears the objects of all kinds; the heightfield and object grid are released separately in
// track_unload.
static void free_objects() {
  lighting_clear();
  flaggers_clear();
  statues_clear();
  billboards_clear();
  timing_gates_reset();
}

bool track_load(const char *folder) {
  // Unloading must come before the reset, since it releases the previous track's objects.
  if (track_state.loaded) track_unload();
  track_state = track_record{};
  // A name that would not fit the folder and title buffers is refused before anything is loaded.
  if (!folder || strlen(folder) >= TRACK_NAME_SIZE) return false;
  snprintf(track_state.folder, sizeof track_state.folder, "%s", folder);
  int listed = track_list_find(folder);
  snprintf(track_state.title, sizeof track_state.title, "%s", listed >= 0 ? track_list.display[listed] : folder);

  ripemd160_ctx ctx;
  ripemd160_init(&ctx);
  // The renderer draws the "Loading track..." screen.
  if (track_caption_hook) track_caption_hook("Loading track...");
  static const char *const terrain_files[] = {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo"};
  // Digested before the heightfield loads; a missing file adds nothing, so the digest depends on
  // which of these exist.
  for (const char *name : terrain_files) digest_track_file(&ctx, name);

  if (debug_level >= 1) log_printf("Loading '%s'\n", folder);
  char path[PATH_SIZE];
  snprintf(path, sizeof path, "@%s", folder);
  if (!heightfield_load(path)) {
    // Reset again so a failed load leaves the folder and title empty and loaded false.
    track_state = track_record{};
    return false;
  }
  // The ground view learns of the terrain before any object is placed on it.
  if (load_ops && load_ops->terrain_loaded) load_ops->terrain_loaded();
  if (debug_level >= 1) log_printf("%lu bytes texture memory used after hf creation\n", terrain_texture_memory());

  digest_track_file(&ctx, "timing_gates");
  track_file(path, "timing_gates");
  timing_gates_load(path);
  // Needs race_course.starts, which the timing gates file supplies, and height_at from the
  // terrain.
  add_start_gates();

  // The pool is added before first_editable is set, so these billboards lie below the editable
  // range.
  for (int k = 0; k < PARTICLE_BILLBOARDS; k++) track_state.particle_billboards[k] = billboard_add(0, 0, 0, 1, 1, nullptr);
  // Particles sit at height 0, not on the ground.
  for (int k = 0; k < PARTICLE_BILLBOARDS; k++) billboards.items[track_state.particle_billboards[k]].y = 0;

  read_optional("flaggers", flaggers_read);
  if (debug_level >= 1) log_printf("%lu bytes texture memory used after flagger creation\n", terrain_texture_memory());

  // Everything added so far, including start gates and flaggers, falls below these marks; only
  // objects read from the files start at them.
  billboards.first_editable = billboards.count;
  statues.first_editable = statues.count;
  read_optional("billboards", billboards_read);
  if (debug_level >= 1) log_printf("%lu bytes texture memory used after billboard creation\n", terrain_texture_memory());

  // Of the object files only "statues" is digested; billboards, flaggers, lighting and the map
  // picture do not change the digest.
  digest_track_file(&ctx, "statues");
  read_optional("statues", statues_read);
  if (debug_level >= 1) log_printf("%lu bytes texture memory used after statue creation\n", terrain_texture_memory());

  track_file(path, "lighting");
  lighting_load(path);
  track_file(path, "map.png");
  track_state.map_picture = track_texture_load(path);

  // Rebuilt once every object is placed; the editor hook then sees the complete grid.
  object_grid_rebuild();
  if (track_editor_init_hook) track_editor_init_hook();

  // Models come last because the statue list is only complete now.
  digest_models(&ctx);
  // The digest and loaded flag are set only when every earlier step has run.
  ripemd160_digest(&ctx, TRACK_DIGEST_SIZE, track_state.digest);
  track_state.loaded = true;
  return true;
}

void track_unload() {
  // The editor is freed before the objects it may refer to.
  if (track_editor_free_hook) track_editor_free_hook();
  log_printf("Deallocating track\n");
  particle_sink_clear();
  free_objects();
  heightfield_release();
  if (load_ops && load_ops->terrain_released) load_ops->terrain_released();
  object_grid_clear(1);
  track_state = track_record{};
  log_printf("Finished deallocating track\n");
}

bool track_loaded() { return track_state.loaded; }
