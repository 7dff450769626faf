// "pipeinfo" exhaust descriptions applied to an engine template.
#include "fuzz_support.h"
#include "sound/engine_voice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_put("a.pipeinfo", data, size);
  // Copies the template the function returns, so the loader writes into this local copy rather
  // than into the shared one.
  engine_template t = *engine_template_four_stroke();
  engine_template_load_pipeinfo(&t, path.c_str());
  // After loading, any tap offset outside 1..ENGINE_DELAY_LENGTH traps, so the fuzzer reports it
  // as a crash.
  for (int k = 0; k < ENGINE_TAPS; k++)
    if (t.tap_offsets[k] < 1 || t.tap_offsets[k] > ENGINE_DELAY_LENGTH) __builtin_trap();
  return 0;
}
