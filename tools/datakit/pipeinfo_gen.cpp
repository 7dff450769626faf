// The default exhaust descriptions: they restate the engine sound's built-in
// taps, so a bike without a description of its own sounds the same whether
// or not the file is found.
#include <cstdio>
#include <string>

#include "data/data.h"
#include "datakit.h"
#include "kit_names.h"

namespace {

bool write_text(const std::string &path, const std::string &text) {
  data_stream *s = data_open(path.c_str(), "wb");
  if (!s) return false;
  bool ok = data_write(s, text.data(), (int)text.size()) == (int)text.size() && data_flush(s) == 0;
  data_close(s);
  return ok;
}

}  // namespace

bool pipeinfo_write_defaults(const char *root) {
  const std::string dir = root;
  const struct {
    const char *file, *text;
  } files[] = {
      {KIT_PIPEINFO_FOUR_STROKE,
       "# Four-stroke exhaust: length, spread and gain of taps 0-15\n"
       "pipe 5.0 0.918207 -0.85 0 15\n"},
      {KIT_PIPEINFO_TWO_STROKE,
       "# Two-stroke expansion chamber: length, spread and gain of taps 0-15\n"
       "pipe 1.75 0.3 -0.75 0 15\n"},
  };
  for (const auto &f : files)
    if (!write_text(dir + f.file, f.text)) {
      fprintf(stderr, "kv_datakit: can't write %s\n", (dir + f.file).c_str());
      return false;
    }
  return true;
}
