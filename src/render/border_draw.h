// The edge of the world as the player sees it: the fence along the terrain
// square's border (sim/border.h places it; this draws posts and two rails
// where the bikes meet it) and the ground beyond the square, a flat skirt
// out to the far plane in the ground's colour, so that nothing below the
// horizon is left undrawn. Both come from the terrain alone, for every
// track. Only the fence near the camera is drawn. Main thread (GL context).
#pragma once

// Before the ground, with depth function ALWAYS: the skirt beyond the square.
void border_ground_draw(const float camera[3]);
// After the ground, with depth function LEQUAL: the fence near the camera.
void border_fence_draw(const float camera[3]);
