#include "track/track_names.h"

#include <cstdio>

#include "data/data.h"
#include "platform/log.h"
#include "track/track_load.h"

const char *track_file_name(const char *name, char out[TRACK_FILE_NAME_SIZE]) {
  if (!name) return nullptr;
  char resolved[TRACK_FILE_NAME_SIZE];
  // Outside a track load only the name itself is checked, against any folder.
  const char *folder = track_state.folder[0] ? track_state.folder : "tracks";
  if (data_name_from_file(name, folder, resolved, sizeof resolved)) {
    // Kept as written, so that a save writes back what was loaded.
    snprintf(out, TRACK_FILE_NAME_SIZE, "%s", name);
    return out;
  }
  log_printf("Warning: refusing the name '%.900s' in a track file\n", name);
  return nullptr;
}

const char *track_open_name(const char *name, char out[TRACK_FILE_NAME_SIZE]) {
  if (!name || !data_name_from_file(name, track_state.folder, out, TRACK_FILE_NAME_SIZE)) return nullptr;
  return out;
}
