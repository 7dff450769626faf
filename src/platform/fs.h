// File-system services the data layer needs from the operating system: folder
// listing, status, folder creation, the program's own path, the personal base
// folder, showing a folder in the desktop's file browser, and replacing a
// file safely (with faults that tests can inject). Paths use "/".
// Every call reports failure through its result and prints nothing.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct fs_status {
  int is_folder;
  int64_t size;  // bytes, for files
};

// 1 and the status when `path` exists and its status can be read (links are
// followed), else 0.
int fs_stat(const char *path, fs_status *out);
// 1 when the open stream refers to a folder.
int fs_stream_is_folder(FILE *f);
// Opens `path` for binary reading when it is a regular file (links followed);
// nullptr for anything else (folders, devices, FIFOs, sockets), without ever
// blocking on the open.
FILE *fs_open_regular(const char *path);

// Calls fn for every entry of the folder except "." and "..", in the order the
// system lists them. 0 when the folder can't be listed.
typedef void (*fs_entry_fn)(const char *entry_name, void *context);
int fs_list_folder(const char *path, fs_entry_fn fn, void *context);

// Creates one folder; 1 when it was created or already exists as a folder.
int fs_make_folder(const char *path);

// The program file's full path; 0 when it can't be told or doesn't fit.
int fs_program_path(char *buf, size_t size);
// The per-user data base folder without a trailing "/": $XDG_DATA_HOME when
// set and absolute, else $HOME/.local/share (HOME from the password database
// when unset or empty). 0 when unknown or it doesn't fit.
int fs_personal_base(char *buf, size_t size);

// Asks the desktop to show the folder, without waiting for it; nothing
// happens (and nothing is reported) when no opener is installed.
void fs_show_folder(const char *path);

// --- replacing a file safely ---------------------------------------------------
// A temporary file "<target>.tmp" beside the target takes the new content; the
// commit flushes it, forces it to disk, renames it over the target and forces
// the folder entry to disk, so the target is always either the old file whole
// or the new file whole, also after a crash or a power cut. Errors are errno
// values (0 for none); the first one met is the one reported.
struct fs_temp_file;

// Creates "<target_path>.tmp" afresh for writing, locked until it is renamed
// or removed (a file a killed save left at that name, or a link, is removed
// first; while another process holds that name, "<target_path>.tmp.<pid>" is
// used); nullptr and *error when it can't be created. The parent folder must
// exist.
fs_temp_file *fs_temp_create(const char *target_path, int *error);
// The stream the content is written to; owned by the temporary file.
FILE *fs_temp_stream(fs_temp_file *t);
// The first write error met so far (0 while every write has worked).
int fs_temp_error(const fs_temp_file *t);
// Flushes, forces to disk, closes and renames over the target; 0 on success.
// On failure the temporary file is removed and the target left as it was.
// Frees t either way.
int fs_temp_commit(fs_temp_file *t);
// Closes and removes the temporary file without touching the target; frees t.
void fs_temp_discard(fs_temp_file *t);

// Renames a finished file over another one and forces the folder entry to
// disk; 0 or the errno of the rename.
int fs_replace(const char *from_path, const char *to_path);
// The system's text for an errno value in lower case ("no space left on
// device"), in buf.
const char *fs_error_text(int error, char *buf, size_t size);

// Faults injected into the calls above, for tests: a temporary file that
// takes only `write_limit` bytes (negative: no limit) before its writes fail
// with `write_error` (ENOSPC when 0), and creation, the flush to disk and the
// rename failing with the given errno when nonzero.
struct fs_fault_plan {
  int64_t write_limit;
  int write_error;
  int create_error;
  int sync_error;
  int rename_error;
};
// Installs a plan (copied); nullptr removes every fault.
void fs_set_faults(const fs_fault_plan *plan);
