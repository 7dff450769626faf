/*
 * Validates sphere lists against the reader's limits and writes them as a count followed by one
 * line per sphere. The output goes either into an open stream or into a new file through the save
 * layer, whose finish call is told whether every write succeeded.
 */
#include "track/shape_write.h"

#include <cmath>

#include "data/data.h"
#include "data/safe_write.h"

namespace {

bool spheres_ok(const collision_sphere *spheres, int count) {
  // A null array is accepted only for zero spheres.
  if (count < 0 || count > SHAPE_MAX_SPHERES || (count > 0 && !spheres)) return false;
  for (int i = 0; i < count; i++) {
    const collision_sphere &c = spheres[i];
    const float v[7] = {c.centre[0], c.centre[1], c.centre[2], c.radius, c.friction, c.stiffness, c.damping};
    for (float x : v)
      if (!std::isfinite(x)) return false;
  }
  return true;
}

}  // namespace

bool shape_write(data_stream *s, const collision_sphere *spheres, int count) {
  if (!s || !spheres_ok(spheres, count)) return false;
  // Each later printf runs only while the earlier ones succeeded, and a failed flush also fails
  // the write.
  bool ok = data_printf(s, "%d\n", count) >= 0;
  for (int i = 0; ok && i < count; i++) {
    const collision_sphere &c = spheres[i];
    ok = data_printf(s, "%f %f %f %f %f %f %f\n", c.centre[0], c.centre[1], c.centre[2], c.radius, c.friction,
                     c.stiffness, c.damping) >= 0;
  }
  return ok && data_flush(s) == 0;
}

bool shape_write_file(const char *name, const collision_sphere *spheres, int count) {
  // Validation comes before data_save_begin, so a refused list returns before any file is begun.
  if (!spheres_ok(spheres, count)) return false;
  data_stream *s = data_save_begin(name);
  if (!s) return false;
  bool ok = shape_write(s, spheres, count);
  return data_save_finish(s, ok) == 0;
}
