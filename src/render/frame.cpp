#include "render/frame.h"

#include <cstring>

#include <GL/gl.h>

#include "platform/video.h"
#include "render/gl_caps.h"
#include "render/render_assets.h"
#include "render/shader_programs.h"
#include "render/texture.h"
#include "sim/world.h"

static bool gl_ready;
static int view_width, view_height;

bool render_startup(bool flat_shading) {
  // The headless window has no context: no GL call may be made there.
  if (!gl_proc_address("glGetString")) return false;
  probe_gl_capabilities();
  set_initial_gl_state(flat_shading);
  render_assets_install();
  gl_ready = true;
  return true;
}

bool render_ready() { return gl_ready; }

void render_shutdown() {
  if (!gl_ready) return;
  render_assets_release();
  delete_shader_programs();
  gl_ready = false;
}

void frame_set_viewport(int width, int height) {
  view_width = width;
  view_height = height;
  if (gl_ready) glViewport(0, 0, width, height);
}

void frame_draw_view(int) {
  if (!gl_ready) return;
  update_texture_animations(sim.sim_tick);
  glClearColor(0.196078f, 0.6f, 0.8f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void frame_draw_hud(int) {}
void frame_draw_overlays() {}
void frame_draw_caption(const char *, int) {}

void frame_finish() {
  if (gl_ready) glFinish();
}

bool frame_read_rgb(unsigned char *rgb, int width, int height) {
  if (!gl_ready) {
    memset(rgb, 0, (size_t)width * (size_t)height * 3);
    return true;
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  return true;
}
