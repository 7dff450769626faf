// Replacing a file of the personal folder without ever leaving it half
// written: the content goes to "<target>.tmp" beside it, and only a complete,
// flushed write is renamed over the target. On any failure the temporary file
// is removed, the old target stays as it was and one log line says so.
//
// Names are "@" data names and always land in the personal folder (root 0),
// never in the game data folder. Main thread only.
#pragma once

struct data_stream;

// `write` fills the stream and returns false on any error. True when the
// target now holds exactly what `write` produced.
bool data_save_safely(const char *data_name, bool (*write)(data_stream *s, void *context), void *context);
