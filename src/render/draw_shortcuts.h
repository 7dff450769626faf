// Ways the world pass skips work that would not show: the sky drawn after
// the ground into the pixels it left, bikes out of view skipped, opaque bikes
// drawn nearest first (the depth test then turns hidden parts away before
// shading), billboards and statues beside the view skipped. Each leaves the picture as it
// was; all are on, and tests turn them off to compare. Main thread only.
#pragma once

struct draw_shortcuts_record {
  bool sky_after_ground;
  bool bikes_culled;
  bool bikes_nearest_first;
  bool billboards_culled;
  bool statues_culled;
};
extern draw_shortcuts_record draw_shortcuts;
