// Names of pictures, models and shapes read from track files. A stranger's
// track must not reach outside the game's data: every such name goes through
// track_file_name before anything opens it. Main thread only.
#pragma once

enum { TRACK_FILE_NAME_SIZE = 1100 };

// The name, copied as written (a save writes back what was loaded), when it
// stays inside the data: an "@" name, or a name inside the track's folder.
// nullptr, with a warning in the log, for an absolute path, a ".." part or
// anything else that could lead elsewhere; the caller then uses its default
// (no model, no texture).
const char *track_file_name(const char *name, char out[TRACK_FILE_NAME_SIZE]);
// What to open for such a name: "@" names as they stand, others as "@" +
// the loaded track's folder + "/" + name. nullptr when refused.
const char *track_open_name(const char *name, char out[TRACK_FILE_NAME_SIZE]);
