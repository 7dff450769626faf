// The editor's "edinfo" gradients, read into the editor's list and written
// back.
#include "data/data.h"
#include "editor/editor_files.h"
#include "editor/editor_state.h"
#include "fuzz_support.h"

// Whatever gradients the reader accepts are written back to edinfo.out, so the writer sees them
// too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_put("edinfo", data, size);
  data_stream *s = data_open(path.c_str(), "rb");
  if (!s) return 0;
  // The list and its selection are cleared before and after each input, so no gradients carry over
  // between runs.
  editor.gradients.clear();
  editor.current_gradient = -1;
  edinfo_read(s);
  data_close(s);
  std::string out = fuzz_root() + "edinfo.out";
  if (data_stream *w = data_open(out.c_str(), "w")) {
    edinfo_write(w);
    data_close(w);
  }
  editor.gradients.clear();
  editor.current_gradient = -1;
  return 0;
}
