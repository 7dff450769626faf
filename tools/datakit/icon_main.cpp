// kv_icons OUT_DIR: the desktop icons at 48, 128 and 256 pixels.
#include <cstdio>

#include "icon_gen.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: kv_icons OUT_DIR\n");
    return 1;
  }
  return icon_write_all(argv[1]) ? 0 : 1;
}
