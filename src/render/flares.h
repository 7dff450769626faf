// Lens flares: screen-space sprites around bright lights the track's
// lighting names. A flare shows when the pixel under it is bright (all
// channels above 223) and nothing near stands in front of it, read back from
// the back buffer before the swap; it fades within m = min(tan_x, tan_y) / 32
// of the window's edges.
//
// Drawn last by the world pass, with the identity model view. Main thread
// (GL context) only, except the pieces below the drawing call.
#pragma once

struct lens_flare;

// Works out every flare's fade (read-backs) and draws the visible ones;
// nothing unless `lens_flare` is Yes and the track has flares.
void flares_draw(const float camera_position[3], const float camera_rotation[9]);

// --- pieces without GL (tests) -------------------------------------------------------
// Screen coordinates of a flare (view extents of the projection); false when
// it is behind the camera or outside the view. `depth` is its distance ahead.
bool flare_screen(const lens_flare &f, const float camera_position[3], const float camera_rotation[9], float tan_x,
                  float tan_y, float *sx, float *sy, float *depth);
// The fade near the window's edges, 0..1.
float flare_edge_fade(float sx, float sy, float tan_x, float tan_y);
// A depth-buffer value as a fraction of the way from the near to the far plane.
float flare_depth_fraction(float depth_value);
