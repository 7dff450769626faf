#include "render/border_draw.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "render/render_stats.h"
#include "render/shader_programs.h"
#include "sim/border.h"
#include "track/heightfield.h"
#include "track/lighting.h"

namespace {

constexpr float SKIRT_REACH = 4500;  // ft beyond the square; the far plane is at 5000
constexpr float FENCE_VIEW = 400;    // ft from the camera within which the fence is drawn
constexpr float POST_SPACING = 8, POST_HALF = 0.25f, POST_HEIGHT = 4;
constexpr float RAIL_LOW[2] = {1.4f, 2.9f}, RAIL_HEIGHT = 0.6f;
constexpr float DIRT[3] = {0.50f, 0.40f, 0.28f}, WOOD[3] = {0.62f, 0.50f, 0.36f};

// A colour lit by the track's sun and ambient, for a face with normal n.
void lit_colour(const float base[3], const float n[3], float out[3]) {
  const lighting_state &l = track_lighting;
  float d = n[0] * l.sun_vector[0] + n[1] * l.sun_vector[1] + n[2] * l.sun_vector[2];
  if (!(d > 0)) d = 0;
  for (int k = 0; k < 3; k++) out[k] = std::min(1.0f, base[k] * (l.ambient[k] + l.global_ambient[k] + d * l.sun_color[k]));
}

// The ground colour: the dirt colour under the average baked shading of
// the square's edge (stored at half intensity).
void skirt_colour(float out[3]) {
  const heightfield &hf = terrain;
  const int n = hf.samples_per_side;
  double sum[3] = {0, 0, 0};
  int count = 0;
  if (hf.shading)
    for (int i = 0; i < n; i++)
      for (int e = 0; e < 4; e++) {
        const int x = e == 0 ? 0 : e == 1 ? n - 1 : i, z = e == 2 ? 0 : e == 3 ? n - 1 : i;
        const unsigned char *s = &hf.shading[((size_t)z * n + x) * 3];
        for (int k = 0; k < 3; k++) sum[k] += s[k];
        count++;
      }
  for (int k = 0; k < 3; k++) {
    const float shade = count ? (float)(2 * sum[k] / count / 255) : 1;
    out[k] = std::min(1.0f, DIRT[k] * shade);
  }
  if (!count) {
    const float up[3] = {0, 1, 0};
    lit_colour(DIRT, up, out);
  }
}

void begin_plain() {
  select_program(PROGRAM_NONE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
}

// Posts and rails along one side: the fence line runs along `along` (0 x,
// 2 z) at `fixed` on the other axis, from a to b (post positions).
void fence_side(int along, float fixed, float a, float b, float outward) {
  const int other = 2 - along;
  auto point = [&](float u, float y, float off, float out[3]) {
    out[along] = u;
    out[other] = fixed + off;
    out[1] = y;
  };
  float face_normal[3] = {0, 0, 0};
  face_normal[other] = -outward;  // the side the riders see
  float side_normal[3] = {0, 0, 0};
  side_normal[along] = 1;
  float front[3], side[3];
  lit_colour(WOOD, face_normal, front);
  lit_colour(WOOD, side_normal, side);
  const float start = std::ceil(a / POST_SPACING) * POST_SPACING;
  glBegin(GL_QUADS);
  for (float u = start; u <= b; u += POST_SPACING) {
    const float g = height_at(along == 0 ? u : fixed, along == 0 ? fixed : u);
    // Four faces of the post.
    const float us[2] = {u - POST_HALF, u + POST_HALF}, os[2] = {-POST_HALF, POST_HALF};
    float p[3];
    for (int f = 0; f < 4; f++) {
      glColor3fv(f < 2 ? front : side);
      float corners[4][2];  // (u, off)
      if (f < 2) {
        const float o = os[f];
        corners[0][0] = us[0], corners[0][1] = o, corners[1][0] = us[1], corners[1][1] = o;
      } else {
        const float uu = us[f - 2];
        corners[0][0] = uu, corners[0][1] = os[0], corners[1][0] = uu, corners[1][1] = os[1];
      }
      point(corners[0][0], g - 0.5f, corners[0][1], p), glVertex3fv(p);
      point(corners[1][0], g - 0.5f, corners[1][1], p), glVertex3fv(p);
      point(corners[1][0], g + POST_HEIGHT, corners[1][1], p), glVertex3fv(p);
      point(corners[0][0], g + POST_HEIGHT, corners[0][1], p), glVertex3fv(p);
    }
    // Two rails to the next post, on the riders' side of the posts.
    const float next = u + POST_SPACING;
    if (next > b) break;
    const float h2 = height_at(along == 0 ? next : fixed, along == 0 ? fixed : next);
    const float off = -outward * (POST_HALF + 0.02f);
    glColor3fv(front);
    for (float low : RAIL_LOW) {
      point(u, g + low, off, p), glVertex3fv(p);
      point(next, h2 + low, off, p), glVertex3fv(p);
      point(next, h2 + low + RAIL_HEIGHT, off, p), glVertex3fv(p);
      point(u, g + low + RAIL_HEIGHT, off, p), glVertex3fv(p);
    }
  }
  glEnd();
  render_stats.draw_calls++;
}

}  // namespace

void border_ground_draw(const float camera[3]) {
  (void)camera;
  const border_square sq = border_of(&terrain);
  if (!terrain.loaded) return;
  const heightfield &hf = terrain;
  const int n = hf.samples_per_side;
  const float e = hf.extent, s = hf.spacing, far = SKIRT_REACH;
  float colour[3];
  skirt_colour(colour);
  begin_plain();
  glColor3fv(colour);
  // Each side: a strip from the edge samples out to a flat rim at the lowest
  // height, its ends fanned out to the corners of the outer square.
  const float rim = hf.min_height;
  // About 64 quads a side: the terrain drawn over it hides where its inner
  // edge cuts across the edge samples.
  const int stride = std::max(1, (n - 1) / 64);
  for (int side = 0; side < 4; side++) {
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < n; i += stride) {
      const float u = i * s;
      float inner[3], outer[3];
      float t = (u / e) * (e + 2 * far) - far;  // the rim's matching point
      switch (side) {
        case 0:  // z = 0, outward -z
          inner[0] = u, inner[2] = 0, inner[1] = sample_height(&hf, i, 0);
          outer[0] = t, outer[2] = -far;
          break;
        case 1:  // z = e, outward +z
          inner[0] = u, inner[2] = e, inner[1] = sample_height(&hf, i, n - 1);
          outer[0] = t, outer[2] = e + far;
          break;
        case 2:  // x = 0, outward -x
          inner[2] = u, inner[0] = 0, inner[1] = sample_height(&hf, 0, i);
          outer[2] = t, outer[0] = -far;
          break;
        default:  // x = e, outward +x
          inner[2] = u, inner[0] = e, inner[1] = sample_height(&hf, n - 1, i);
          outer[2] = t, outer[0] = e + far;
          break;
      }
      outer[1] = rim;
      glVertex3fv(inner);
      glVertex3fv(outer);
    }
    glEnd();
    render_stats.draw_calls++;
  }
  (void)sq;
  glColor4f(1, 1, 1, 1);
  glEnable(GL_CULL_FACE);
}

void border_fence_draw(const float camera[3]) {
  const border_square sq = border_of(&terrain);
  if (!sq.active) return;
  begin_plain();
  const float lo = (float)sq.low, hi = (float)sq.high;
  // Each side's stretch within FENCE_VIEW of the camera.
  struct side_line {
    int along;
    float fixed, outward;
  };
  const side_line sides[4] = {{0, lo, -1}, {0, hi, 1}, {2, lo, -1}, {2, hi, 1}};
  for (const side_line &l : sides) {
    const int other = 2 - l.along;
    const float d = camera[other] - l.fixed;
    if (!(std::fabs(d) < FENCE_VIEW)) continue;
    const float half = std::sqrt(FENCE_VIEW * FENCE_VIEW - d * d);
    const float a = std::max(lo, camera[l.along] - half), b = std::min(hi, camera[l.along] + half);
    if (a < b) fence_side(l.along, l.fixed, a, b, l.outward);
  }
  glColor4f(1, 1, 1, 1);
  glEnable(GL_CULL_FACE);
}
