// The drawing baseline the GL benchmarks report against, measured in the
// same run: 32,768 textured triangles covering the view (a 128 x 128 grid of
// quads, one mipmapped 256 x 256 texture, depth test, one glDrawElements),
// then glFinish, with or without the swap. Needs the renderer started.
#pragma once
#include <GL/gl.h>

#include <chrono>
#include <vector>

#include "platform/video.h"
#include "render/texture.h"

namespace gl_baseline {

inline double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The baseline: a 128 x 128 grid of quads (32,768 triangles) over the whole
// view, one mipmapped 256 x 256 texture, depth test, one glDrawElements.
struct baseline_mesh {
  std::vector<float> xy, st;
  std::vector<unsigned> index;
  uint32_t texture = 0;
};
inline baseline_mesh &baseline() {
  static baseline_mesh m;
  if (m.texture && glIsTexture(m.texture)) return m;
  m = {};  // the renderer was restarted
  const int n = 128;
  for (int j = 0; j <= n; j++)
    for (int i = 0; i <= n; i++) {
      m.xy.push_back((float)i / n), m.xy.push_back((float)j / n);
      m.st.push_back((float)i / 16), m.st.push_back((float)j / 16);
    }
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      unsigned a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      for (unsigned v : {a, b, d, a, d, c}) m.index.push_back(v);
    }
  std::vector<unsigned char> chain;
  for (int side = 256; side >= 1; side /= 2)
    for (int k = 0; k < side * side; k++) {
      unsigned char v = (unsigned char)((k * 2654435761u) >> 24);
      chain.insert(chain.end(), {v, (unsigned char)(255 - v), 128, 255});
    }
  m.texture = create_texture(chain.data(), 256, 256, 4, true, true);
  return m;
}

inline void baseline_frame(bool swap) {
  int rect[4] = {0, 0, 0, 0};
  if (swap && !frame_begin(rect)) return;
  if (!swap) window_drawable_size(&rect[2], &rect[3]);
  baseline_mesh &m = baseline();
  glViewport(0, 0, rect[2], rect[3]);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, m.texture);
  glColor4f(1, 1, 1, 1);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, m.xy.data());
  glTexCoordPointer(2, GL_FLOAT, 0, m.st.data());
  glDrawElements(GL_TRIANGLES, (GLsizei)m.index.size(), GL_UNSIGNED_INT, m.index.data());
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnable(GL_CULL_FACE);
  glFinish();
  if (swap) frame_end();
}

// Seconds per baseline frame over a few frames, measured now.
inline double baseline_seconds(int frames, bool swap) {
  baseline_frame(swap);
  double t0 = now();
  for (int i = 0; i < frames; i++) baseline_frame(swap);
  return (now() - t0) / frames;
}

}  // namespace gl_baseline
