#include "platform/script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/devices.h"
#include "platform/input.h"
#include "platform/keys.h"
#include "platform/log.h"
#include "platform/options.h"
#include "platform/video.h"

enum script_action { SCRIPT_KEY, SCRIPT_QUIT, SCRIPT_MOVE, SCRIPT_AXIS };

struct script_line {
  kv_time time;
  int action;
  int32_t code;
  int32_t pressed;
};

static std::vector<script_line> lines;
static size_t next_line;
static bool active;
static kv_time loaded_at;
static bool clock_restarted;
// The cursor position the last due "move" line set.
static bool cursor_moved;
static int32_t cursor_x, cursor_y;
// The latest event time the caller is taking events up to: a move waits for
// the tick whose events reach its time.
static bool cutoff_set;
static kv_time cutoff;

static void add_line(kv_time t, int action, int32_t code, int32_t pressed) {
  lines.push_back(script_line{t, action, code, pressed});
}

static char *trim(char *s) {
  while (isspace((unsigned char)*s)) s++;
  size_t n = strlen(s);
  while (n && isspace((unsigned char)s[n - 1])) s[--n] = 0;
  return s;
}

// The mouse buttons by their window names, known before the window's aliases.
static int32_t script_key_code(const char *name) {
  if (!strcmp(name, "cursor-left")) return MOUSE_LEFT_CODE;
  if (!strcmp(name, "cursor-middle")) return MOUSE_MIDDLE_CODE;
  if (!strcmp(name, "cursor-right")) return MOUSE_RIGHT_CODE;
  return key_code(name);
}

// One line: "<seconds> press|release|tap <key name>", "<seconds> type <text>",
// "<seconds> char <code>", "<seconds> move <x> <y>" (window pixels, y down),
// "<seconds> axis <n> <value>" (the script pad's axis n, -1..1) or
// "<seconds> quit"; blank lines and lines starting with "#" are skipped.
static bool parse_line(char *text, kv_time start, int number) {
  char *s = trim(text);
  if (!*s || *s == '#') return true;
  char *end;
  double at = strtod(s, &end);
  if (end == s || !(at >= 0 && at < 1e6)) {
    fprintf(stderr, "script line %d: bad time\n", number);
    return false;
  }
  s = end;
  while (isspace((unsigned char)*s)) s++;
  char *word = s;
  while (*s && !isspace((unsigned char)*s)) s++;
  size_t word_len = (size_t)(s - word);
  char *rest = trim(s);
  kv_time t = time_from_seconds(time_to_seconds(start) + at);
  auto is = [&](const char *w) { return word_len == strlen(w) && !strncmp(word, w, word_len); };
  if (is("quit")) {
    add_line(t, SCRIPT_QUIT, 0, 0);
    return true;
  }
  if (is("type")) {
    // Typed characters arrive one after another, a microsecond apart.
    for (int i = 0; rest[i]; i++) {
      kv_time ti = time_from_seconds(time_to_seconds(t) + i * 1e-6);
      add_line(ti, SCRIPT_KEY, (unsigned char)rest[i], 1);
    }
    return true;
  }
  if (is("char")) {
    char *num_end;
    long c = strtol(rest, &num_end, 10);
    if (num_end == rest || *num_end || c < 0 || c > 255) {
      fprintf(stderr, "script line %d: bad character code\n", number);
      return false;
    }
    add_line(t, SCRIPT_KEY, (int32_t)c, 1);
    return true;
  }
  if (is("move")) {
    char *x_end, *y_end;
    long x = strtol(rest, &x_end, 10);
    long y = strtol(x_end, &y_end, 10);
    while (isspace((unsigned char)*y_end)) y_end++;
    if (x_end == rest || y_end == x_end || *y_end || x < -100000 || x > 100000 || y < -100000 || y > 100000) {
      fprintf(stderr, "script line %d: bad cursor position\n", number);
      return false;
    }
    add_line(t, SCRIPT_MOVE, (int32_t)x, (int32_t)y);
    return true;
  }
  if (is("axis")) {
    char *n_end, *v_end;
    long axis = strtol(rest, &n_end, 10);
    double v = strtod(n_end, &v_end);
    while (isspace((unsigned char)*v_end)) v_end++;
    if (n_end == rest || v_end == n_end || *v_end || axis < 0 || axis >= SCRIPT_PAD_AXES || !(v >= -1 && v <= 1)) {
      fprintf(stderr, "script line %d: bad axis (an axis 0..%d and a value -1..1)\n", number, SCRIPT_PAD_AXES - 1);
      return false;
    }
    add_line(t, SCRIPT_AXIS, (int32_t)axis, (int32_t)(v * 32767));
    return true;
  }
  if (is("press") || is("release") || is("tap")) {
    int32_t code = script_key_code(rest);
    if (code < 0) {
      fprintf(stderr, "script line %d: unknown key \"%s\"\n", number, rest);
      return false;
    }
    if (is("tap")) {
      add_line(t, SCRIPT_KEY, code, 1);
      add_line(time_from_seconds(time_to_seconds(t) + 0.05), SCRIPT_KEY, code, 0);
    } else {
      add_line(t, SCRIPT_KEY, code, is("press") ? 1 : 0);
    }
    return true;
  }
  fprintf(stderr, "script line %d: unknown action\n", number);
  return false;
}

static void sort_lines() {
  // Stable insertion sort: lines at the same time keep their written order.
  for (size_t i = 1; i < lines.size(); i++)
    for (size_t j = i; j > 0 && time_before(lines[j].time, lines[j - 1].time); j--) {
      script_line tmp = lines[j];
      lines[j] = lines[j - 1];
      lines[j - 1] = tmp;
    }
}

bool script_load_text(const char *text, kv_time start) {
  script_stop();
  loaded_at = start;
  clock_restarted = false;
  bool ok = true;
  int number = 0;
  const char *p = text;
  while (*p) {
    const char *nl = strchr(p, '\n');
    size_t n = nl ? (size_t)(nl - p) : strlen(p);
    std::vector<char> line(p, p + n);
    line.push_back(0);
    number++;
    if (!parse_line(line.data(), start, number)) ok = false;
    p += n;
    if (*p) p++;
  }
  sort_lines();
  active = true;
  return ok;
}

bool script_start_from_option() {
  char path[1024];
  const char *name = option_text("script", nullptr, path, sizeof path);
  if (!name) return true;
  FILE *f = fopen(name, "rb");
  if (!f) {
    fprintf(stderr, "Can't open script \"%s\"\n", name);
    return false;
  }
  std::vector<char> text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (16u << 20)) text.insert(text.end(), buf, buf + n);
  fclose(f);
  text.push_back(0);
  if (strlen(text.data()) + 1 != text.size()) {
    fprintf(stderr, "Script \"%s\" is not a text file\n", name);
    return false;
  }
  bool ok = script_load_text(text.data(), input_time());
  log_printf("Input script \"%s\": %d events\n", name, (int)lines.size());
  return ok;
}

void script_restart_clock(kv_time now) {
  if (!active || clock_restarted) return;
  clock_restarted = true;
  double delay = time_to_seconds(now) - time_to_seconds(loaded_at);
  if (!(delay > 0)) return;
  for (size_t i = next_line; i < lines.size(); i++)
    lines[i].time = time_from_seconds(time_to_seconds(lines[i].time) + delay);
}

// Once a script moves the cursor, the "cursor" device reports the script's
// positions instead of the real pointer's.
static const input_device_ops SCRIPTED_CURSOR_OPS = {nullptr, nullptr, nullptr, nullptr, nullptr};
// The script pad has no backend: its axes hold what the axis lines set.
static const input_device_ops SCRIPT_PAD_OPS = {nullptr, nullptr, nullptr, nullptr, nullptr};

static void move_cursor(int32_t x, int32_t y) {
  input_device *d = device_find("cursor");
  if (!d || d->axis_count < 2) return;
  d->ops = &SCRIPTED_CURSOR_OPS;
  device_axis_set(d, 0, x);
  device_axis_set(d, 1, y);
}

void script_pump(kv_time now) {
  if (!active) return;
  while (next_line < lines.size() && !time_before(now, lines[next_line].time)) {
    const script_line &l = lines[next_line];
    if (l.action == SCRIPT_QUIT) {
      request_quit();
    } else if (l.action == SCRIPT_MOVE) {
      // The cursor moves in order with the keys: only once every earlier
      // event has been taken from the queue.
      if (input_queue_count() > 0 || (cutoff_set && time_before(cutoff, l.time))) break;
      cursor_moved = true;
      cursor_x = l.code;
      cursor_y = l.pressed;
      move_cursor(l.code, l.pressed);
    } else if (l.action == SCRIPT_AXIS) {
      // In order with the keys, as a move is.
      if (input_queue_count() > 0 || (cutoff_set && time_before(cutoff, l.time))) break;
      input_device *d = device_find(SCRIPT_PAD_NAME);
      if (!d) d = devices_add(SCRIPT_PAD_NAME, SCRIPT_PAD_AXES, 0, false, &SCRIPT_PAD_OPS, nullptr);
      if (d) device_axis_set(d, l.code, l.pressed);
    } else if (!input_queue_add(l.code, l.pressed, l.time)) {
      break;  // queue full: try again on the next pump
    }
    next_line++;
  }
}

bool script_active() { return active; }

void script_event_cutoff(const kv_time *t) {
  cutoff_set = t != nullptr;
  if (t) cutoff = *t;
}

bool script_cursor(int32_t *x, int32_t *y) {
  if (!cursor_moved) return false;
  *x = cursor_x;
  *y = cursor_y;
  return true;
}

void script_stop() {
  cursor_moved = false;
  lines.clear();
  next_line = 0;
  active = false;
}
