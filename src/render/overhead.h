// The overhead map view and its drawing kit, as the track editor uses it:
// the ground seen straight down in an orthographic projection (+x right, +z
// down the screen), the statues as wireframes and models, marker shapes laid
// in world coordinates on the map, and a flat panel frame in the top-left
// corner for widgets. Main thread (GL context) only; without a context the
// calls draw nothing.
#pragma once

#include "render/widgets.h"

struct overhead_view {
  int width, height;    // pixels
  float camera[2];      // world x, z at the centre
  float zoom;           // the view spans extent / 2^zoom vertically
  float extent;         // the terrain's side
  float focus[2];       // where the ground is refined (the cursor's ground point)
  bool full_detail;     // normal ground texture detail (else coarse blocks only)
  int texture_updates;  // ground texture updates this frame
};

// Steps 1-4: ground refinement and texture updates, viewport, projection,
// clear, the map's model view, the ground. The map's matrix stays current
// until overhead_panel_begin.
void overhead_begin(const overhead_view &v);
// Black wireframes of every statue, then the statues lit by white ambient light.
void overhead_statues(const float sun_vector[3]);

// Markers on the map (world x, z; drawn above everything).
void overhead_circle(float x, float z, float radius, const rgba &c, int segments);
// A band between radius - width / 2 and radius + width / 2.
void overhead_ring(float x, float z, float radius, float width, const rgba &c);
void overhead_line(float x0, float z0, float x1, float z1, const rgba &c);
// count points (x, z pairs); `closed` joins the last to the first.
void overhead_polyline(const float *xz, int count, bool closed, const rgba &c);
void overhead_quad(float x0, float z0, float x1, float z1, const rgba &c);
// Text lying flat on the ground, letters `height` units high, centred on (x, z).
void overhead_text(float x, float z, float height, const rgba &c, const char *text);

// The panel frame: 64 text units over the view height, origin at the top-left
// corner, the pen at (0, 0); y grows upwards, so rows go to negative y.
void overhead_panel_begin(int width, int height);
void overhead_panel_end();
// The panel's background: a box `w` wide over the whole height with a soft
// right edge.
void overhead_panel_box(float w);
// A line of text at the pen.
void overhead_panel_text(const char *text, const rgba &c);
// A texture drawn w x h units at the pen (top-left corner at the pen's row top).
void overhead_panel_picture(unsigned texture, float w, float h);
