// Command-line option tables: one row per option (its name, the value it
// takes, a one-line meaning and the function that applies it). The same rows
// drive parsing, `--help` and the manual page, so the three never disagree.
// Each program keeps its own rows and its own argument walk; this module only
// describes, looks up and prints them. No globals, no allocation.
#pragma once
#include <cstdint>
#include <cstdio>

enum option_takes { OPTION_FLAG, OPTION_VALUE, OPTION_OPTIONAL_VALUE };

// What an apply function returns besides an exit code (0 and up).
enum {
  OPTION_APPLIED = -1,      // go on with the next argument
  OPTION_VALUE_UNUSED = -2, // optional value not taken: it is the next argument
  OPTION_BAD_VALUE = -3,    // the program prints its bad-value message
};

struct option_row {
  const char *name;        // "--track"
  const char *alias;       // "-h", or nullptr
  option_takes takes;
  const char *value_name;  // "FOLDER" in the help, nullptr for a flag
  const char *meaning;     // one line; nullptr leaves the row out of the help
  // value is nullptr when a value-taking option was the last argument.
  int (*apply)(void *target, const char *value);
};

struct option_table {
  const char *program;  // "korvath"
  const char *usage;    // the text after "usage: PROGRAM "
  const option_row *rows;
  int32_t count;
};

// The row named by arg (or by its alias), or nullptr.
const option_row *option_find(const option_table *t, const char *arg);
// "usage: ..." then one line per documented row: "  --name VALUE   meaning".
void option_print_usage(FILE *out, const option_table *t);
// The OPTIONS section of a manual page, in man(7) macros.
void option_print_man_options(FILE *out, const option_table *t);
