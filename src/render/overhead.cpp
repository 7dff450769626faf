/*
 * Draws a top-down map view and a side panel over it. overhead_begin must run first: it sets an
 * orthographic projection looking down on the world, clears the screen and draws the ground. The
 * statue pass, the marker shapes and the text are then drawn in world x/z at height MARK_Y. Each
 * marker helper sets its own flat, blended, depth-always state, so the helpers can be called in
 * any order. The panel functions draw in a HUD frame 64 units tall between a begin and end that
 * push and pop the model-view matrix.
 */
#include "render/overhead.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "base/kv_math.h"
#include "render/font.h"
#include "render/ground.h"
#include "render/hud.h"
#include "render/model.h"
#include "render/shader_programs.h"
#include "render/texture.h"
#include "render/world_pass.h"
#include "track/statues.h"

namespace {

// Marker height: above any ground, inside the projection's depth range.
constexpr float MARK_Y = 0;
constexpr float PANEL_UNITS = 64;

void colour(const rgba &c) { glColor4f(c.r, c.g, c.b, c.a); }

void flat_state() {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthFunc(GL_ALWAYS);
}

}  // namespace

// The ground is drawn at level GROUND_LEVELS unless full detail is asked for; the previous level
// is restored at the end.
void overhead_begin(const overhead_view &v) {
  const float focus[3] = {v.focus[0], 0, v.focus[1]}, none[3] = {0, 0, 0};
  ground_set_camera(focus, none);
  int saved_detail = ground.detail_level;
  if (!v.full_detail) ground.detail_level = GROUND_LEVELS;
  // Runs the ground texture update at least once even when texture_updates is 0 or negative.
  for (int k = 0; k < std::max(v.texture_updates, 1); k++) ground_textures_update();
  glViewport(0, 0, v.width, v.height);
  // Half-height is 0.75; half-width follows the aspect, so 800x600 gives 1.0. A zero height falls
  // back to 0.75.
  float tan_y = 0.75f, tan_x = v.height > 0 ? tan_y * (float)v.width / (float)v.height : tan_y;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-tan_x, tan_x, -tan_y, tan_y, -1000, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  select_program(0);
  static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  set_env_matrix(identity);
  glClearColor(0.2f, 0.2f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glDisable(GL_CULL_FACE);
  glDisable(GL_FOG);
  glDisable(GL_LIGHTING);
  // Turned 90° about x so the world's up axis points at the viewer.
  glRotatef(90, 1, 0, 0);
  glTranslatef(0, -1, 0);
  // At zoom 0, `extent` world units fill the view height 2·tan_y. For example, an extent of 500
  // gives s = 0.003. Each zoom step doubles the scale, and a non-positive extent counts as 1.
  float s = std::exp2(v.zoom) * 2 * tan_y / (v.extent > 0 ? v.extent : 1);
  glScalef(s, s, s);
  glTranslatef(-v.camera[0], 0, -v.camera[1]);
  glColor4f(1, 1, 1, 1);
  ground_draw();
  ground.detail_level = saved_detail;
}

// Light 0 gives only white ambient, so the filled pass shows textures evenly with no sun shading.
void overhead_statues(const float sun_vector[3]) {
  const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
  const float direction[4] = {sun_vector[0], sun_vector[1], sun_vector[2], 0};
  glLightfv(GL_LIGHT0, GL_POSITION, direction);
  glLightfv(GL_LIGHT0, GL_AMBIENT, white);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, black);
  glLightfv(GL_LIGHT0, GL_SPECULAR, black);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glEnable(GL_LIGHT0);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.75f);
  // Pass 0 draws every statue's triangles as black lines; pass 1 fills them lit and textured. Both
  // use LEQUAL depth and drop fragments with alpha at or below 0.75.
  for (int pass = 0; pass < 2; pass++) {
    if (pass == 0) {
      glDisable(GL_LIGHTING);
      glDisable(GL_TEXTURE_2D);
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      glColor4f(0, 0, 0, 1);
    } else {
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      glEnable(GL_LIGHTING);
      glEnable(GL_TEXTURE_2D);
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
      glColor4f(1, 1, 1, 1);
    }
    for (int i = 0; i < statues.count; i++) {
      const statue &st = statues.items[i];
      const model *m = model_by_id(st.model);
      // A statue whose model id no longer resolves is skipped.
      if (!m) continue;
      float mat[16];
      statue_matrix(st, mat);
      const float p[3] = {st.x, st.y, st.z};
      glPushMatrix();
      glMultMatrixf(mat);
      if (pass == 1) {
        if (st.texture) bind_texture(st.texture);
        bind_lit_material(st.texture, st.normal_map, st.spec_map);
      }
      model_draw_lit(m, p, nullptr);
      glPopMatrix();
    }
  }
  // Returns to the flat, depth-always state the markers expect.
  select_program(0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_LIGHTING);
  glDepthFunc(GL_ALWAYS);
}

void overhead_circle(float x, float z, float radius, const rgba &c, int segments) {
  flat_state();
  colour(c);
  glBegin(GL_LINE_LOOP);
  // A non-positive `segments` draws nothing.
  for (int k = 0; k < segments; k++) {
    float a = (float)(2 * PI * k / segments);
    glVertex3f(x + radius * std::cos(a), MARK_Y, z + radius * std::sin(a));
  }
  glEnd();
}

void overhead_ring(float x, float z, float radius, float width, const rgba &c) {
  flat_state();
  colour(c);
  // The inner radius is clamped at 0. The loop runs 33 steps, so k = 32 repeats angle 0 and closes
  // the strip.
  float r0 = std::max(radius - width / 2, 0.0f), r1 = radius + width / 2;
  glBegin(GL_QUAD_STRIP);
  for (int k = 0; k <= 32; k++) {
    float a = (float)(2 * PI * k / 32), ca = std::cos(a), sa = std::sin(a);
    glVertex3f(x + r0 * ca, MARK_Y, z + r0 * sa);
    glVertex3f(x + r1 * ca, MARK_Y, z + r1 * sa);
  }
  glEnd();
}

void overhead_line(float x0, float z0, float x1, float z1, const rgba &c) {
  flat_state();
  colour(c);
  glBegin(GL_LINES);
  glVertex3f(x0, MARK_Y, z0);
  glVertex3f(x1, MARK_Y, z1);
  glEnd();
}

void overhead_polyline(const float *xz, int count, bool closed, const rgba &c) {
  flat_state();
  colour(c);
  glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
  for (int k = 0; k < count; k++) glVertex3f(xz[2 * k], MARK_Y, xz[2 * k + 1]);
  glEnd();
}

void overhead_quad(float x0, float z0, float x1, float z1, const rgba &c) {
  flat_state();
  colour(c);
  glBegin(GL_QUADS);
  glVertex3f(x0, MARK_Y, z0);
  glVertex3f(x1, MARK_Y, z0);
  glVertex3f(x1, MARK_Y, z1);
  glVertex3f(x0, MARK_Y, z1);
  glEnd();
}

// Lays the text flat facing up, scaled to `height`, centred on x and shifted down half a line to
// centre on z. Depth is forced to always.
void overhead_text(float x, float z, float height, const rgba &c, const char *text) {
  glPushMatrix();
  glTranslatef(x, MARK_Y, z);
  glRotatef(-90, 1, 0, 0);
  glScalef(height, height, height);
  glTranslatef(-text_width(text) / 2, -0.5f, 0);
  glDepthFunc(GL_ALWAYS);
  draw_text(c.r, c.g, c.b, c.a, text);
  glPopMatrix();
}

// Starts at the HUD's top-left, scaled so PANEL_UNITS units span the HUD height and y runs
// negative downwards. Sets the pixel scale for that unit and puts the pen at the origin.
void overhead_panel_begin(int width, int height) {
  hud_begin(width, height);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(-hud_tan_x, hud_tan_y, -1);
  float s = 2 * hud_tan_y / PANEL_UNITS;
  glScalef(s, s, s);
  pixels_per_unit = (float)hud_pixels[1] / PANEL_UNITS;
  pen[0] = pen[1] = 0;
}

void overhead_panel_end() { glPopMatrix(); }

void overhead_panel_box(float w) {
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The box runs from the pen's y down one full panel height; a 0.25-unit strip to its right fades
  // to clear.
  float y0 = pen[1], y1 = -PANEL_UNITS + pen[1];
  glBegin(GL_QUADS);
  glColor4f(0, 0, 0, 0.5f);
  glVertex2f(0, y0);
  glVertex2f(0, y1);
  glVertex2f(w, y1);
  glVertex2f(w, y0);
  // The soft right edge.
  glVertex2f(w, y0);
  glVertex2f(w, y1);
  glColor4f(0, 0, 0, 0);
  glVertex2f(w + 0.25f, y1);
  glVertex2f(w + 0.25f, y0);
  glEnd();
}

void overhead_panel_text(const char *text, const rgba &c) { draw_text(c.r, c.g, c.b, c.a, text); }

// A zero texture draws nothing. The picture's top edge sits at y = 1, with texture t = 0 at the
// top.
void overhead_panel_picture(unsigned texture, float w, float h) {
  if (!texture) return;
  glEnable(GL_TEXTURE_2D);
  bind_texture(texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0); glVertex2f(0, 1);
  glTexCoord2f(0, 1); glVertex2f(0, 1 - h);
  glTexCoord2f(1, 1); glVertex2f(w, 1 - h);
  glTexCoord2f(1, 0); glVertex2f(w, 1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}
