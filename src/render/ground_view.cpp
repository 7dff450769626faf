// One frame of ground alone, drawn the way the world pass draws it.
#include <GL/gl.h>

#include <cmath>

#include "render/border_draw.h"
#include "render/ground.h"

void ground_view_frame(const float eye[3], const float forward[3], int width, int height, float fov,
                       bool depth_less) {
  ground_set_camera(eye, forward);
  ground_textures_update();
  glViewport(0, 0, width, height);
  // The half angle in radians is fov * pi / 360. A view wider than 4:3 takes fov as the horizontal
  // angle of a 4:3 frame and gains extra width; for example, at 1920x1080, 5760 > 4320, so tan_y =
  // tan(half) * 0.75 and tan_x = tan_y * 1.78. Otherwise fov spans the full width.
  double half = fov * M_PI / 360, tan_x, tan_y;
  if (width * 3 > height * 4) {
    tan_y = std::tan(half) * 0.75;
    tan_x = tan_y * width / height;
  } else {
    tan_x = std::tan(half);
    tan_y = tan_x * height / width;
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The near plane is at 0.25, so the frustum's edges there are the tangents divided by 4.
  glFrustum(-tan_x / 4, tan_x / 4, -tan_y / 4, tan_y / 4, 0.25, 5000);
  // Camera basis: f forward, r = f x up, u = r x f.
  double f[3] = {forward[0], forward[1], forward[2]};
  double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (double &v : f) v /= fl;
  double up[3] = {0, 1, 0};
  // Looking almost straight up or down makes f x (0,1,0) close to zero, so -z is used as the up
  // vector instead.
  if (std::fabs(f[1]) > 0.999) up[0] = 0, up[1] = 0, up[2] = -1;
  double r[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
  double rl = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  for (double &v : r) v /= rl;
  double u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
  // The matrix is column-major with rows r, u and -f. This is the inverse of the camera's
  // rotation.
  double m[16] = {r[0], u[0], -f[0], 0, r[1], u[1], -f[1], 0, r[2], u[2], -f[2], 0, 0, 0, 0, 1};
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(m);
  glTranslated(-eye[0], -eye[1], -eye[2]);
  glClearColor(0.196078f, 0.6f, 0.8f, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // With depth_less false, GL_ALWAYS makes each later draw overwrite earlier ones whatever its
  // depth.
  glDepthFunc(depth_less ? GL_LESS : GL_ALWAYS);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glEnable(GL_CULL_FACE);
  const float camera[3] = {eye[0], eye[1], eye[2]};
  border_ground_draw(camera);
  glDepthFunc(depth_less ? GL_LESS : GL_ALWAYS);
  ground_draw();
  // The fence passes the depth test where it lies exactly on the drawn ground.
  glDepthFunc(GL_LEQUAL);
  border_fence_draw(camera);
}
