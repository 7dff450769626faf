// Ways the world pass skips work that would not show: the sky drawn after
// the ground into the pixels it left, bikes out of view skipped, opaque bikes
// drawn nearest first (the depth test then turns hidden parts away before
// shading), billboards and statues beside the view skipped, bikes small on
// the screen drawn with their coarsest models and plain lighting (their
// finer shapes and surface maps fall within a pixel or two), and bikes of a
// middle size with their first coarser variant where their distance asks
// for finer, and opaque bikes' solid parts drawn without the alpha test,
// the rider first (the depth test then comes before shading), and the sky
// after the ground not drawn where every view ray meets the ground or its
// skirt within the far plane, and the bikes small on the screen and the
// small statues gathered into one draw a texture, maps and material. Each leaves the picture
// as it was, within a few levels; all are on, and tests turn them off to
// compare. Main thread only.
#pragma once

struct draw_shortcuts_record {
  bool sky_after_ground;
  bool bikes_culled;
  bool bikes_nearest_first;
  bool billboards_culled;
  bool statues_culled;
  bool small_bikes_plain;
  bool bikes_detail_by_size;
  bool bike_solids_untested;
  bool sky_cut_below_ground;
  bool small_models_batched;
};
extern draw_shortcuts_record draw_shortcuts;
