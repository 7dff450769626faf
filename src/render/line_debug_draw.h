// The robots' riding lines drawn over the scene with "--super-debug": every
// stored line as a white line strip, fading with distance from the camera
// (alpha clamp(1 - d^2 / 1000, 1/16, 1)), blended, without depth writes.
// Reads the line store, changes nothing. GL context required. Main thread only.
#pragma once

// Alpha of a line point at squared distance d2 from the camera.
float line_debug_alpha(double d2);
// Draws every stored line; the model view must hold the world transform.
// Returns the number of strips drawn.
int riding_lines_draw(const float camera_position[3]);
