#include "app/chat.h"

#include <cstring>

#include "app/console.h"
#include "app/main_loop.h"
#include "base/message_log.h"
#include "config/controls.h"
#include "net/session.h"
#include "render/chat_draw.h"

chat_state chat;

// Set when "enter" ran the line: the character 13 the keyboard sends right
// after the key, in the same frame, is the same press, not a second one.
static bool enter_key_ran;
static int64_t enter_key_frame = -1;

void chat_reset() {
  memset(&chat, 0, sizeof chat);
  chat.history_count = 1;
  // Far enough back that the first message is never taken for spam.
  chat.last_chat_time = -1e9;
  chat.opened_frame = -1;
}

void chat_open() {
  loop.menu_state = MENU_CHAT;
  loop.selected_item = 0;
  chat.opened_frame = loop.frames;
}

void chat_set_line(const char *text) {
  size_t n = text ? strnlen(text, CHAT_LINE_MAX) : 0;
  memcpy(chat.line, text ? text : "", n);
  chat.line[n] = 0;
  chat.length = (int32_t)n;
  chat.cursor = chat.length;
}

static void copy_entry(char *to, const char *from) {
  size_t n = strnlen(from, CHAT_LINE_MAX);
  memcpy(to, from, n);
  to[n] = 0;
}

// The entered line becomes entry 1, older entries move down (the oldest
// falls off at CHAT_HISTORY_MAX), entry 0 and the line start empty.
static void push_history() {
  int count = chat.history_count < CHAT_HISTORY_MAX ? chat.history_count + 1 : CHAT_HISTORY_MAX;
  for (int i = count - 1; i >= 2; i--) memcpy(chat.history[i], chat.history[i - 1], CHAT_ENTRY_SIZE);
  copy_entry(chat.history[1], chat.line);
  chat.history[0][0] = 0;
  chat.history_count = count;
  chat.history_index = 0;
  chat_set_line("");
}

static void browse_history(int step) {
  int next = chat.history_index + step;
  if (next < 0 || next >= chat.history_count) return;
  copy_entry(chat.history[chat.history_index], chat.line);
  chat.history_index = next;
  chat_set_line(chat.history[next]);
}

// A chat message: refused (and kept) within 2 s of the last one sent.
static bool send_chat(const char *text) {
  if (loop.clock - chat.last_chat_time < CHAT_SPAM_INTERVAL) {
    post_message("No one likes a spammer");
    return false;
  }
  chat.last_chat_time = loop.clock;
  net_chat_send(text);  // says "Not connected to server" itself
  return true;
}

static void run_line() {
  if (chat.length == 0) return;  // nothing to run or send
  bool done = console_is_command(chat.line) ? console_run(chat.line) : send_chat(chat.line);
  if (done) push_history();
}

static void insert_character(char c) {
  if (chat.length >= CHAT_LINE_MAX) return;
  memmove(chat.line + chat.cursor + 1, chat.line + chat.cursor, (size_t)(chat.length - chat.cursor + 1));
  chat.line[chat.cursor++] = c;
  chat.length++;
}

static void delete_at(int at) {
  if (at < 0 || at >= chat.length) return;
  memmove(chat.line + at, chat.line + at + 1, (size_t)(chat.length - at));
  chat.length--;
  if (chat.cursor > at) chat.cursor--;
}

static bool is_key(int32_t code, int32_t fixed) { return fixed >= 0 && code == fixed; }

void chat_key(int32_t code) {
  // The press that opened the line and whatever else came in its frame
  // (the key's own character above all) is not typed into it.
  if (loop.frames == chat.opened_frame) return;
  bool after_enter = enter_key_ran;
  enter_key_ran = false;
  if (is_key(code, fixed_keys.enter) || is_key(code, fixed_keys.keypad_enter)) {
    run_line();
    enter_key_ran = true;
    enter_key_frame = loop.frames;
  } else if (code == 13) {
    if (!after_enter || enter_key_frame != loop.frames) run_line();
  } else if (code == 27) {
    loop.menu_state = -1;
  } else if (is_key(code, fixed_keys.up)) {
    browse_history(1);
  } else if (is_key(code, fixed_keys.down)) {
    browse_history(-1);
  } else if (is_key(code, fixed_keys.page_up)) {
    if (chat.view_offset < CHAT_VIEW_OFFSET_MAX) chat.view_offset++;
  } else if (is_key(code, fixed_keys.page_down)) {
    if (chat.view_offset > 0) chat.view_offset--;
  } else if (is_key(code, fixed_keys.left)) {
    if (chat.cursor > 0) chat.cursor--;
  } else if (is_key(code, fixed_keys.right)) {
    if (chat.cursor < chat.length) chat.cursor++;
  } else if (code == 8) {
    delete_at(chat.cursor - 1);
  } else if (code == 127) {
    delete_at(chat.cursor);
  } else if (code >= 32 && code <= 126) {
    insert_character((char)code);
  }
}

void chat_draw(int width, int height) {
  chat_screen_view v = {};
  v.width = width;
  v.height = height;
  v.text = chat.line;
  v.length = chat.length;
  v.cursor = chat.cursor;
  v.view_offset = chat.view_offset;
  v.highlighted = loop.selected_item == 0;
  frame_draw_chat(v);
}
