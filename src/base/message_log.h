// The message log: a ring of 1000 lines of at most 127 characters, of which at
// most 5 are shown; the newest stays at least 2 s, then one line hides every 5 s.
// Every line also goes to the installed sink (the log file). Text is always
// taken as data. Called from the game thread only.
#pragma once

enum { MESSAGE_LINES = 1000, MESSAGE_LENGTH = 127, MESSAGE_VISIBLE = 5 };

struct message_log_state {
  char lines[MESSAGE_LINES][MESSAGE_LENGTH + 1];
  int write_index;
  int visible;
  double next_expiry;
};

extern message_log_state message_log;

// Where posted lines go besides the ring; filled in by a higher layer (the
// platform's log file). An empty entry does nothing.
struct message_sink_ops {
  void (*write_line)(const char *text);
};
// Installs the sink (the table must outlive its use; nullptr removes it).
void message_sink_install(const message_sink_ops *ops);
const message_sink_ops *message_sink_installed();
// The clock (seconds) the ring times its lines by; nullptr reads as 0.
void message_log_set_clock(const double *clock);
const double *message_log_clock();

void post_message(const char *text);
// Like post_message with a printf format of the program's own.
void post_messagef(const char *format, ...) __attribute__((format(printf, 1, 2)));
// To the sink only, not the ring (for failures that end the program).
void message_sink_write(const char *text);
void message_log_clear();
// Hides one line when `clock` has passed the expiry time.
void message_log_expire(double clock);
// The i-th visible line, 0 the oldest shown; nullptr past the visible count.
const char *message_log_visible(int i);
