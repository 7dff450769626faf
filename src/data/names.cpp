// Names read from files (tracks, demos, riding lines) turned into data names
// that stay inside the data roots.
#include <cstring>

#include "data/data.h"

namespace {

// A relative path with no empty, "." or ".." part and no "\" or ":": it can
// only name something under the folder it is joined to.
bool relative_path_ok(const char *p) {
  if (!p[0] || strchr(p, '\\') || strchr(p, ':')) return false;
  const char *part = p;
  for (;;) {
    const char *end = strchr(part, '/');
    size_t n = end ? (size_t)(end - part) : strlen(part);
    if (n == 0 || (n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.')) return false;
    if (!end) return true;
    part = end + 1;
  }
}

}  // namespace

bool data_name_from_file(const char *name, const char *folder, char *out, size_t size) {
  if (!name || !out || size == 0) return false;
  const char *rest = name[0] == '@' ? name + 1 : name;
  if (!relative_path_ok(rest)) return false;
  size_t n = strlen(rest);
  size_t f = 0;
  if (name[0] != '@') {
    if (!folder || !relative_path_ok(folder)) return false;
    f = strlen(folder) + 1;
  }
  if (1 + f + n + 1 > size) return false;
  out[0] = '@';
  if (f) {
    memcpy(out + 1, folder, f - 1);
    out[f] = '/';
  }
  memcpy(out + 1 + f, rest, n + 1);
  return true;
}
