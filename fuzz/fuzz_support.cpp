/*
 * Gives every fuzz target one private data root, made once under /tmp, and writes, splits or
 * removes input files there. The game's home, data and log environment variables are pointed into
 * it. fuzz_put and fuzz_remove call fuzz_root first, so the root and its environment exist before
 * any file is touched.
 */
#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/data.h"
#include "platform/log.h"

static std::string root;

// Creates each parent folder of path in turn, starting at index 1 so a leading '/' never asks for
// an empty name. A mkdir that fails because the folder exists is ignored.
static void make_folders(const std::string &path) {
  for (size_t k = 1; k < path.size(); k++)
    if (path[k] == '/') mkdir(path.substr(0, k).c_str(), 0700);
}

const std::string &fuzz_root() {
  if (root.empty()) {
    char tmpl[] = "/tmp/kvfuzz.XXXXXX";
    const char *made = mkdtemp(tmpl);
    if (!made) abort();
    root = std::string(made) + "/";
    setenv("KV_HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    setenv("KOBA_LOGFILE", "/dev/null", 1);
    data_reset();
  }
  return root;
}

std::string fuzz_put(const char *name, const uint8_t *data, size_t size) {
  std::string path = fuzz_root() + name;
  make_folders(path);
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
  return path;
}

std::vector<std::string> fuzz_split(const uint8_t *data, size_t size, size_t count) {
  std::vector<std::string> parts;
  std::string all((const char *)data, size);
  size_t at = 0;
  while (parts.size() + 1 < count) {
    // With count 2, "a\n====\nb\n====\nc" gives "a" and "b\n====\nc": the last part keeps any
    // further separators.
    size_t sep = all.find("\n====\n", at);
    if (sep == std::string::npos) break;
    parts.push_back(all.substr(at, sep - at));
    at = sep + 6;
  }
  parts.push_back(all.substr(at));
  while (parts.size() < count) parts.push_back("");
  return parts;
}

void fuzz_remove(const char *name) { unlink((fuzz_root() + name).c_str()); }
