/*
 * Draws the robots' stored riding lines as blended white line strips whose alpha falls with the
 * squared distance from the camera. riding_lines_draw turns off lighting, texturing and the alpha
 * test, and enables alpha blending without depth writes so that the strips overlay the scene.
 * Afterwards it turns depth writes back on, disables blending and resets the current colour to
 * opaque white.
 */
#include "render/line_debug_draw.h"

#include <GL/gl.h>

#include <algorithm>

#include "render/render_stats.h"
#include "robot/lines.h"

float line_debug_alpha(double d2) {
  // d2 differs from itself only when it is NaN, which gets the minimum alpha instead of being
  // passed into clamp.
  if (!(d2 == d2)) return 0.0625f;
  // For example, d2 = 400 gives 0.6, and any d2 of 937.5 or more gives the floor of 1/16.
  return (float)std::clamp(1 - d2 * 0.001, 0.0625, 1.0);
}

int riding_lines_draw(const float camera_position[3]) {
  if (lines.group_count <= 0 || !lines.groups) return 0;
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  int strips = 0;
  for (int g = 0; g < lines.group_count; g++)
    for (const riding_line &l : lines.groups[g].slots) {
      if (l.n <= 0 || !l.points) continue;
      glBegin(GL_LINE_STRIP);
      for (int i = 0; i < l.n; i++) {
        const line_point &p = l.points[i];
        double dx = p.x - camera_position[0], dy = p.y - camera_position[1], dz = p.z - camera_position[2];
        glColor4f(1, 1, 1, line_debug_alpha(dx * dx + dy * dy + dz * dz));
        glVertex3f(p.x, p.y, p.z);
      }
      glEnd();
      strips++;
      render_stats.draw_calls++;
    }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  return strips;
}
