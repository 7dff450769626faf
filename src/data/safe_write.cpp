// Save streams over the platform's temporary files, and the one way a failed
// save is told to the player.
#include "data/safe_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/message_log.h"
#include "data/data.h"
#include "data/data_internal.h"
#include "data/stream_internal.h"
#include "platform/fs.h"

namespace {

enum { KEPT_FAILURES = 8, FAILURE_TEXT = 128 };

struct save_failures {
  int count;  // every failure of the run
  char text[KEPT_FAILURES][FAILURE_TEXT];  // the last few, oldest first
};

thread_local int last_error;  // per thread: a worker may save beside the main thread
save_failures failures;

// The file behind a save name: root 0 + rest for "@rest", else the path itself.
bool save_path(const char *name, char *out) {
  if (!name || !name[0]) return false;
  if (name[0] != '@') {
    if (strlen(name) >= DATA_PATH_MAX) return false;
    snprintf(out, DATA_PATH_MAX, "%s", name);
    return true;
  }
  const char *root = data_roots(0);
  return root && name[1] && join_path(out, root, name + 1);
}

}  // namespace

data_stream *data_save_begin(const char *name) {
  char path[DATA_PATH_MAX];
  if (!save_path(name, path)) {
    last_error = data_roots(0) ? ENAMETOOLONG : ENOENT;
    return nullptr;
  }
  make_parent_folders(path);
  int error = 0;
  fs_temp_file *t = fs_temp_create(path, &error);
  if (!t) {
    last_error = error ? error : EIO;
    return nullptr;
  }
  data_stream *s = stream_create(fs_temp_stream(t), 0, DATA_UNBOUNDED);
  if (!s) {
    // Out of memory: stream_create closed the stream; the temporary goes too.
    char temp[DATA_PATH_MAX + 8];
    snprintf(temp, sizeof temp, "%s.tmp", path);
    remove(temp);
    last_error = ENOMEM;
    return nullptr;
  }
  s->temp = t;
  return s;
}

bool data_save_failed(const data_stream *s) { return s && s->temp && fs_temp_error(s->temp) != 0; }

int data_save_end(data_stream *s) {
  if (!s || !s->temp) {
    data_close(s);
    return last_error = EINVAL;
  }
  fs_temp_file *t = s->temp;
  s->temp = nullptr;
  s->file = nullptr;  // the temporary file owns the stream
  data_close(s);
  int error = fs_temp_commit(t);
  if (error) last_error = error;
  return error;
}

int data_save_finish(data_stream *s, bool wrote) {
  // A write failure of the file itself is the better reason than the writer's own.
  if (wrote || data_save_failed(s)) return data_save_end(s);
  data_close(s);
  return last_error = EIO;
}

void data_save_discard(data_stream *s) { data_close(s); }

int data_save_error() { return last_error; }

void data_save_report(const char *kind, int error) {
  char reason[160];
  fs_error_text(error ? error : EIO, reason, sizeof reason);
  char line[FAILURE_TEXT + 256];
  snprintf(line, sizeof line, "Can't save %s: %s", kind && kind[0] ? kind : "file", reason);
  post_message(line);
  if (failures.count >= KEPT_FAILURES)
    memmove(failures.text[0], failures.text[1], sizeof failures.text - sizeof failures.text[0]);
  int slot = failures.count < KEPT_FAILURES ? failures.count : KEPT_FAILURES - 1;
  snprintf(failures.text[slot], FAILURE_TEXT, "%.*s", FAILURE_TEXT - 1, line);
  failures.count++;
}

int data_save_failure_count() { return failures.count; }

const char *data_save_failure(int i) {
  int kept = failures.count < KEPT_FAILURES ? failures.count : KEPT_FAILURES;
  return i >= 0 && i < kept ? failures.text[i] : nullptr;
}

void data_save_failures_clear() { failures = {}; }

bool data_save_safely(const char *data_name, const char *kind, bool (*write)(data_stream *s, void *context),
                      void *context) {
  if (!write || !data_name || data_name[0] != '@') {
    data_save_report(kind, EINVAL);
    return false;
  }
  data_stream *s = data_save_begin(data_name);
  if (!s) {
    data_save_report(kind, last_error);
    return false;
  }
  int error = data_save_finish(s, write(s, context));
  if (error) data_save_report(kind, error);
  return error == 0;
}
