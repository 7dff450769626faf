/*
 * Decides and draws lens flares for the track's lights. flare_screen projects each flare's
 * position (or its direction, for vector flares) into view extents; work_out_fade reads back the
 * colour and depth under it and sets the fade, zero unless the pixel is bright and the depth
 * buffer holds nothing too near, else the edge fade. flares_draw works out every fade before
 * drawing any sprite, so no read-back sees another flare, then adds each element's textured square
 * at z = -1.
 */
#include "render/flares.h"

#include <GL/gl.h>

#include <cmath>

#include "config/settings.h"
#include "render/camera.h"
#include "render/frame.h"
#include "render/render_stats.h"
#include "render/texture.h"
#include "track/lighting.h"

bool flare_screen(const lens_flare &f, const float camera_position[3], const float camera_rotation[9], float tan_x,
                  float tan_y, float *sx, float *sy, float *depth) {
  float d[3];
  // A vector flare is a direction, so the camera position is not subtracted and camera movement
  // alone does not shift it on screen.
  for (int k = 0; k < 3; k++) d[k] = f.kind == FLARE_VECTOR ? f.position[k] : f.position[k] - camera_position[k];
  // View space: the rotation's columns are the camera axes.
  float v[3];
  for (int c = 0; c < 3; c++) v[c] = camera_rotation[c] * d[0] + camera_rotation[3 + c] * d[1] + camera_rotation[6 + c] * d[2];
  // The camera looks down its negative z, so only negative v[2] lies ahead; the negated test also
  // rejects NaN.
  if (!(v[2] < 0)) return false;
  *sx = v[0] / -v[2];
  *sy = v[1] / -v[2];
  *depth = -v[2];
  return std::fabs(*sx) <= tan_x && std::fabs(*sy) <= tan_y;
}

float flare_edge_fade(float sx, float sy, float tan_x, float tan_y) {
  // m is a 32nd of the smaller extent; each axis fades linearly over the last m before either
  // edge. Example: tan_x 1 and tan_y 0.75 give m about 0.0234, so sx -0.99, 0.01 from the left
  // edge, fades to about 0.43.
  float m = (tan_x < tan_y ? tan_x : tan_y) / 32;
  auto axis = [m](float s, float t) {
    float f = 1;
    if (s + t < m) f = (s + t) / m;
    if (t - s < m) f = (t - s) / m;
    return f < 0 ? 0.0f : f > 1 ? 1.0f : f;
  };
  float fx = axis(sx, tan_x), fy = axis(sy, tan_y);
  return fx < fy ? fx : fy;
}

float flare_depth_fraction(float depth_value) {
  // Turns the perspective depth for near 0.25 and far 5000 back into an eye distance, then scales
  // distance minus near by 1 / 4999.75: a value of 0 gives 0, a value of 1 gives 5000 and so about
  // 1.
  return (1250.0f / (5000.0f - 4999.75f * depth_value) - 0.25f) * 0.00020001f;
}

static void work_out_fade(lens_flare &f, const float camera_position[3], const float camera_rotation[9]) {
  f.fade = 0;
  const float tx = projection.tan_x, ty = projection.tan_y;
  float sx, sy, depth;
  if (!flare_screen(f, camera_position, camera_rotation, tx, ty, &sx, &sy, &depth)) return;
  // GL's window origin is the bottom-left corner, as sy grows upwards.
  int px = (int)std::floor((sx + tx) / (2 * tx) * projection.width);
  int py = (int)std::floor((sy + ty) / (2 * ty) * projection.height);
  if (px < 0 || py < 0 || px >= projection.width || py >= projection.height) return;
  unsigned char rgb[3];
  glReadPixels(px, py, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  if (rgb[0] <= 223 || rgb[1] <= 223 || rgb[2] <= 223) return;
  float z = 1;
  glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
  float fraction = flare_depth_fraction(z);
  float needed = 0.4f;
  if (f.kind == FLARE_POINT) {
    // A point flare needs the scene at its pixel at least as far away as the flare itself; other
    // kinds need a fixed 0.4 of the range.
    needed = (depth - 0.25f) * 0.00020001f;
    needed = needed < 0 ? 0 : needed > 1 ? 1 : needed;
  }
  if (fraction < needed) return;
  f.fade = flare_edge_fade(sx, sy, tx, ty);
}

void flares_draw(const float camera_position[3], const float camera_rotation[9]) {
  if (settings.lens_flare.selected != 1 || track_lighting.flare_count <= 0 || !render_ready()) return;
  for (int i = 0; i < track_lighting.flare_count; i++) work_out_fade(track_lighting.flares[i], camera_position, camera_rotation);
  glEnable(GL_BLEND);
  // Additive blending with alpha 1: each element adds its colour, scaled by the fade, to the
  // scene, and depth writes stay off while the sprites go down.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  const float tx = projection.tan_x, ty = projection.tan_y;
  for (int i = 0; i < track_lighting.flare_count; i++) {
    const lens_flare &f = track_lighting.flares[i];
    if (f.fade == 0) continue;
    float sx, sy, depth;
    if (!flare_screen(f, camera_position, camera_rotation, tx, ty, &sx, &sy, &depth)) continue;
    for (int e = 0; e < f.element_count && e < FLARE_MAX_ELEMENTS; e++) {
      const flare_element &el = f.elements[e];
      // The element sits at the flare's point scaled by b and turned by a: a 0 and b 1 put it on
      // the flare, b -1 mirrors it through the view centre.
      float cx = el.b * sx + el.a * sy, cy = el.b * sy - el.a * sx, s = el.size;
      bind_texture(el.texture);
      glColor4f(el.colour[0] * f.fade, el.colour[1] * f.fade, el.colour[2] * f.fade, 1);
      glBegin(GL_QUADS);
      glTexCoord2f(0, 1);
      // With the identity model view a vertex at z -1 lands where its (x, y) points in view
      // extents, so s is the square's half-size in extents.
      glVertex3f(cx - s, cy + s, -1);
      glTexCoord2f(0, 0);
      glVertex3f(cx - s, cy - s, -1);
      glTexCoord2f(1, 0);
      glVertex3f(cx + s, cy - s, -1);
      glTexCoord2f(1, 1);
      glVertex3f(cx + s, cy + s, -1);
      glEnd();
      render_stats.draw_calls++;
    }
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
}
