// The chat line screen drawn over the frame: a dark veil, the last 50
// message lines (scrolled back by the view offset, the newest at the
// bottom) and the line being typed with its cursor. What it draws comes in
// as plain data; the line may be longer than the field, which then shows the
// part around the cursor. Main thread (GL context) only, except
// chat_visible_span, which needs no GL.
#pragma once
#include <cstdint>

struct chat_screen_view {
  int width, height;  // the view in pixels
  const char *text;   // the line, `length` bytes (need not be terminated)
  int length;
  int cursor;       // byte index 0..length
  int view_offset;  // lines scrolled back, >= 0
  bool highlighted;
};

// The field's width in text units and the most characters it shows at once.
extern const float CHAT_FIELD_WIDTH;
enum { CHAT_FIELD_CHARS = 127 };

// The span [*start, *end) of the line the field shows: it holds the cursor's
// cell, at most max_chars bytes and at most field_width text units (with the
// main font's advances), starting as early as that allows.
void chat_visible_span(const char *text, int length, int cursor, float field_width, int max_chars, int *start,
                       int *end);
// The screen in the HUD's projection (hud_begin first).
void chat_screen_draw(const chat_screen_view &v);
// hud_begin, then the screen; nothing without a GL context.
void frame_draw_chat(const chat_screen_view &v);
