/*
 * Fills the render fields of run_options from the global settings, clamping each source so that
 * out-of-range values still give usable results. With the defaults, ground detail 50 gives
 * terrain_detail 0.0025, texture levels 9 give a drop of 1, and resolution choice 2 gives 32 << 2
 * = 128.
 */
#include "config/run_options_derive.h"

#include <cmath>

#include "base/kv_math.h"
#include "config/settings.h"


void run_options_derive(run_options *o) {
  // A detail of 0 would divide by zero; the smallest step stands in for it.
  o->terrain_detail = (float)(0.125 / (settings.ground_detail.value > 0.01 ? settings.ground_detail.value : 0.01));
  o->ground_texture_drop = (int32_t)std::trunc(clamp(10 - settings.ground_texture_detail.value, 0.0, 10.0));
  o->ground_texture_size = 32 << (int)clamp((double)settings.ground_texture_dim.selected, 0.0, 5.0);
  double s = clamp(100 - settings.model_detail.value, 0.0, 100.0) * 0.02;
  // Below detail 50 the scale grows as a cube: detail 0 gives s = 2 and a scale of 8, while detail
  // 50 gives s = 1 and a scale of 1.
  o->lod_scale = (float)(s > 1 ? s * s * s : s);
  o->lod_bias = (float)(50 - 50 * clamp((settings.model_detail.value - 10) * 0.05, 0.0, 1.0));
  o->texture_detail = (int32_t)std::trunc(clamp(10 - settings.model_texture_detail.value, 0.0, 10.0));
  o->roost_frequency = (int32_t)std::trunc(settings.roost_density.value);
  o->draw_fps = settings.draw_fps;
  o->draw_time = settings.draw_time;
  o->draw_ping = settings.draw_ping;
}
