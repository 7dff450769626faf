// Replacing a file without ever leaving it half written: the content goes to
// "<target>.tmp" beside it; only a complete write, flushed and forced to disk,
// is renamed over the target (and the folder entry forced to disk too). On any
// failure the temporary file is removed, the old target stays as it was, and
// one line "Can't save <kind>: <reason>" goes on screen and into the log.
//
// Every file the game keeps in the personal folder is written through here.
// Names are "@" data names (always root 0, the personal folder, never the
// game data folder) or, for data_save_begin, plain paths. Main thread only,
// except that one other thread may run a save stream (begin, write, finish)
// once the data roots are settled: data_save_error is kept per thread, and
// the reporting and failure list stay on the main thread.
#pragma once

struct data_stream;

// Opens a stream onto the temporary file of `name`, creating missing folders.
// nullptr when it can't be created; the reason is then data_save_error().
data_stream *data_save_begin(const char *name);
// True once a write to a save stream has failed (later writes are dropped).
bool data_save_failed(const data_stream *s);
// Finishes a save stream and renames it over its target: 0 on success, else
// the errno of the first failure (the old target kept). Frees the stream.
int data_save_end(data_stream *s);
// Ends a save after its writer ran: commits when `wrote`, else drops it. 0 on
// success, else the errno: a failed write's own, or EIO when the writer gave
// up for a reason of its own.
int data_save_finish(data_stream *s, bool wrote);
// Drops a save stream: the temporary file is removed, the target untouched.
// data_close does the same for a save stream.
void data_save_discard(data_stream *s);

// Renames a finished file over another ("@" names in root 0, other names as
// they stand) and forces the folder entry to disk: 0, or the errno.
int data_replace(const char *old_name, const char *new_name);

// The errno of the calling thread's latest failed data_save_begin /
// data_save_end (0 none).
int data_save_error();
// Posts "Can't save <kind>: <reason of error>" (on screen and in the log) and
// adds it to the failures of the run.
void data_save_report(const char *kind, int error);
// The failures reported so far in this run (the text of each, oldest first,
// the last few kept), for programs that must say which save failed.
int data_save_failure_count();
const char *data_save_failure(int i);
void data_save_failures_clear();

// Begins, calls `write` (false on an error of its own), ends, and reports a
// failure under `kind`. True when the target now holds exactly what `write`
// produced. `data_name` must be an "@" name.
bool data_save_safely(const char *data_name, const char *kind, bool (*write)(data_stream *s, void *context),
                      void *context);
