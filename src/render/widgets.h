// The menu frame and widget kit: a 4:3 frame with a pen the caller moves, and
// one-line widgets (label boxes, buttons, list rows, choices, number sliders,
// text fields, binding rows). Each widget draws at the current matrix and
// writes its hit rectangle (and a number its slider bar) into the place the
// caller's layout table gives it (nullptr: not recorded): window pixels, y
// growing downwards, valid from the frame in which it was last drawn. Drawing needs the HUD's
// projection (hud_begin). Main thread (GL context) only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "config/menu_items.h"

constexpr float menu_margin = 0.125f;
constexpr float MENU_BUTTON_WIDTH = 15;

// A plain labelled item: buttons, list rows and labels.
struct button_item {
  const char *label;
};

struct rgba {
  float r, g, b, a;
};
struct widget_colours {
  rgba box, text;
};
extern const widget_colours LABEL_COLOURS, VALUE_COLOURS, HIGHLIGHT_COLOURS, EVEN_ROW_COLOURS, ODD_ROW_COLOURS,
    START_COLOURS, START_HIGHLIGHT_COLOURS, DETECTED_COLOURS, NOT_DETECTED_COLOURS;

// The pen (frame units) and the frame's pixels per unit, set by
// menu_frame_begin and moved by pen_move.
extern float pen[2];
extern float pixels_per_unit;

// Pushes the matrix and sets a 4:3 frame `u` units high, moved by (bx, by);
// pair with menu_frame_end.
void menu_frame_begin(float u, float bx, float by);
void menu_frame_end();
void pen_move(float dx, float dy);
// The hit rectangle of a one-line widget `w` units wide at the pen.
void widget_hit_rect(float w, int32_t rect[4]);
// Records it in the place, when there is one.
void widget_place_at_pen(float w, widget_place *place);

void draw_rect(const rgba &c, float x0, float y0, float x1, float y1);
// The texture (a GL texture name, non-zero) stretched over the rectangle,
// opaque, its top row at y0.
void draw_picture(uint32_t texture, float x0, float y0, float x1, float y1);
// align: 0 left, 0.5 centred, 1 right.
void draw_label_box(const char *text, const rgba &text_colour, const rgba &box_colour, float w, float align);

void widget_label(const button_item *item, widget_place *place, float w, float align, const rgba &text_colour,
                  const rgba &box_colour);
void widget_button(const button_item *item, widget_place *place, bool highlighted, float w, float align);
void widget_list_row(const button_item *item, widget_place *place, bool highlighted, float w, float align, int row);
void widget_choice(const choice_item *item, widget_place *place, bool highlighted, float w, float align, float split);
void widget_number(const number_item *item, widget_place *place, bool highlighted, float w, float align, float split);
// A number item's value as shown: whole numbers ("5") for items that step by
// whole numbers and hold one, else two decimals ("0.33"). No GL.
const char *number_item_text(const number_item *item, char *out, size_t size);
// `cursor` is the byte index of the text cursor.
void widget_text(const text_item *item, widget_place *place, bool highlighted, float w, float align, float split,
                 int cursor);
// `calibrating`: this binding is waiting for a key or an axis.
void widget_binding(const binding_item *item, widget_place *place, bool highlighted, float w, float align,
                    float split, bool calibrating);

// The darkened backdrop and version line every menu screen draws first.
void menu_background();

// Text at (x, y) of the current matrix, `scale` units high, with its shadow.
void draw_text_at(float x, float y, float scale, const rgba &colour, const char *text);

// What the graphics menu shows about the GL driver (texts are "NULL" where
// the driver gave none, and empty before the renderer started).
struct gl_driver_text {
  const char *vendor, *renderer, *version;
  bool shader_detected, fbo_detected;
};
gl_driver_text gl_driver_info();
// Sets the 2D projection of the menus for the frame being drawn; false when
// there is nothing to draw on (no GL context).
bool menu_projection_begin(int width, int height);
