// What the main loop draws each frame: the world from a camera, the HUD and
// overlays, captions and the menu. Without a GL context (the headless window)
// every call draws nothing and reads back black.
#pragma once
#include <cstdint>

void frame_set_viewport(int width, int height);
// The view without a world (no track, the caption screen): the start-up
// colour. With a track the main loop draws the world pass instead.
void frame_draw_view(int view_mode);
// The riding HUD of the viewed slot, then the overlays; the overlays reset the
// frame-time range (min to 1.0, max to 0) every call.
void frame_draw_hud(int view_mode, int viewed_slot);
void frame_draw_overlays(int viewed_slot, double *min_frame_time, double *max_frame_time);
// The figures of the overlays' ping line: shown only while `connected` (with
// a slot from the server); round trip and offset in ticks.
void frame_set_ping(bool connected, int32_t ping_ticks, int32_t offset_ticks);
// White shadowed text on a line of a 30-line overlay, the top line being 0.
void frame_draw_caption(const char *text, int line_from_top);
// The caption screen as a frame of its own (begin, draw, swap); nothing while
// the main loop is inside a frame (see frame_mark_drawing) or headless.
void frame_show_caption(const char *caption);
// The empty view's background: the caption screen without a caption.
void frame_draw_empty();
// The main loop brackets each frame with these, so a caption shown from deep
// inside a tick never nests a frame.
void frame_mark_drawing(bool drawing);
// The render statistics switch and the reset of its maxima ("renderstats").
void frame_render_stats(bool on);
// glFinish ("--glfinish").
void frame_finish();
// On a software rasteriser, before the swap: waits until the previous frame
// is drawn, so at most one frame is drawn behind the one being built (a
// queue of frames there holds its memory, and grows on a loaded machine).
void frame_limit_queue();
// Reads the back buffer (before the swap) as 8-bit RGB rows from the bottom
// row up; false when nothing can be read.
bool frame_read_rgb(unsigned char *rgb, int width, int height);

// GL capabilities, shader programs and the initial GL state, once the window
// reports its size; false when there is no GL context (headless).
bool render_startup(bool flat_shading);
bool render_ready();
void render_shutdown();
