// Exhaust descriptions: one "pipeinfo" per bike graphics prefix and the two
// class defaults that restate the built-in four-stroke and two-stroke taps.
// Lines are "pipe L S G first last" with every field written. Within a class
// the brands' pipe lengths differ by 4 to 12 %, so they sound apart.
#include <cstdio>
#include <string>

#include "data/data.h"
#include "kit_pictures.h"

namespace {

struct pipe_line {
  float length, spread, gain;
  int first, last;
};

struct pipe_file {
  const char *name;
  pipe_line lines[2];
  int count;
};

const pipe_file PIPES[] = {
    // The built-in templates.
    {"@default250f.pipeinfo", {{5.0f, 0.918207f, -0.85f, 0, 15}}, 1},
    {"@default125.pipeinfo", {{1.75f, 0.3f, -0.75f, 0, 15}}, 1},
    // Four-strokes: header and silencer, a long pipe.
    {"@crf250.pipeinfo", {{4.6f, 0.9f, -0.85f, 0, 15}}, 1},
    {"@yz250f.pipeinfo", {{4.8f, 0.95f, -0.84f, 0, 15}}, 1},
    {"@kx250f.pipeinfo", {{5.0f, 0.918207f, -0.78f, 0, 11}, {2.4f, 0.5f, -0.15f, 12, 15}}, 2},
    {"@rmz250.pipeinfo", {{5.22f, 0.88f, -0.86f, 0, 15}}, 1},
    {"@yz250f_se.pipeinfo", {{4.4f, 1.1f, -0.82f, 0, 13}, {1.2f, 0.3f, -0.1f, 14, 15}}, 2},
    // Two-strokes: the expansion chamber's short, strong echo.
    {"@cr125.pipeinfo", {{1.62f, 0.28f, -0.75f, 0, 15}}, 1},
    {"@yz125.pipeinfo", {{1.69f, 0.3f, -0.74f, 0, 15}}, 1},
    {"@kx125.pipeinfo", {{1.76f, 0.32f, -0.76f, 0, 15}}, 1},
    {"@rm125.pipeinfo", {{1.84f, 0.3f, -0.73f, 0, 15}}, 1},
    {"@125sx.pipeinfo", {{1.55f, 0.26f, -0.77f, 0, 15}}, 1},
};

}  // namespace

bool pipeinfo_write(const std::string &root) {
  for (const pipe_file &f : PIPES) {
    std::string path = kit_file(root, f.name);
    data_stream *s = data_open(path.c_str(), "wb");
    bool ok = s != nullptr;
    if (ok) ok = data_printf(s, "# length spread gain first_tap last_tap (ft)\n") > 0;
    for (int k = 0; ok && k < f.count; k++) {
      const pipe_line &l = f.lines[k];
      ok = data_printf(s, "pipe %f %f %f %d %d\n", l.length, l.spread, l.gain, l.first, l.last) > 0;
    }
    if (s) ok = data_flush(s) == 0 && ok, data_close(s);
    if (!ok) {
      fprintf(stderr, "kv_datakit: can't write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}
