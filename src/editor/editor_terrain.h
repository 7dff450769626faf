// The editor's terrain tools: the height brushes (Raise, Lower, Smooth,
// Smudge, the gradient brushes), Snap, and the gradient tools (placement and
// profile editing). Every brush reads the heights of the last commit
// (`stroke_backup`), so one stroke moves a sample at most to its target.
// Heights stay unchanged while the terrain's deformation_locked is set; the
// status and refresh steps still run. Main thread only.
#pragma once

struct gradient;

// Profile value at position t of gradient g (0 for an empty profile).
float profile_value(const gradient *g, float t);
// Slope used at point k of the profile (the Hermite tangent rule).
float profile_slope(const gradient *g, int k);
// The current gradient's value at ground point (x, z); 0 without a current
// gradient, an empty profile, or a gradient shorter than GRADIENT_MIN_LENGTH.
float gradient_linear(float x, float z);
float gradient_radial(float x, float z);
bool gradient_usable(const gradient *g);
float gradient_length(const gradient *g);

// Profile reset: (0, 0) and (length, 0), both Line; no point selected.
void gradient_reset_profile(gradient *g);
// Appends the "New Gradient" one, from (S/2, S/2) to (0.5625 S, S/2), current.
void gradient_new();
// "Set From Terrain" on the current gradient.
void gradient_set_from_terrain();

// One step of a height brush (tools 0-3, 5-8) or of Snap (tool 4) at ground
// point (x, z), with the panel's Strength, Focus, Radius and SubMode.
void brush_step(int tool, float x, float z);
void snap_step(float x, float z);

// Press, drag (each tick while held) and release of the terrain tools 0-10.
void terrain_tool_press(float x, float z);
void terrain_tool_drag(float x, float z);
void terrain_tool_release();
// The selected profile point's "Slope" value.
float selected_point_slope();
