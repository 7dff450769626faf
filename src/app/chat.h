// The chat line (menu screen 15): a one-line text entry with a history of the
// lines entered, and the scroll-back of the message view. A line that begins
// with "/" or "\" runs as a console command (app/console.h); any other line is
// a chat message for the race server, at most one every 2 s of the loop's
// clock (the first one always passes).
//
// The line holds at most CHAT_LINE_MAX characters (long enough for a full
// "namedemo" name); history entries hold a whole line. The record is one
// static instance reset by chat_reset. Main thread only.
#pragma once
#include <cstdint>

enum {
  CHAT_LINE_MAX = 2047,
  CHAT_ENTRY_SIZE = CHAT_LINE_MAX + 1,
  CHAT_HISTORY_MAX = 100,
  CHAT_VIEW_OFFSET_MAX = 950,
};
inline constexpr double CHAT_SPAM_INTERVAL = 2.0;  // seconds of the loop's clock

struct chat_state {
  char line[CHAT_ENTRY_SIZE];  // the line being edited, always terminated
  int32_t length;
  int32_t cursor;  // byte index 0..length
  // Entry 0 is the line being edited, 1 .. count - 1 earlier lines, newest first.
  char history[CHAT_HISTORY_MAX][CHAT_ENTRY_SIZE];
  int32_t history_count;  // 1 .. CHAT_HISTORY_MAX
  int32_t history_index;  // 0 .. history_count - 1
  int32_t view_offset;    // message view scroll-back, 0 .. CHAT_VIEW_OFFSET_MAX
  double last_chat_time;  // loop clock of the last message sent
  int64_t opened_frame;   // loop frame in which the chat key opened the line
};

extern chat_state chat;

// Empty line, empty history, no scroll-back, and a spam clock that lets the
// first message pass.
void chat_reset();
// The chat key: opens the line (menu 15, first item). The rest of this
// frame's presses are ignored, so the key's own character is not typed.
void chat_open();
// The key handler of menu 15: "enter"/"keypad enter" (or character 13) runs
// the line, "up"/"down" browse the history, "page up"/"page down" scroll the
// message view, "left"/"right" move the cursor, character 27 closes the
// line; characters 32..126 are inserted at the cursor, 8 deletes before it
// and 127 at it.
void chat_key(int32_t code);
// Replaces the line (cut to CHAT_LINE_MAX), cursor at the end.
void chat_set_line(const char *text);
// Draws the chat screen over the frame (nothing without a GL context).
void chat_draw(int width, int height);
