/*
 * Brackets the renderer's life and the frame-level drawing calls of the main loop. gl_ready, set
 * only after render_startup has probed the context and loaded assets, fonts and HUD pictures,
 * gates every GL call, so a headless run goes through the same calls and draws nothing. view_width
 * and view_height keep the last viewport for the HUD passes, frame_drawing stops a caption from
 * opening a frame inside one, and frame_fence paces frames on a software rasteriser.
 */
#include "render/frame.h"

#include <cstring>

#include <GL/gl.h>

#include "base/run_options.h"
#include "platform/log.h"
#include "platform/video.h"
#include "race/race_setup.h"
#include "render/font.h"
#include "render/gl_caps.h"
#include "render/hud.h"
#include "render/render_assets.h"
#include "render/shader_programs.h"
#include "render/texture.h"
#include "sim/world.h"
#include "track/track_load.h"

static bool gl_ready;
static int view_width, view_height;

bool render_startup(bool flat_shading) {
  // The headless window has no context: no GL call may be made there.
  if (!gl_proc_address("glGetString")) return false;
  probe_gl_capabilities();
  set_initial_gl_state(flat_shading);
  render_assets_install();
  fonts_load(true);
  hud_load_pictures();
  render_stats_shown = run_opts.draw_render_stats != 0;
  // From here the track loader's captions are drawn as frames of their own.
  track_caption_hook = frame_show_caption;
  gl_ready = true;
  return true;
}

bool render_ready() { return gl_ready; }

// The fence after the last frame's drawing, while it may still be drawing.
static GLsync frame_fence;

void render_shutdown() {
  if (!gl_ready) return;
  if (frame_fence && gl_procs.glDeleteSync) gl_procs.glDeleteSync(frame_fence);
  frame_fence = nullptr;
  // The hook is cleared only if it still points here, so one set elsewhere is kept.
  if (track_caption_hook == frame_show_caption) track_caption_hook = nullptr;
  fonts_release(true);
  render_assets_release();
  delete_shader_programs();
  gl_ready = false;
}

void frame_set_viewport(int width, int height) {
  view_width = width;
  view_height = height;
  if (gl_ready) glViewport(0, 0, width, height);
}

void frame_draw_view(int) {
  if (!gl_ready) return;
  // The view mode is unused; texture animations still step to the current tick before the clear.
  update_texture_animations(sim_tick);
  glClearColor(0.196078f, 0.6f, 0.8f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

static bool frame_drawing;

void frame_mark_drawing(bool drawing) { frame_drawing = drawing; }

void frame_render_stats(bool on) {
  render_stats_shown = on;
  render_stats_maxima_reset();
}

void frame_draw_hud(int, int viewed_slot) {
  if (!gl_ready) return;
  hud_begin(view_width, view_height);
  hud_draw(viewed_slot);
}

void frame_draw_overlays(int viewed_slot, double *min_frame_time, double *max_frame_time) {
  if (!gl_ready) {
    // The frame-time range still restarts every frame.
    if (min_frame_time) *min_frame_time = 1.0;
    if (max_frame_time) *max_frame_time = 0;
    return;
  }
  hud_begin(view_width, view_height);
  overlay_input in = {viewed_slot, min_frame_time, max_frame_time};
  overlay_draw(in);
}

void frame_set_ping(bool connected, int32_t ping_ticks, int32_t offset_ticks) {
  hud_ping = {connected, ping_ticks, offset_ticks};
}

void frame_draw_caption(const char *text, int line_from_top) {
  if (!gl_ready || !text) return;
  hud_begin(view_width, view_height);
  overlay_begin(30);
  glTranslatef(0, (float)-line_from_top, 0);
  draw_text_shadowed(1, 1, 1, 1, text);
  overlay_end();
}

void frame_draw_empty() {
  if (!gl_ready) return;
  hud_begin(view_width, view_height);
  caption_screen_draw("");
}

void frame_show_caption(const char *caption) {
  int rect[4];
  // Headless, inside a frame, or when frame_begin fails, the caption goes to the log instead, and
  // an empty one is dropped.
  if (!gl_ready || frame_drawing || !frame_begin(rect)) {
    if (caption && caption[0]) log_printf("%s\n", caption);
    return;
  }
  // rect[2] and rect[3] are taken as the frame's width and height.
  frame_set_viewport(rect[2], rect[3]);
  hud_begin(rect[2], rect[3]);
  caption_screen_draw(caption);
  frame_end();
}

void frame_finish() {
  if (gl_ready) glFinish();
}

void frame_limit_queue() {
  // Pacing runs only on a software rasteriser with all three sync procedures resolved.
  if (!gl_ready || !gl_caps.software_rasteriser || !gl_procs.glFenceSync || !gl_procs.glClientWaitSync ||
      !gl_procs.glDeleteSync)
    return;
  if (frame_fence) {
    // Waits for the frame before this one: a frame's drawing overlaps the
    // next frame's work, never more. A slow wait only delays this frame.
    while (gl_procs.glClientWaitSync(frame_fence, GL_SYNC_FLUSH_COMMANDS_BIT, 100000000) == GL_TIMEOUT_EXPIRED) {
    }
    // The wait above retries in 100 ms steps (the timeout is in nanoseconds) until the fence
    // signals or the wait fails; the fence is then deleted.
    gl_procs.glDeleteSync(frame_fence);
  }
  // A new fence after this frame's commands, which the next call waits on.
  frame_fence = gl_procs.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

bool frame_read_rgb(unsigned char *rgb, int width, int height) {
  if (!gl_ready) {
    // Headless reads give black and still succeed.
    memset(rgb, 0, (size_t)width * (size_t)height * 3);
    return true;
  }
  // Pack alignment 1 keeps the rows tight, width * 3 bytes each.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  return true;
}
