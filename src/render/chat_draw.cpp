/*
 * Draws the chat screen through the HUD's projection: a translucent black veil over the whole
 * view, then in a menu frame fifty rows from the message ring, then, while a line is typed, the
 * slice of it that fits the field. chat_visible_span picks that slice from the main font's
 * advances, and the widget gets the cursor relative to the slice's start.
 */
#include "render/chat_draw.h"

#include <cstring>

#include <GL/gl.h>

#include "base/message_log.h"
#include "config/settings.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/hud.h"
#include "render/widgets.h"

static const float CHAT_WIDTH = 70.666664f;
static const float CHAT_SPLIT = 0.009481132f;
const float CHAT_FIELD_WIDTH = CHAT_WIDTH * (1 - CHAT_SPLIT) - menu_margin;

static float advance(char c) { return main_font.advance[(unsigned char)c]; }

void chat_visible_span(const char *text, int length, int cursor, float field_width, int max_chars, int *start,
                       int *end) {
  if (cursor < 0) cursor = 0;
  if (cursor > length) cursor = length;
  if (max_chars < 1) max_chars = 1;
  // The cursor's cell: the character under it, or a blank past the end.
  float cell = cursor < length ? advance(text[cursor]) : advance(' ');
  int s = 0;
  float before = 0;
  for (int i = 0; i < cursor; i++) before += advance(text[i]);
  while (s < cursor && (before + cell > field_width || cursor - s + 1 > max_chars)) before -= advance(text[s++]);
  int e = cursor;
  float width = before;
  while (e < length && e - s < max_chars && width + advance(text[e]) <= field_width) width += advance(text[e++]);
  *start = s;
  *end = e;
}

void chat_screen_draw(const chat_screen_view &v) {
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(0, 0, -1);
  draw_rect({0, 0, 0, 0.75f}, -hud_tan_x, -hud_tan_y, hud_tan_x, hud_tan_y);
  glPopMatrix();
  menu_frame_begin(53, 0.67f, -1);
  int offset = v.view_offset > 0 ? v.view_offset : 0;
  // Row 0 is the top; row 49 unscrolled reads write_index - 1, the newest line, and each step of
  // offset moves every row one entry older.
  for (int l = 0; l < 50; l++) {
    if (l == 49 && offset > 0) {
      draw_text_centred_shadowed(0.75f, 0.75f, 0.75f, 1, 0, CHAT_WIDTH, "^    ^    ^    ^    ^");
    } else {
      // A non-negative remainder: the ring index never goes below 0.
      int i = ((message_log.write_index - (50 - l + offset)) % MESSAGE_LINES + MESSAGE_LINES) % MESSAGE_LINES;
      draw_text_shadowed(0.75f, 0.75f, 0.75f, 1, message_log.lines[i]);
    }
    pen_move(0, -1);
  }
  if (v.text) {
    int start, end;
    chat_visible_span(v.text, v.length, v.cursor, CHAT_FIELD_WIDTH, CHAT_FIELD_CHARS, &start, &end);
    text_item field = {};
    field.label = "";
    field.max_length = CHAT_FIELD_CHARS;
    memcpy(field.text, v.text + start, (size_t)(end - start));
    field.text[end - start] = 0;
    pen_move(-0.67f, -0.375f);
    widget_text(&field, nullptr, v.highlighted, CHAT_WIDTH, 1, CHAT_SPLIT, v.cursor - start);
  }
  menu_frame_end();
}

void frame_draw_chat(const chat_screen_view &v) {
  if (!render_ready()) return;
  hud_begin(v.width, v.height);
  chat_screen_draw(v);
}
