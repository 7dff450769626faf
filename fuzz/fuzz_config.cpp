// The configuration file "@config".
#include "config/config_file.h"
#include "fuzz_support.h"

// The input is written as the config file, then parsed by config_read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_put("Korvath/config", data, size);
  config_read();
  return 0;
}
