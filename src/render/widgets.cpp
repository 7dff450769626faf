/*
 * Draws the menu widgets inside a 4:3 frame laid over the HUD's projection. menu_frame_begin
 * pushes the matrix and sets the shared pen and pixels_per_unit, and pen_move keeps them in step.
 * Each widget draws one line at the current matrix and turns the pen into window pixels for its
 * hit rectangle. Boxes are built from draw_rect and box_rects, with colours chosen by highlight or
 * row parity. All drawing belongs between menu_frame_begin and menu_frame_end, which pop the
 * matrix again.
 */
#include "render/widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <GL/gl.h>

#include "config/settings.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/gl_caps.h"
#include "render/hud.h"
#include "render/texture.h"

// Each entry is {box, text}, in the order of widget_colours' fields.
const widget_colours LABEL_COLOURS = {{0, 0, 0, 0.25f}, {0.9f, 0.9f, 0.9f, 1}};
const widget_colours VALUE_COLOURS = {{0.5f, 0.5f, 0.5f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const widget_colours HIGHLIGHT_COLOURS = {{0.9f, 0.9f, 0.9f, 0.8f}, {0, 0, 0, 1}};
const widget_colours EVEN_ROW_COLOURS = {{0.3f, 0.3f, 0.3f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const widget_colours ODD_ROW_COLOURS = {{0.2f, 0.2f, 0.2f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const widget_colours START_COLOURS = {{0, 1, 0, 0.3f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const widget_colours START_HIGHLIGHT_COLOURS = {{0, 1, 0, 0.8f}, {0.9f, 0.9f, 0.9f, 1}};
const widget_colours DETECTED_COLOURS = {{0, 1, 0, 0.5f}, {0.9f, 0.9f, 0.9f, 1}};
const widget_colours NOT_DETECTED_COLOURS = {{1, 0, 0, 0.5f}, {0, 0, 0, 1}};

float pen[2];
float pixels_per_unit;

void menu_frame_begin(float u, float bx, float by) {
  glPushMatrix();
  glLoadIdentity();
  float left_gap = 0, top_gap = 0;
  // A window wider than 4:3 gets a frame that fills its height with bars at the sides. For
  // example, at 1920x1080 with u = 30, pixels_per_unit is 36 and left_gap is (1920 - 1440) / 2 /
  // 36, about 6.67 units.
  if (hud_tan_x / hud_tan_y > 4.0f / 3.0f) {
    // At depth -1 the view spans ±hud_tan_y vertically, so this puts the origin at the frame's
    // top-left corner.
    glTranslatef(-4.0f / 3.0f * hud_tan_y, hud_tan_y, -1);
    // Scaled so that u units span the full height of 2 * hud_tan_y.
    float s = 2 * hud_tan_y / u;
    glScalef(s, s, s);
    pixels_per_unit = (float)hud_pixels[1] / u;
    left_gap = ((float)hud_pixels[0] - 4.0f / 3.0f * (float)hud_pixels[1]) / 2 / pixels_per_unit;
  } else {
    // A window narrower than 4:3 gets a frame that fills its width, and the unused height is split
    // above and below as top_gap.
    glTranslatef(-hud_tan_x, 0.75f * hud_tan_x, -1);
    float s = 1.5f * hud_tan_x / u;
    glScalef(s, s, s);
    pixels_per_unit = (float)hud_pixels[0] / (u * 4.0f / 3.0f);
    top_gap = ((float)hud_pixels[1] - 0.75f * (float)hud_pixels[0]) / 2 / pixels_per_unit;
  }
  glTranslatef(bx, by, 0);
  // The matrix's origin is the frame's corner, while the pen counts from the window's top-left.
  // That is why the gaps are added here, and top_gap is subtracted because frame y grows upwards.
  pen[0] = bx + left_gap;
  pen[1] = by - top_gap;
}

void menu_frame_end() { glPopMatrix(); }

void pen_move(float dx, float dy) {
  glTranslatef(dx, dy, 0);
  pen[0] += dx;
  pen[1] += dy;
}

// A line spans pen[1] to pen[1] + 1 in frame units, and the sign flip turns that into
// downward-growing pixels. For example, pen (2, -3), ppu 36 and w 15 give {72, 72, 612, 108}.
void widget_hit_rect(float w, int32_t rect[4]) {
  float ppu = pixels_per_unit;
  rect[0] = (int32_t)(pen[0] * ppu);
  rect[1] = (int32_t)((pen[1] + 1) * -ppu);
  rect[2] = (int32_t)((pen[0] + w) * ppu);
  rect[3] = (int32_t)(pen[1] * -ppu);
}

void widget_place_at_pen(float w, widget_place *place) {
  if (place) widget_hit_rect(w, place->rect);
}

void draw_rect(const rgba &c, float x0, float y0, float x1, float y1) {
  // Texturing is left off and blending left on; draw_picture restores the same state when it
  // finishes.
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(c.r, c.g, c.b, c.a);
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

void draw_picture(uint32_t texture, float x0, float y0, float x1, float y1) {
  glEnable(GL_TEXTURE_2D);
  bind_texture(texture);
  glDisable(GL_BLEND);
  // REPLACE ignores the vertex colour, so the picture shows unlit; MODULATE is put back afterwards
  // for other textured drawing.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(x0, y0);
  glTexCoord2f(1, 0);
  glVertex2f(x1, y0);
  glTexCoord2f(1, 1);
  glVertex2f(x1, y1);
  glTexCoord2f(0, 1);
  glVertex2f(x0, y1);
  glEnd();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
}

// The five rectangles of a box of inner width h: the frame is covered twice.
static void box_rects(const rgba &c, float x, float h) {
  // The box spans the line's height of 0 to 1 plus m on every side, so inner width h becomes h +
  // 2m wide.
  const float m = menu_margin;
  draw_rect(c, x - m, 1, x + h + m, 1 + m);
  draw_rect(c, x - m, -m, x + h + m, 0);
  draw_rect(c, x - m, 0, x, 1);
  draw_rect(c, x + h, 0, x + h + m, 1);
  draw_rect(c, x - m, -m, x + h + m, 1 + m);
}

void draw_label_box(const char *text, const rgba &tc, const rgba &bc, float w, float align) {
  float tw = text_width(text);
  // The box widens to fit text longer than w. Align then places the text in the slack: w 10, text
  // 4 and align 0.5 shift it by 3.
  float h = std::max(w, tw);
  box_rects(bc, 0, h);
  glPushMatrix();
  glTranslatef((h - tw) * align, 0, 0);
  draw_text(tc.r, tc.g, tc.b, tc.a, text);
  glPopMatrix();
}

void widget_label(const button_item *item, widget_place *place, float w, float align, const rgba &tc,
                  const rgba &bc) {
  widget_place_at_pen(w, place);
  draw_label_box(item->label, tc, bc, w, align);
}

void widget_button(const button_item *item, widget_place *place, bool highlighted, float w, float align) {
  const widget_colours &c = highlighted ? HIGHLIGHT_COLOURS : VALUE_COLOURS;
  widget_label(item, place, w, align, c.text, c.box);
}

void widget_list_row(const button_item *item, widget_place *place, bool highlighted, float w, float align,
                     int row) {
  // A highlight takes precedence over the even/odd row colouring.
  const widget_colours &c = highlighted ? HIGHLIGHT_COLOURS : row % 2 == 0 ? EVEN_ROW_COLOURS : ODD_ROW_COLOURS;
  widget_label(item, place, w, align, c.text, c.box);
}

// The label part and, moved right, a value box in the value colours.
static void label_and_value(const char *label, const char *value, bool highlighted, float w, float align,
                            float split) {
  const float m = menu_margin;
  // Each box reaches m past its inner width, so the label's outer edge and the value's both fall
  // exactly on w * split.
  draw_label_box(label, LABEL_COLOURS.text, LABEL_COLOURS.box, w * split - m, align);
  const widget_colours &c = highlighted ? HIGHLIGHT_COLOURS : VALUE_COLOURS;
  glPushMatrix();
  glTranslatef(w * split + m, 0, 0);
  draw_label_box(value, c.text, c.box, w * (1 - split) - m, align);
  glPopMatrix();
}

void widget_choice(const choice_item *item, widget_place *place, bool highlighted, float w, float align,
                   float split) {
  widget_place_at_pen(w, place);
  label_and_value(item->label, choice_name(item), highlighted, w, align, split);
}

void widget_binding(const binding_item *item, widget_place *place, bool highlighted, float w, float align,
                    float split, bool calibrating) {
  widget_place_at_pen(w, place);
  // The precisions cap how much of each name is copied into the buffer.
  char value[1200];
  if (calibrating)
    snprintf(value, sizeof value, "%s", "<<PRESS A KEY>>");
  else if (item->key_name[0])
    snprintf(value, sizeof value, "%.1023s", item->key_name);
  else if (item->axis_name[0])
    snprintf(value, sizeof value, "%.1000s %s", item->axis_name, item->high < 0 ? "(Negative)" : "(Positive)");
  else
    snprintf(value, sizeof value, "%s", "None");
  label_and_value(item->label, value, highlighted, w, align, split);
}

const char *number_item_text(const number_item *item, char *out, size_t size) {
  // Counts (laps, minutes, percentages) step in whole numbers and read as such.
  bool whole = item->step == std::floor(item->step) && item->value == std::floor(item->value);
  // For example, step 1 with value 5 shows "5", while step 0.25 with value 2 shows "2.00".
  snprintf(out, size, whole ? "%.0f" : "%.2f", item->value);
  return out;
}

void widget_number(const number_item *item, widget_place *place, bool highlighted, float w, float align,
                   float split) {
  const float m = menu_margin;
  widget_place_at_pen(w, place);
  char value[64], widest[64];
  number_item_text(item, value, sizeof value);
  // The value column is sized for the larger of maximum and 1000 at two decimals, so its width
  // does not change as the value does; a maximum of 100 sizes it for "1000.00".
  snprintf(widest, sizeof widest, "%.2f", std::max(item->maximum, 1000.0));
  float vw = text_width(widest);
  // d is where the value column starts. The label box gives up 3m, so its outer edge meets the
  // value box's at d - 2m, and the right-aligned value ends at w * split.
  float d = w * split - vw;
  draw_label_box(item->label, LABEL_COLOURS.text, LABEL_COLOURS.box, d - 3 * m, align);
  glPushMatrix();
  glTranslatef(d - m, 0, 0);
  draw_label_box(value, LABEL_COLOURS.text, LABEL_COLOURS.box, vw, 1);
  glPopMatrix();
  float x = w * split + m;
  // The bar's box starts at x, so its outer edge begins at w * split, where the value column ends.
  box_rects(highlighted ? HIGHLIGHT_COLOURS.box : VALUE_COLOURS.box, x, w - x);
  double range = item->maximum - item->minimum;
  // The fill fraction is clamped to 0..1, and an empty or inverted range draws no fill. With
  // minimum 0, maximum 200 and value 50, a quarter of the bar is filled.
  double f = range > 0 ? (item->value - item->minimum) / range : 0;
  f = f < 0 ? 0 : f > 1 ? 1 : f;
  rgba fill = highlighted ? rgba{0, 0, 0, 1} : rgba{0.9f, 0.9f, 0.9f, 0.8f};
  draw_rect(fill, x, 0, x + (w - x) * (float)f, 1);
  // The bar's horizontal extent is recorded in window pixels, counted from the same origin as the
  // hit rectangle.
  if (place) {
    place->bar[0] = (int32_t)((pen[0] + x) * pixels_per_unit);
    place->bar[1] = (int32_t)((pen[0] + w) * pixels_per_unit);
  }
}

void widget_text(const text_item *item, widget_place *place, bool highlighted, float w, float align, float split,
                 int cursor) {
  const float m = menu_margin;
  widget_place_at_pen(w, place);
  draw_label_box(item->label, LABEL_COLOURS.text, LABEL_COLOURS.box, w * split - m, align);
  const widget_colours &c = highlighted ? HIGHLIGHT_COLOURS : VALUE_COLOURS;
  glPushMatrix();
  glTranslatef(w * split + m, 0, 0);
  box_rects(c.box, 0, w * (1 - split) - m);
  // strnlen stops at the array's size, so length never exceeds the text's capacity.
  int length = (int)strnlen(item->text, sizeof item->text);
  // The cursor may sit one past the last character, where the block is drawn with the width of a
  // space.
  if (highlighted && cursor >= 0 && cursor <= length) {
    char before[TEXT_ITEM_CAPACITY];
    // before holds the first cursor bytes, and its width gives the block's left edge.
    snprintf(before, sizeof before, "%.*s", cursor, item->text);
    char under[2] = {cursor < length ? item->text[cursor] : ' ', 0};
    float x0 = text_width(before), x1 = x0 + text_width(under);
    // The opaque grey block is drawn before the text, so the character under the cursor stays
    // visible on top of it.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.5f, 0.5f, 0.5f, 1);
    glBegin(GL_QUADS);
    glVertex2f(x0, 0);
    glVertex2f(x1, 0);
    glVertex2f(x1, 1);
    glVertex2f(x0, 1);
    glEnd();
  }
  draw_text(c.text.r, c.text.g, c.text.b, c.text.a, item->text);
  glPopMatrix();
}

void menu_background() {
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(0, 0, -1);
  // At depth -1 the visible rectangle is ±hud_tan_x by ±hud_tan_y, so this rectangle covers the
  // whole view.
  draw_rect({0.2f, 0.2f, 0.2f, 0.5f}, -hud_tan_x, -hud_tan_y, hud_tan_x, hud_tan_y);
  glPopMatrix();
  version_label_draw();
}

void draw_text_at(float x, float y, float scale, const rgba &c, const char *text) {
  glPushMatrix();
  glTranslatef(x, y, 0);
  glScalef(scale, scale, scale);
  draw_text_shadowed(c.r, c.g, c.b, c.a, text);
  glPopMatrix();
}

gl_driver_text gl_driver_info() {
  // Before the renderer is ready, the texts are empty and both flags are false.
  if (!render_ready()) return {"", "", "", false, false};
  return {gl_caps.vendor ? gl_caps.vendor : "NULL", gl_caps.renderer ? gl_caps.renderer : "NULL",
          gl_caps.version ? gl_caps.version : "NULL", gl_caps.shader_detected, gl_caps.fbo_detected};
}

bool menu_projection_begin(int width, int height) {
  // A zero or negative size is refused before hud_begin is ever called.
  if (!render_ready() || width <= 0 || height <= 0) return false;
  hud_begin(width, height);
  return true;
}
