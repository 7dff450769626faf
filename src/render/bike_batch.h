// Small bikes gathered into a few draws: while a batch is open, the world
// pass's opaque bikes small on the screen hand their lit meshes here instead
// of drawing them, each mesh turned into world space on the processor and
// appended to the group of its texture and maps, lit material and alpha test. Closing the batch draws each
// group with one call, the solid groups first and the ones with cut-outs
// after, in the order the bikes came (nearest first), so the picture is the
// one the bikes would have drawn themselves. Outside a batch nothing is
// gathered. Main thread (GL context) only.
#pragma once
#include <cstdint>

struct model_mesh;

void bike_batch_begin();
bool bike_batch_open();
struct bike_batch_maps {
  uint32_t texture, normal_map, specular_map;  // 0: none
};
// One lit mesh; `matrix` (column-major, rigid) places it, nullptr when its
// positions are already in the world (a skinned rider).
void bike_batch_add(const model_mesh *mesh, const float matrix[16], const bike_batch_maps &maps, bool alpha_test);
// Draws what was gathered with the view's model-view matrix as it stands,
// and closes the batch.
void bike_batch_end();
