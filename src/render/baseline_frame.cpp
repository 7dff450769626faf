/*
 * Builds a fixed grid mesh and its mipmapped texture once, keeps them in a function-local static
 * and rebuilds them when the texture no longer exists. It then draws the grid with every state it
 * needs set inside pushed attribute and matrix stacks, so the cost does not depend on what the
 * caller left bound.
 */
#include "render/baseline_frame.h"

#include <GL/gl.h>

#include <vector>

#include "render/texture.h"

namespace {

struct baseline_mesh {
  std::vector<float> xy, st;
  std::vector<unsigned> index;
  uint32_t texture = 0;
};

baseline_mesh &mesh() {
  static baseline_mesh m;
  if (m.texture && glIsTexture(m.texture)) return m;
  m = {};  // first use, or the renderer was restarted
  // 129 x 129 vertices cover the unit square, and the texture coordinates run from 0 to 8.
  const int n = 128;
  for (int j = 0; j <= n; j++)
    for (int i = 0; i <= n; i++) {
      m.xy.push_back((float)i / n), m.xy.push_back((float)j / n);
      m.st.push_back((float)i / 16), m.st.push_back((float)j / 16);
    }
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      // Corners a and b lie along one row, c and d one row up; each quad gives the triangles a b d
      // and a d c, which makes 2 x 128 x 128 = 32,768 triangles.
      unsigned a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      for (unsigned v : {a, b, d, a, d, c}) m.index.push_back(v);
    }
  std::vector<unsigned char> chain;
  // The levels run from 256 down to 1 texel a side, one after another, with four bytes per texel.
  for (int side = 256; side >= 1; side /= 2)
    for (int k = 0; k < side * side; k++) {
      unsigned char v = (unsigned char)((k * 2654435761u) >> 24);
      chain.insert(chain.end(), {v, (unsigned char)(255 - v), 128, 255});
    }
  m.texture = create_texture(chain.data(), 256, 256, 4, true, true);
  return m;
}

}  // namespace

void baseline_frame_draw(int width, int height) {
  baseline_mesh &m = mesh();
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, m.texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1, 1, 1, 1);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, m.xy.data());
  glTexCoordPointer(2, GL_FLOAT, 0, m.st.data());
  glDrawElements(GL_TRIANGLES, (GLsizei)m.index.size(), GL_UNSIGNED_INT, m.index.data());
  // Waits until the draw is complete, so the work is done before the call returns.
  glFinish();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
}
