/*
 * Posted lines go into a ring at write_index, and visible counts how many of the newest are shown.
 * Each post also goes to the sink and sets the expiry 2 s past the ring clock. message_log_expire
 * hides one line per call once that time passes, and the next expiry then comes 5 s later.
 */
#include "base/message_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

message_log_state message_log;

static const message_sink_ops *sink;
static const double *ring_clock;

void message_sink_install(const message_sink_ops *ops) { sink = ops; }
const message_sink_ops *message_sink_installed() { return sink; }

void message_log_set_clock(const double *clock) { ring_clock = clock; }
const double *message_log_clock() { return ring_clock; }

void message_sink_write(const char *text) {
  if (sink && sink->write_line) sink->write_line(text);
}

void post_message(const char *text) {
  message_sink_write(text);
  char *line = message_log.lines[message_log.write_index];
  size_t n = strnlen(text, MESSAGE_LENGTH);  // longer lines are cut
  memcpy(line, text, n);
  line[n] = 0;
  // After 1000 posts the index wraps, and the oldest line is overwritten.
  message_log.write_index = (message_log.write_index + 1) % MESSAGE_LINES;
  if (message_log.visible < MESSAGE_VISIBLE) message_log.visible++;
  message_log.next_expiry = (ring_clock ? *ring_clock : 0) + 2;
}

void post_messagef(const char *format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  post_message(text);
}

void message_log_clear() { memset(&message_log, 0, sizeof message_log); }

void message_log_expire(double clock) {
  if (message_log.visible > 0 && clock > message_log.next_expiry) {
    message_log.visible--;
    message_log.next_expiry = clock + 5;
  }
}

const char *message_log_visible(int i) {
  if (i < 0 || i >= message_log.visible) return nullptr;
  // write_index - visible is the oldest shown line and can be negative. The double modulo brings
  // it into range, so write_index 2, visible 5 and i 0 give -3, which becomes 997.
  int index = message_log.write_index - message_log.visible + i;
  return message_log.lines[(index % MESSAGE_LINES + MESSAGE_LINES) % MESSAGE_LINES];
}
