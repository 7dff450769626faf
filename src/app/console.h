// Console commands typed into the chat line: one table of {word, exact,
// handler}. A line beginning with "/" or "\" names a command by the word after
// that character; an exact command must be the whole line, a prefix command
// matches the word's first letters and takes its arguments from one
// character after the word (none when the word ends the line). Replies go
// through post_message; text typed by the player is never used as a format.
// Settings the commands change live in the settings record, so the
// configuration file keeps them. Main thread only.
#pragma once

struct console_command {
  const char *word;
  bool exact;
  void (*handler)(const char *args);  // args never nullptr
};

extern const console_command console_commands[];
extern const int console_command_count;

// True when the line begins with "/" or "\".
bool console_is_command(const char *line);
// The command the line names and, through *args, its argument text; nullptr
// when the line is no known command.
const console_command *console_find(const char *line, const char **args);
// Runs the command the line names; false (nothing done) when it names none.
bool console_run(const char *line);

// The values "camangle" reads: yaw and pitch in degrees, both finite; false
// otherwise.
bool console_read_angles(const char *args, double *yaw, double *pitch);
// The ".trackinfo" text of the loaded track; false when no track is loaded
// or it does not fit `size`.
bool console_trackinfo_text(char *out, int size);
