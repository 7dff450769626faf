// What the main loop draws each frame: the world from a camera, the HUD and
// overlays, captions and the menu. Without a GL context (the headless window)
// every call draws nothing and reads back black.
#pragma once

void frame_set_viewport(int width, int height);
// The view without a world (no track, the caption screen): the start-up
// colour. With a track the main loop draws the world pass instead.
void frame_draw_view(int view_mode);
void frame_draw_hud(int view_mode);
void frame_draw_overlays();
void frame_draw_caption(const char *text, int line_from_top);
// glFinish ("--glfinish").
void frame_finish();
// Reads the back buffer (before the swap) as 8-bit RGB rows from the bottom
// row up; false when nothing can be read.
bool frame_read_rgb(unsigned char *rgb, int width, int height);

// GL capabilities, shader programs and the initial GL state, once the window
// reports its size; false when there is no GL context (headless).
bool render_startup(bool flat_shading);
bool render_ready();
void render_shutdown();
