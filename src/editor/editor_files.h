// The editor's files: "edinfo" (the gradients), the save of a whole track
// folder into the personal copy, and the "track.pov" scene export.
//
// A save writes every file into a staging folder inside the personal copy of
// the track folder and renames them over the old files only when every
// writer succeeded; otherwise the staged files are removed and the old files
// stay. Nothing is ever written into the game data folder. Main thread only.
#pragma once
#include <cstddef>

struct data_stream;

// Name of the staging folder inside the personal track folder.
#define EDITOR_STAGING_FOLDER ".editor-save"

// Reads the gradients of "edinfo" in the loaded track's folder (a missing
// file leaves none). Lines that don't parse, non-finite numbers, numbers
// farther than four track widths (4096 ft without a track) from zero, points
// not above the previous one and points before any gradient are dropped.
void editor_read_edinfo();
// The same over an open stream, appending to the editor's gradient list;
// returns the number of lines dropped as bad.
int edinfo_read(data_stream *s);
bool edinfo_write(data_stream *s);

// Folder inside the personal folder where restored tracks' edits are kept.
#define EDITOR_BACKUP_FOLDER "track-backups"

// True when the track folder (a data name such as "tracks/x") is shipped with
// the game and the personal folder holds an edited copy of any of its files:
// that copy is what loads, so a server with the shipped track refuses it.
bool track_edited_copy(const char *folder);
// Puts the shipped track back: the edited copy's files move into
// EDITOR_BACKUP_FOLDER "/<name>-<n>/" in the personal folder (the first free
// n from 1), where they stay as a backup; the file index is scanned again. The
// backup's path goes to `backup` (when given). False, with a message, when
// there is no edited copy or a file can't be moved (those moved stay moved).
bool track_restore_shipped(const char *folder, char *backup, size_t size);
// Restores every shipped track with an edited copy; how many were restored.
int tracks_restore_shipped();

// The POV identifier of a model file name (see the export).
void pov_identifier(const char *file_name, char *out, size_t size);
