// Small models gathered into a few draws: while a batch is open, the world
// pass's opaque bikes small on the screen and its small statues hand their
// lit meshes here instead of drawing them, each mesh turned into world space
// on the processor and appended to the group of its texture and maps, lit
// material and alpha test. Closing the batch draws each group with one call,
// the solid groups first and the ones with cut-outs after, in the order the
// models came (bikes nearest first), so the picture is the one they would
// have drawn themselves. The current blending, depth and fade state apply.
// Outside a batch nothing is gathered. Main thread (GL context) only.
#pragma once
#include <cstdint>

struct model_mesh;

struct model_batch_maps {
  uint32_t texture, normal_map, specular_map;  // 0: none
};

void model_batch_begin();
bool model_batch_open();
// One lit mesh; `matrix` (column-major, rigid) places it, nullptr when its
// positions are already in the world (a skinned rider).
void model_batch_add(const model_mesh *mesh, const float matrix[16], const model_batch_maps &maps, bool alpha_test);
// Draws what was gathered with the view's model-view matrix as it stands,
// and closes the batch.
void model_batch_end();
