/*
 * Looks up options and prints their help and manual-page text from a caller's table of rows.
 * option_find returns the first row in table order whose name or alias matches exactly.
 * option_print_usage and option_print_man_options walk the rows in order and skip any row whose
 * meaning is nullptr, so such a row can still be found but is never documented.
 */
#include "base/option_table.h"

#include <cstring>

const option_row *option_find(const option_table *t, const char *arg) {
  for (int32_t i = 0; i < t->count; i++) {
    const option_row *r = &t->rows[i];
    // The first matching row wins; a row whose alias is nullptr can be matched only by its name.
    if (strcmp(arg, r->name) == 0 || (r->alias && strcmp(arg, r->alias) == 0)) return r;
  }
  return nullptr;
}

static void row_synopsis(char *buf, size_t size, const option_row *r) {
  if (r->takes == OPTION_FLAG || !r->value_name)
    snprintf(buf, size, "%s", r->name);
  else if (r->takes == OPTION_OPTIONAL_VALUE)
    snprintf(buf, size, "%s [%s]", r->name, r->value_name);
  else
    snprintf(buf, size, "%s %s", r->name, r->value_name);
}

void option_print_usage(FILE *out, const option_table *t) {
  fprintf(out, "usage: %s %s\n", t->program, t->usage);
  for (int32_t i = 0; i < t->count; i++) {
    const option_row *r = &t->rows[i];
    if (!r->meaning) continue;
    char head[64];
    // The synopsis goes into a 64-byte buffer, and snprintf cuts off anything longer.
    row_synopsis(head, sizeof head, r);
    // A long synopsis gets a line of its own.
    if (strlen(head) > 20)
      fprintf(out, "  %s\n%23s", head, "");
    else
      fprintf(out, "  %-20s ", head);
    // A meaning may run over lines; later lines line up under the first.
    for (const char *p = r->meaning; *p; p++) {
      fputc(*p, out);
      // The p[1] check writes no indent after a newline that ends the meaning.
      if (*p == '\n' && p[1]) fprintf(out, "%23s", "");
    }
    fputc('\n', out);
  }
}

// man(7) text: a leading dot or quote starts a request, a backslash escapes.
static void man_text(FILE *out, const char *s) {
  bool line_start = true;
  for (; *s; s++) {
    // "\&" is a zero-width escape, so a leading dot or quote prints as text instead of starting a
    // request. Only the first character of s counts as a line start, because each newline is
    // written as a space.
    if (line_start && (*s == '.' || *s == '\'')) fputs("\\&", out);
    if (*s == '\\')
      fputs("\\e", out);
    else if (*s == '-')
      fputs("\\-", out);
    else if (*s == '\n')
      fputc(' ', out);
    else
      fputc(*s, out);
    line_start = false;
  }
}

void option_print_man_options(FILE *out, const option_table *t) {
  fputs(".SH OPTIONS\n", out);
  for (int32_t i = 0; i < t->count; i++) {
    const option_row *r = &t->rows[i];
    if (!r->meaning) continue;
    fputs(".TP\n.B ", out);
    man_text(out, r->name);
    if (r->takes != OPTION_FLAG && r->value_name) {
      // An optional value is shown as an italic name inside roman brackets, and a required value
      // as a bare italic name.
      fputs(r->takes == OPTION_OPTIONAL_VALUE ? " \\fR[\\fI" : " \\fI", out);
      man_text(out, r->value_name);
      fputs(r->takes == OPTION_OPTIONAL_VALUE ? "\\fR]" : "\\fR", out);
    }
    fputc('\n', out);
    man_text(out, r->meaning);
    fputc('\n', out);
  }
}
