// kv_datakit OUT_DIR: writes the game's own data (tracks, shapes, pictures,
// exhaust descriptions) into a staging folder, the same bytes on every run,
// and reports how many files and bytes it wrote.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "datakit.h"

int main(int argc, char **argv) {
  // An option is never taken for the folder: "--help" once wrote a whole tree
  // into a folder of that name.
  if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
    printf("usage: kv_datakit OUT_DIR\n");
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    fprintf(stderr, "usage: kv_datakit OUT_DIR\n");
    return 1;
  }
  if (!datakit_write_tree(argv[1])) return 1;
  long files = 0;
  unsigned long long bytes = 0;
  std::error_code ec;
  for (const auto &e : std::filesystem::recursive_directory_iterator(argv[1], ec))
    if (e.is_regular_file()) files++, bytes += e.file_size();
  printf("kv_datakit: %ld files, %.1f MB\n", files, bytes / 1048576.0);
  return 0;
}
