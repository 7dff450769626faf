// ".jm" models (JM1, JM2 and the legacy single mesh): the reading step alone,
// which needs no GL, then the processor-side geometry a loaded model goes
// through (skinning from its rest pose).
#include "fuzz_support.h"
#include "render/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_put("a.jm", data, size);
  model *m = model_read(path.c_str());
  if (!m) return 0;
  // Every bone at rest: identity rotations (m0, m4, m8 after the origin).
  static float bone_data[(int)MODEL_BONES_MAX * (int)BONE_FLOATS];
  for (int b = 0; b < (int)MODEL_BONES_MAX; b++)
    for (int k : {3, 7, 11}) bone_data[b * (int)BONE_FLOATS + k] = 1;
  for (model_mesh *mesh = m; mesh; mesh = mesh->next)
    if (mesh->bone_count > 0) {
      model_bones bones = {mesh->bone_count, bone_data};
      model_skin(mesh, &bones);
    }
  model_free(m);
  return 0;
}
