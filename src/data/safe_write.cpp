#include "data/safe_write.h"

#include <cstdio>
#include <cstring>

#include "data/data.h"
#include "platform/log.h"

namespace {

constexpr size_t PATH_SIZE = 4096;

// Root 0 + the name without its "@"; false when there is no root 0, the name
// is not an "@" name or the path does not fit.
bool personal_path(const char *data_name, const char *suffix, char *out, size_t size) {
  const char *root = data_roots(0);
  if (!root || !data_name || data_name[0] != '@' || !data_name[1]) return false;
  int n = snprintf(out, size, "%s%s%s", root, data_name + 1, suffix);
  return n > 0 && (size_t)n < size;
}

}  // namespace

bool data_save_safely(const char *data_name, bool (*write)(data_stream *s, void *context), void *context) {
  char temp[PATH_SIZE], target[PATH_SIZE];
  if (!write || !personal_path(data_name, ".tmp", temp, sizeof temp) ||
      !personal_path(data_name, "", target, sizeof target)) {
    log_printf("Can't save %s: no personal folder\n", data_name ? data_name : "(null)");
    return false;
  }
  // A plain path: a write never falls through to another root.
  data_stream *s = data_open(temp, "wb");
  bool ok = s != nullptr;
  if (ok) ok = write(s, context) && data_flush(s) == 0;
  if (s) data_close(s);
  if (ok) ok = data_rename(temp, target) == 1;
  if (!ok) {
    if (s) remove(temp);  // only what we created; a folder in the way stays
    log_printf("Can't save %s; the old file is kept\n", data_name);
  }
  return ok;
}
