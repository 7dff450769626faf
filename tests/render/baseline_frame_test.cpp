// The baseline frame paints the viewport and leaves the GL state it found:
// drawn before a game frame, it must change nothing that frame draws.
#include <GL/gl.h>

#include "asset_fixture.h"
#include "render/baseline_frame.h"

namespace {

using baseline_frame = asset_fixture;

TEST_F(baseline_frame, paints_the_view_and_keeps_the_state) {
  start();
  glViewport(0, 0, 64, 64);
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  glBindTexture(GL_TEXTURE_2D, 0);
  for (int i = 0; i < 2; i++) baseline_frame_draw(64, 64);  // the second reuses the mesh

  int magenta = 0;
  for (int y = 4; y < 64; y += 12)
    for (int x = 4; x < 64; x += 12) {
      unsigned char p[3];
      pixel(x, y, p);
      magenta += p[0] == 255 && p[1] == 0 && p[2] == 255;
    }
  EXPECT_EQ(magenta, 0);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  GLint mode = 0, bound = -1;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(bound, 0);
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_FLOAT_EQ(m[12], 1);
  EXPECT_FLOAT_EQ(m[13], 2);
  EXPECT_FLOAT_EQ(m[14], 3);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
}

}  // namespace
