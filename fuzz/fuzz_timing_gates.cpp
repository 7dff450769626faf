// "timing_gates".
#include "fuzz_support.h"
#include "track/timing_gates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_put("timing_gates", data, size);
  timing_gates_load(path.c_str());
  // Indexes -1 through 7, so each lookup also gets a negative index, whatever number of gates was
  // loaded.
  for (int32_t k = -1; k < 8; k++) {
    sequence_position(k);
    sequence_gate(k);
    segment_index(k);
  }
  timing_gates_reset();
  return 0;
}
