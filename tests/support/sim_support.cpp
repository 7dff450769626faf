/*
 * Support for simulation tests: a check that a body's position and velocities are finite, and a
 * copy of the build's staged shape files into a test data root.
 */
#include "sim_support.h"

#include <cmath>
#include <string>

#include "data/data.h"
#include "track/shape.h"

bool body_finite(dBodyID b) {
  const dReal *p = dBodyGetPosition(b), *v = dBodyGetLinearVel(b), *w = dBodyGetAngularVel(b);
  for (int k = 0; k < 3; k++)
    if (!std::isfinite(p[k]) || !std::isfinite(v[k]) || !std::isfinite(w[k])) return false;
  return true;
}

bool install_generated_shapes(const temp_dir &home) {
  static const char *const files[] = {"generic_frame.shp", "generic_fork_upper.shp", "generic_fork_lower.shp",
                                      "generic_swingarm.shp", "front_wheel.shp", "rear_wheel.shp",
                                      "generic_rider.shp"};
  for (const char *name : files) {
    std::string bytes = read_file(std::string(KV_BUILD_DIR) + "/datakit-staging/" + name);
    // An empty read counts as missing, so a build without the staged files returns false here.
    if (bytes.empty() || !write_file(home.file(name), bytes)) return false;
  }
  // Both resets run only after every copy succeeded, so a failed install leaves the cached data as
  // it was.
  data_reset();
  shape_cache_clear();
  return true;
}
