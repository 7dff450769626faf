// What the main loop draws each frame: the world from a camera, the HUD and
// overlays, captions and the menu. Without a GL context (the headless window)
// every call draws nothing and reads back black.
#pragma once

void frame_set_viewport(int width, int height);
// Until the scene is drawn for real: the track's fog colour behind a top-down
// plan with a marker per bike, or the start-up colour without a track.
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
