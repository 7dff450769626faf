// Replays committed fuzz inputs without a fuzzer: every file in
// <folder>/<target>/ goes through that target's entry point. A crash, a
// sanitizer report or a hang fails the test; a rejected input is normal.
#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct replay_target {
  const char *name;
  int (*run)(const uint8_t *, size_t);
};

#include "replay_table.inc"

static std::vector<std::string> list(const std::string &folder) {
  std::vector<std::string> out;
  if (DIR *d = opendir(folder.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    closedir(d);
  }
  return out;
}

int main(int argc, char **argv) {
  int count = 0;
  for (int a = 1; a < argc; a++)
    for (const replay_target &t : TARGETS)
      for (const std::string &file : list(std::string(argv[a]) + "/" + t.name)) {
        std::string path = std::string(argv[a]) + "/" + t.name + "/" + file;
        FILE *f = fopen(path.c_str(), "rb");
        if (!f) continue;
        std::vector<uint8_t> bytes;
        int c;
        while ((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
        fclose(f);
        printf("%s\n", path.c_str());
        fflush(stdout);
        t.run(bytes.data(), bytes.size());
        count++;
      }
  printf("%d inputs replayed\n", count);
  return 0;
}
