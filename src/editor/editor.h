// The track editor as the game sees it: created with the loaded track when
// "--editor" is given (editor_init from the track loader's hook), fed every
// input event and tick while the view is VIEW_EDITOR, drawn instead of the
// world pass, and freed first when the track is unloaded.
//
// Height changes are committed into an undo ring of heights and shading (8
// levels, fewer for huge terrains); placed objects change in place. A save
// writes every file into the personal copy of the track folder and replaces
// the old files only when all of them were written. Main thread only.
#pragma once
#include <cstdint>

// Resets the state for the loaded track: camera at the centre, the heights
// copied into the stroke copy and the first undo entry, the "Tile" maximum,
// and the gradients of "edinfo".
void editor_init();
// The track loader's hooks (the game's wiring installs them): a loaded track
// opens the editor when "--editor" enabled it; an unloaded one frees it.
void editor_track_loaded();
void editor_free();
void editor_tick();
// True when the editor consumed the event (Tab never is).
bool editor_key(int32_t code, int32_t pressed);
// The editor view: the ground from above, statues, the tool's overlay and
// the panel, for a view of width x height pixels.
void editor_draw(int width, int height);
// Commits the heights changed since the last commit as one undo step.
void editor_commit();
// Backspace: back to the state before the last commit.
void editor_undo();
// Writes the track's files; false (status "Save failed!") when any failed.
bool editor_save();
// Writes "track.pov"; false (status "Pov failed!") when it can't.
bool editor_write_pov();
// Finalises the edited terrain and settles the bikes on it.
void editor_leave();
// Asked before a race set-up keeps the loaded track: true when the editor
// changed it (so it must be read again), posting a note if the changes were
// not saved.
bool editor_track_changed();
// True after any editor change since the track was loaded.
bool editor_changed();
