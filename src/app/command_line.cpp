/*
 * Parses the game's command line against a table of option rows. Each row names an option, says
 * whether it takes a value, and holds a handler that writes into run_options, or into settings or
 * debug_level for a few. parse_command_line walks the arguments with an option_cursor, tries the
 * rows in table order through match_option, and takes one plain argument as the demo file. A
 * handler returns OPTION_APPLIED to go on, OPTION_BAD_VALUE for an error, or a status of 0 or
 * more, which ends the parse with that status. parse_info_options only looks for --help and
 * --version.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/settings.h"
#include "data/data.h"
#include "platform/log.h"
#include "base/version.h"

// Consumes the next argument when it matches and reports whether it did. A value follows either as
// the next argument or after '=', so "--width 800" and "--width=800" both give "800", while
// "--width2" does not match. A value-taking name given last matches with a null value. A lone "--"
// seen by a value-taking match sets end_of_options and is consumed, after which nothing matches.
bool match_option(option_cursor *c, const char *name, bool wants_value, const char **value) {
  // Cleared first, so the caller sees null unless a value was actually taken.
  if (value) *value = nullptr;
  if (c->remaining <= 0 || c->end_of_options) return false;
  const char *arg = *c->next;
  if (wants_value && strcmp(arg, "--") == 0) {
    c->end_of_options = true;
    c->next++;
    c->remaining--;
    return false;
  }
  size_t n = strlen(name);
  if (wants_value) {
    if (strcmp(arg, name) == 0) {
      c->next++;
      c->remaining--;
      if (c->remaining > 0) {
        *value = *c->next;
        c->next++;
        c->remaining--;
      }
      return true;
    }
    if (strncmp(arg, name, n) == 0 && arg[n] == '=') {
      *value = arg + n + 1;
      c->next++;
      c->remaining--;
      return true;
    }
    return false;
  }
  if (strcmp(arg, name) != 0) return false;
  c->next++;
  c->remaining--;
  return true;
}

// A decimal integer with an optional sign, as a "%d" conversion reads it.
static bool read_int(const char *text, int32_t *out) {
  // Values beyond the int32 range are clamped to its ends, so "99999999999" gives 2147483647.
  // Trailing text is ignored, so "12px" reads as 12.
  if (!text) return false;
  char *end;
  errno = 0;
  long long v = strtoll(text, &end, 10);
  if (end == text) return false;
  if (v > 2147483647LL) v = 2147483647LL;
  if (v < -2147483648LL) v = -2147483648LL;
  *out = (int32_t)v;
  return true;
}

// A finite float, as a "%f" conversion reads it.
static bool read_float(const char *text, float *out) {
  if (!text) return false;
  char *end;
  double v = strtod(text, &end);
  // Fails when there are no digits, on infinity, and on values too large for a float. For example,
  // "1e39" is refused although strtod reads it.
  if (end == text || !std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
  // strtod takes hexadecimal and "inf"/"nan" forms; the game's number reader doesn't.
  for (const char *p = text; p < end; p++)
    if (*p == 'x' || *p == 'X' || *p == 'n' || *p == 'N' || *p == 'i' || *p == 'I') return false;
  *out = (float)v;
  return true;
}

static int bad_arg(const char *option) {
  fprintf(stderr, "Bad arg for %s\n", option);
  return 1;
}

static void copy_text(char *dst, const char *src, bool *has) {
  if (!src) return;  // last argument: the setting stays unset
  // The text is cut to RUN_TEXT_CAPACITY - 1 characters plus the terminator.
  snprintf(dst, RUN_TEXT_CAPACITY, "%s", src);
  *has = true;
}

template <typename T>
static T clamp_to(T v, T lo, T hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// Handlers receive the options record as void *; this casts it back.
static run_options *opts(void *t) { return (run_options *)t; }

// Integer option with a clamp; a value that doesn't convert is an error.
static int set_int(const char *v, int32_t *field, int32_t lo, int32_t hi) {
  int32_t iv;
  if (!read_int(v, &iv)) return OPTION_BAD_VALUE;
  *field = clamp_to(iv, lo, hi);
  return OPTION_APPLIED;
}

// A float option clamped to [lo, hi]; a value that read_float refuses is an error.
static int set_float(const char *v, float *field, float lo, float hi) {
  float fv;
  if (!read_float(v, &fv)) return OPTION_BAD_VALUE;
  *field = clamp_to(fv, lo, hi);
  return OPTION_APPLIED;
}

// Integer option without a message: a bad value is ignored.
static int set_plain_int(const char *v, int32_t *field) {
  int32_t iv;
  if (read_int(v, &iv)) *field = iv;
  return OPTION_APPLIED;
}

// Just under FLT_MAX. It serves as the bound for options that have no real limit.
static const float BIG = 3.4e38f;

// Returns 0 as a status, which parse_command_line passes straight back, so parsing ends after the
// usage text.
static int opt_help(void *, const char *) {
  print_usage(stdout);
  return 0;
}
static int opt_version(void *, const char *) {
  printf("korvath %s\n", KV_VERSION);
  return 0;
}
// Each flag handler sets one field and uses the comma operator to return OPTION_APPLIED in the
// same expression.
static int opt_fugly(void *t, const char *) { return opts(t)->flat_shading = true, OPTION_APPLIED; }
static int opt_nosound(void *t, const char *) { return opts(t)->no_sound = true, OPTION_APPLIED; }
static int opt_novertexarrays(void *t, const char *) { return opts(t)->no_vertex_arrays = true, OPTION_APPLIED; }
static int opt_nolearn(void *t, const char *) { return opts(t)->learn_lines = false, OPTION_APPLIED; }
static int opt_debug(void *, const char *) { return debug_level = 1, OPTION_APPLIED; }
static int opt_super_debug(void *, const char *) { return debug_level = 2, OPTION_APPLIED; }
static int opt_practice(void *t, const char *) { return opts(t)->practice_mode = true, OPTION_APPLIED; }
static int opt_warp(void *t, const char *) { return opts(t)->warp = true, OPTION_APPLIED; }
// Out-of-range values are clamped rather than refused, so "--texture-detail 9" gives 4.
static int opt_texture_detail(void *t, const char *v) { return set_int(v, &opts(t)->texture_detail, 0, 4); }
static int opt_ground_texture_detail(void *t, const char *v) {
  return set_int(v, &opts(t)->ground_texture_drop, 0, 4);
}
static int opt_roostfrequency(void *t, const char *v) { return set_int(v, &opts(t)->roost_frequency, 0, 1000); }
static int opt_erode(void *t, const char *v) { return set_float(v, &opts(t)->erode, 0, 1); }
static int opt_detail(void *t, const char *v) { return set_float(v, &opts(t)->terrain_detail, -BIG, BIG); }
static int opt_max_detail_distance(void *t, const char *v) {
  float fv;
  if (!read_float(v, &fv)) return OPTION_BAD_VALUE;
  // The fade always ends 5 past the finest-detail distance, so 40 gives a fade end of 45.
  opts(t)->max_detail_distance = fv;
  opts(t)->max_detail_fade_end = fv + 5;
  return OPTION_APPLIED;
}
static int opt_lod_scale(void *t, const char *v) {
  return set_float(v, &opts(t)->lod_scale, 0.000001f, 1000000.0f);
}
static int opt_lod_bias(void *t, const char *v) { return set_float(v, &opts(t)->lod_bias, -BIG, BIG); }
static int opt_lock_fps(void *t, const char *v) { return set_float(v, &opts(t)->lock_fps, -BIG, BIG); }
static int opt_fake_lag(void *t, const char *v) {
  float fv;
  if (!read_float(v, &fv)) return OPTION_BAD_VALUE;
  // Converts milliseconds to seconds and clamps to 0..1: "250" gives 0.25 and "5000" gives 1.
  opts(t)->fake_lag = clamp_to(fv * 0.001, 0.0, 1.0);
  return OPTION_APPLIED;
}
static int opt_fake_loss(void *t, const char *v) { return set_int(v, &opts(t)->fake_loss, 0, 100); }
static int opt_record_audio(void *t, const char *v) {
  copy_text(opts(t)->record_audio, v, &opts(t)->has_record_audio);
  return OPTION_APPLIED;
}
static int opt_record_video(void *t, const char *) { return opts(t)->record_video = true, OPTION_APPLIED; }
static int opt_rotate_lineup(void *t, const char *v) {
  // A negative count is reduced into 0..39 so it never indexes before the lineup.
  int32_t iv;
  // For example, -3 gives ((-3 % GATE_COUNT) + GATE_COUNT) % GATE_COUNT = GATE_COUNT - 3. A value
  // that doesn't read leaves the setting as it was.
  if (read_int(v, &iv)) opts(t)->rotate_lineup = ((iv % GATE_COUNT) + GATE_COUNT) % GATE_COUNT;
  return OPTION_APPLIED;
}
static int opt_editor(void *t, const char *) { return opts(t)->editor_enabled = true, OPTION_APPLIED; }
static int opt_hidden_pause(void *t, const char *) { return opts(t)->show_paused = false, OPTION_APPLIED; }
static int opt_hidden_hud(void *t, const char *) { return opts(t)->show_hud = false, OPTION_APPLIED; }
// The row still takes a value, so the argument after "--bikes" is consumed and not read as a demo
// file.
static int opt_bikes(void *, const char *) {
  fprintf(stderr, "--bikes doesn't do anything anymore\n");
  return OPTION_APPLIED;
}
// Width and height go straight into settings, not run_options, with no range check.
static int opt_width(void *, const char *v) { return set_plain_int(v, &settings.xres); }
static int opt_height(void *, const char *v) { return set_plain_int(v, &settings.yres); }
static int opt_depth(void *t, const char *v) { return set_plain_int(v, &opts(t)->depth); }
static int opt_draw_fps(void *t, const char *v) { return set_plain_int(v, &opts(t)->draw_fps); }
static int opt_draw_time(void *t, const char *v) { return set_plain_int(v, &opts(t)->draw_time); }
static int opt_draw_ping(void *t, const char *v) { return set_plain_int(v, &opts(t)->draw_ping); }
static int opt_draw_render_stats(void *t, const char *v) { return set_plain_int(v, &opts(t)->draw_render_stats); }
static int opt_accurate_skip(void *t, const char *) { return opts(t)->accurate_skip = true, OPTION_APPLIED; }
static int opt_track(void *t, const char *v) {
  copy_text(opts(t)->track, v, &opts(t)->has_track);
  return OPTION_APPLIED;
}
static int opt_connect(void *t, const char *v) {
  // A leading "korvath:" is dropped, so "korvath:host:1234" is stored as "host:1234".
  if (v && strncmp(v, "korvath:", 8) == 0) v += 8;
  copy_text(opts(t)->server, v, &opts(t)->has_server);
  return OPTION_APPLIED;
}
static int opt_password(void *t, const char *v) {
  copy_text(opts(t)->password, v, &opts(t)->has_password);
  return OPTION_APPLIED;
}
static int opt_chase_center(void *t, const char *v) {
  float x, y, z;
  // Needs exactly three comma-separated numbers, such as "0,2.5,0.5". sscanf's %f reads "inf" and
  // "nan", so each value is also checked to be finite.
  if (!v || sscanf(v, "%f,%f,%f", &x, &y, &z) != 3 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
    return OPTION_BAD_VALUE;
  opts(t)->chase_center[0] = x;
  opts(t)->chase_center[1] = y;
  opts(t)->chase_center[2] = z;
  return OPTION_APPLIED;
}
// Returns 0 after opening the folder, which ends the parse there.
static int opt_open_home(void *, const char *) {
  open_home_folder();
  return 0;
}
static int opt_glfinish(void *t, const char *) { return opts(t)->glfinish = true, OPTION_APPLIED; }
static int opt_frame_stats(void *t, const char *v) {
  copy_text(opts(t)->frame_stats, v, &opts(t)->has_frame_stats);
  return OPTION_APPLIED;
}

// Tried in this order for each argument. The first value-taking row also
// takes a lone "--" (end of options), so flags come before it.
static const option_row ROWS[] = {
    {"--help", nullptr, OPTION_FLAG, nullptr, "print this help and exit", opt_help},
    {"--version", nullptr, OPTION_FLAG, nullptr, "print the version and exit", opt_version},
    {"--fugly", nullptr, OPTION_FLAG, nullptr, "flat shading, no textures", opt_fugly},
    {"--nosound", nullptr, OPTION_FLAG, nullptr, "no sound at all", opt_nosound},
    {"--novertexarrays", nullptr, OPTION_FLAG, nullptr, "draw without vertex arrays", opt_novertexarrays},
    {"--nolearn", nullptr, OPTION_FLAG, nullptr, "don't save the riding lines the robots learn", opt_nolearn},
    {"--debug", nullptr, OPTION_FLAG, nullptr, "more lines in the log", opt_debug},
    {"--super-debug", nullptr, OPTION_FLAG, nullptr, "even more lines in the log", opt_super_debug},
    {"--practice", nullptr, OPTION_FLAG, nullptr, "start in practice mode", opt_practice},
    {"--warp", nullptr, OPTION_FLAG, nullptr, "fast-forward: 100 ticks a frame, a new race when the leader finishes", opt_warp},
    {"--texture-detail", nullptr, OPTION_VALUE, "N", "texture detail drop, 0 (full) to 4", opt_texture_detail},
    {"--ground-texture-detail", nullptr, OPTION_VALUE, "N", "ground texture detail drop, 0 to 4",
     opt_ground_texture_detail},
    {"--roostfrequency", nullptr, OPTION_VALUE, "N", "dirt roost particles, 0 to 1000", opt_roostfrequency},
    {"--erode", nullptr, OPTION_VALUE, "F", "how fast the track wears, 0 to 1", opt_erode},
    {"--detail", nullptr, OPTION_VALUE, "F", "terrain detail", opt_detail},
    {"--max-detail-distance", nullptr, OPTION_VALUE, "FT", "distance of the finest terrain detail",
     opt_max_detail_distance},
    {"--lod-scale", nullptr, OPTION_VALUE, "F", "model level-of-detail scale", opt_lod_scale},
    {"--lod-bias", nullptr, OPTION_VALUE, "F", "model level-of-detail bias", opt_lod_bias},
    {"--lock-fps", nullptr, OPTION_VALUE, "FPS", "hold the frame rate at FPS", opt_lock_fps},
    {"--fake-lag", nullptr, OPTION_VALUE, "MS", "add MS milliseconds of network delay (testing)", opt_fake_lag},
    {"--fake-loss", nullptr, OPTION_VALUE, "PERCENT", "drop this share of datagrams (testing)", opt_fake_loss},
    {"--record-audio", nullptr, OPTION_VALUE, "FILE", "record the sound into FILE", opt_record_audio},
    {"--record-video", nullptr, OPTION_FLAG, nullptr, "save every frame as a picture", opt_record_video},
    {"--rotate-lineup", nullptr, OPTION_VALUE, "N", "move the lineup N gates along", opt_rotate_lineup},
    {"--editor", nullptr, OPTION_FLAG, nullptr, "enable the track editor", opt_editor},
    {"--hidden-pause", nullptr, OPTION_FLAG, nullptr, "don't show the pause sign", opt_hidden_pause},
    {"--hidden-hud", nullptr, OPTION_FLAG, nullptr, "hide the on-screen display", opt_hidden_hud},
    {"--bikes", nullptr, OPTION_VALUE, "N", nullptr, opt_bikes},  // kept so old scripts still run
    {"--width", nullptr, OPTION_VALUE, "PIXELS", "window or screen width", opt_width},
    {"--height", nullptr, OPTION_VALUE, "PIXELS", "window or screen height", opt_height},
    {"--depth", nullptr, OPTION_VALUE, "BITS", "colour depth", opt_depth},
    {"--draw-fps", nullptr, OPTION_VALUE, "0|1", "show the frame rate", opt_draw_fps},
    {"--draw-time", nullptr, OPTION_VALUE, "0|1", "show the clock", opt_draw_time},
    {"--draw-ping", nullptr, OPTION_VALUE, "0|1", "show the network round trip", opt_draw_ping},
    {"--draw-render-stats", nullptr, OPTION_VALUE, "0|1", "show drawing statistics", opt_draw_render_stats},
    {"--accurate-skip", nullptr, OPTION_FLAG, nullptr, "seek in demos tick by tick", opt_accurate_skip},
    {"--track", nullptr, OPTION_VALUE, "NAME", "start on this track", opt_track},
    {"--connect", nullptr, OPTION_VALUE, "HOST[:PORT]", "join the server at HOST", opt_connect},
    {"--password", nullptr, OPTION_VALUE, "TEXT", "the server's password", opt_password},
    {"--chase-center", nullptr, OPTION_VALUE, "X,Y,Z", "the point the chase camera circles", opt_chase_center},
    {"--open-home", nullptr, OPTION_FLAG, nullptr, "open the personal folder and exit", opt_open_home},
    {"--glfinish", nullptr, OPTION_FLAG, nullptr, "wait for the graphics card every frame", opt_glfinish},
    {"--frame-stats", nullptr, OPTION_VALUE, "FILE", "write a line of timings and counts a frame into FILE",
     opt_frame_stats},
};

const option_table KORVATH_OPTIONS = {"korvath", "[options] [DEMO.kvdemo]", ROWS, (int32_t)(sizeof ROWS / sizeof ROWS[0])};

void print_usage(FILE *out) {
  option_print_usage(out, &KORVATH_OPTIONS);
  fputs("\n"
        "A demo file given on the command line is played back.\n"
        "\n"
        "Environment:\n"
        "  KV_HOME              the game folder (data and release archive);\n"
        "                       by default the program's own folder\n"
        "  XDG_DATA_HOME        where the personal folder is made\n"
        "\n"
        "Personal folder: $XDG_DATA_HOME/Korvath/ (by default ~/.local/share/Korvath/):\n"
        "settings, demos, results, screenshots and the log of the last run, lastlog.txt.\n",
        out);
}

int parse_command_line(int argc, char **argv, run_options *o) {
  // Skips argv[0]. With argc 0 the cursor starts empty and the loop never runs.
  option_cursor c{argc > 0 ? argc - 1 : 0, argv + (argc > 0 ? 1 : 0), false};
  bool have_file = false;
  while (c.remaining > 0) {
    bool matched = false;
    // Rows are tried in table order, and the first match ends the search.
    for (int32_t i = 0; i < KORVATH_OPTIONS.count && !matched; i++) {
      const option_row *r = &KORVATH_OPTIONS.rows[i];
      const char *v;
      if (!match_option(&c, r->name, r->takes != OPTION_FLAG, &v)) continue;
      matched = true;
      int status = r->apply(o, v);
      // A bad value prints "Bad arg for" with the option name and returns 1. A status of 0 or
      // more, as from --help, is returned unchanged.
      if (status == OPTION_BAD_VALUE) return bad_arg(r->name);
      if (status >= 0) return status;
    }
    // A matched row has already moved the cursor. remaining can also have reached 0 when the last
    // argument was a lone "--" consumed without a match.
    if (matched || c.remaining <= 0) continue;
    // "--" may have been consumed by a value-taking option just now.
    const char *arg = *c.next;
    c.next++;
    c.remaining--;
    // After "--", even an argument beginning with '-' becomes the demo file. Before it, an unknown
    // dash argument is an error.
    if (arg[0] == '-' && !c.end_of_options) {
      fprintf(stderr, "bad option '%s'\n", arg);
      return 1;
    }
    // Only one demo file is accepted; a second plain argument fails with status 1.
    if (have_file) {
      fprintf(stderr, "Too many files!\n");
      return 1;
    }
    have_file = true;
    copy_text(o->demo, arg, &o->has_demo);
  }
  return PARSE_CONTINUE;
}

// Looks only for --help and --version, stopping at "--", and touches no run_options. The first one
// found runs, so "--version --help" prints only the version.
int parse_info_options(int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--") == 0) break;
    if (strcmp(argv[i], "--help") == 0) return opt_help(nullptr, nullptr);
    if (strcmp(argv[i], "--version") == 0) return opt_version(nullptr, nullptr);
  }
  return PARSE_CONTINUE;
}
