/*
 * Implements the slash commands typed on the chat line. console_find walks the command table in
 * order and returns the first entry whose word matches, and console_run passes that entry's
 * handler the argument text. Handlers read their numbers with strtod- and strtoll-based readers
 * that stop at the first value missing. They change the settings record, the viewed bike's
 * trackside camera or its pipe sound, or save the track info through the data save stream, and
 * they answer through post_message.
 */
#include "app/console.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/main_loop.h"
#include "base/kv_math.h"
#include "base/message_log.h"
#include "config/settings.h"
#include "data/data.h"
#include "data/safe_write.h"
#include "render/frame.h"
#include "replay/demo.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "sound/engine_sound.h"
#include "track/timing_gates.h"
#include "track/track_load.h"

bool console_is_command(const char *line) { return line && (line[0] == '/' || line[0] == '\\'); }

// ---- argument readers -------------------------------------------------------

// One number like "%f": false when none can be read at *p.
static bool read_float(const char **p, double *out) {
  char *end;
  // strtod skips leading whitespace, so successive calls read numbers separated by spaces. When
  // nothing is converted, end equals *p and the cursor stays put.
  double v = strtod(*p, &end);
  if (end == *p) return false;
  *p = end;
  *out = v;
  return true;
}

// One number like "%d", held to the 32-bit range instead of overflowing.
static bool read_int(const char **p, int32_t *out) {
  char *end;
  // The value is read as long long and then clamped, so "5000000000" gives INT32_MAX (2147483647)
  // rather than a wrapped value.
  long long v = strtoll(*p, &end, 10);
  if (end == *p) return false;
  *p = end;
  *out = v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : (int32_t)v;
  return true;
}

bool console_read_angles(const char *args, double *yaw, double *pitch) {
  // A null argument text reads as empty, so both readers simply fail.
  const char *p = args ? args : "";
  double y, x;
  // The second read starts where the first stopped, so "90 10" gives yaw 90 and pitch 10. strtod
  // also accepts "inf" and "nan", which the next line rejects.
  if (!read_float(&p, &y) || !read_float(&p, &x)) return false;
  if (!std::isfinite(y) || !std::isfinite(x)) return false;
  *yaw = y;
  *pitch = x;
  return true;
}

// ---- the commands -----------------------------------------------------------

bool console_trackinfo_text(char *out, int size) {
  // Checking size <= 0 here keeps the (size_t) conversion below from producing a huge buffer size.
  if (!track_state.loaded || !track_state.folder[0] || size <= 0) return false;
  const char *title = track_state.title[0] ? track_state.title : track_state.folder;
  char hash[2 * TRACK_DIGEST_SIZE + 1];
  // Each digest byte becomes two hex digits. The terminator each snprintf writes is overwritten by
  // the next byte, and the last one ends the string inside the 2*size+1 buffer.
  for (int i = 0; i < TRACK_DIGEST_SIZE; i++) snprintf(hash + 2 * i, 3, "%02x", track_state.digest[i]);
  int n = snprintf(out, (size_t)size, "dir=%s\nlongname=%s\nfirstlap=%d\nnormallap=%d\nhash=%s\n", track_state.folder,
                   title, (int)race_course.first_count, (int)race_course.normal_count, hash);
  // snprintf returns the length it wanted to write, so n >= size means the text was cut and is
  // reported as false.
  return n >= 0 && n < size;
}

static void cmd_savetrackinfo(const char *) {
  char text[4 * TRACK_NAME_SIZE];
  // Text that does not fit the buffer means nothing is saved, and no message is shown.
  if (!console_trackinfo_text(text, sizeof text)) return;
  char name[TRACK_NAME_SIZE + 16];
  snprintf(name, sizeof name, "@%s.trackinfo", track_state.folder);
  data_stream *s = data_save_begin(name);
  // If the stream can't begin, the error comes from data_save_error. Otherwise data_save_finish is
  // told whether data_puts succeeded. A zero result means the file was saved.
  int error = s ? data_save_finish(s, data_puts(s, text) >= 0) : data_save_error();
  if (error)
    data_save_report("track info", error);
  else
    post_messagef("Track info saved to %s.trackinfo", track_state.folder);
}

static void cmd_renderstats(const char *) { frame_render_stats(true); }

static void cmd_togglespy(const char *) {
  settings.spy = !settings.spy;
  post_message(settings.spy ? "Spy mode ON" : "Spy mode OFF");
}

static void cmd_bbopt(const char *args) {
  // Any integer is kept: the billboard pass bounds the lookahead itself.
  const char *p = args;
  int32_t v;
  // Without a number the old value stays, and the reply still reports the current value.
  if (read_int(&p, &v)) settings.billboard_optimize_lookahead = v;
  post_messagef("Billboard optimization window is now %d", (int)settings.billboard_optimize_lookahead);
}

static void cmd_pipe(const char *args) {
  const bike *b = bike_slot_bike(loop.viewed_slot);
  if (!b) return;
  bool two = b->spec.two_stroke != 0;
  // The defaults depend only on whether the viewed bike's spec is two-stroke.
  double length = two ? 1.75 : 5, spread = two ? 0.3 : 0.918207, gain = two ? -0.75 : -0.85;
  int32_t first = 0, last = 15;
  // Like "%f %f %f %d %d": reading stops at the first value that isn't there.
  const char *p = args;
  (void)(read_float(&p, &length) && read_float(&p, &spread) && read_float(&p, &gain) && read_int(&p, &first) &&
         read_int(&p, &last));
  // For "2.0 0.5", only length and spread change; gain, first = 0 and last = 15 keep their
  // defaults.
  if (engine_sound_set_pipe(loop.viewed_slot, (float)length, (float)spread, (float)gain, first, last))
    post_message("Pipe updated");
}

static void cmd_namedemo(const char *args) { post_message(demo_name_command(args)); }

static void cmd_camangle(const char *args) {
  double yaw, pitch;
  if (!console_read_angles(args, &yaw, &pitch)) {
    post_message("Usage: camangle <yaw> <pitch>");
    return;
  }
  // Valid angles with no viewed bike do nothing and give no reply.
  if (!bike_slot_bike(loop.viewed_slot)) return;
  // Brought into range here: a huge angle would stall the camera's own wrap.
  // fmod first: a huge finite yaw would overflow to infinity in radians.
  double y = std::remainder(std::fmod(yaw, 360.0) * PI / 180, 2 * PI), x = pitch * PI / 180;
  app_camera.trackside.yaw = (float)y;
  // Pitch is clamped to ±90° rather than wrapped.
  app_camera.trackside.pitch = (float)(x < -PI / 2 ? -PI / 2 : x > PI / 2 ? PI / 2 : x);
  // The rates are zeroed with the angles, so the camera starts still at the new aim.
  app_camera.trackside.yaw_rate = 0;
  app_camera.trackside.pitch_rate = 0;
  post_message("Camera aimed");
}

static void cmd_fov(const char *args) {
  post_message(number_set_from_text(&settings.fov, args) ? "fov set" : "Usage: fov <degrees>");
}

// The first matching entry wins. An exact word must be the whole text after the slash, so
// "/togglespy x" names no command.
const console_command console_commands[] = {
    {"savetrackinfo", true, cmd_savetrackinfo},
    {"renderstats", true, cmd_renderstats},
    {"togglespy", true, cmd_togglespy},
    {"bbopt", false, cmd_bbopt},
    {"pipe", false, cmd_pipe},
    {"namedemo", false, cmd_namedemo},
    {"camangle", false, cmd_camangle},
    {"fov", false, cmd_fov},
};
// The count is derived from the array's size, so adding an entry needs no other change.
const int console_command_count = (int)(sizeof console_commands / sizeof console_commands[0]);

const console_command *console_find(const char *line, const char **args) {
  if (!console_is_command(line)) return nullptr;
  const char *word = line + 1;
  for (int i = 0; i < console_command_count; i++) {
    const console_command &c = console_commands[i];
    size_t n = strlen(c.word);
    // A prefix entry compares only its own letters: "/fov 90" matches "fov" and gets "90" as its
    // arguments.
    if (c.exact ? strcmp(word, c.word) != 0 : strncmp(word, c.word, n) != 0) continue;
    // The arguments start one character after the word; a word that ends the
    // line has none (never a read past the terminator).
    if (args) *args = word[n] ? word + n + 1 : word + n;
    return &c;
  }
  return nullptr;
}

bool console_run(const char *line) {
  const char *args;
  const console_command *c = console_find(line, &args);
  if (!c) return false;
  // console_find always set args, so handlers never receive nullptr.
  c->handler(args);
  return true;
}
