/*
 * Holds the one run_options record and its built-in defaults; memset zeroes every field not set
 * here, including each has_ flag and text buffer.
 */
#include "base/run_options.h"

#include <cmath>
#include <cstring>


run_options run_opts;

void run_options_defaults(run_options *o) {
  memset(o, 0, sizeof *o);
  o->learn_lines = true;
  o->max_detail_distance = 70;
  o->max_detail_fade_end = 75;
  o->depth = 16;
  o->show_paused = true;
  o->show_hud = true;
  o->chase_center[0] = 0;
  o->chase_center[1] = 2.52f;
  o->chase_center[2] = 0.52f;
  o->draw_ping = 1;
}
