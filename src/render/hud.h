// The riding HUD, the overlays, captions and the caption screen, drawn after
// the world pass in their own 2D projection: the view plane z = -1 with
// half-extents hud_tan_x, hud_tan_y. Sizes scale with hud_tan_y so the HUD
// keeps its proportions to the view height. Every call draws nothing without
// a GL context. Main thread (GL context) only.
#pragma once
#include <cstdint>

extern float hud_tan_x, hud_tan_y;
// The view's size in pixels, as hud_begin was given it.
extern int hud_pixels[2];

// What the overlays read from the main loop, passed each frame.
struct overlay_input {
  int viewed_slot;
  double *min_frame_time;  // reset to 1.0 and 0 by every overlay_draw
  double *max_frame_time;
};

// The HUD pictures ("!@tach.png", "!@shifter.png", "!@pitboard.png",
// "!@title.ppm"); missing ones are simply not drawn.
void hud_load_pictures();
// Sets the 2D projection for a view of width x height pixels (and the tans),
// with depth test, culling, lighting and fog off; the matrix is the identity.
void hud_begin(int width, int height);

// A text frame `lines` lines high over the whole view; pairs with overlay_end.
void overlay_begin(int lines);
void overlay_end();

// The connection's figures for the ping status line, set by the program
// each frame (the session lives beside render, not below it); the line shows
// while `shown` and the draw_ping option are on.
struct hud_ping_figures {
  bool shown;  // connected, with a slot from the server
  int32_t ping_ticks, offset_ticks;
};
extern hud_ping_figures hud_ping;

void hud_draw(int slot);
// The dial in the bottom-right corner, its needle and the gear cell (gear 0
// is first gear: cell column g mod 3, row g div 3 of the shifter picture).
void rev_counter_draw(double rpm, int gear);
void lean_indicator_draw(const struct bike *b);
void overlay_draw(const overlay_input &in);
// Clears to the title picture and writes the caption (also to the log, once).
// The caller swaps.
void caption_screen_draw(const char *caption);
// "Korvath <version>" in the lower right corner, inside the view at any
// window size (made smaller when the view is too narrow for it).
void version_label_draw();

// Render statistics switch ("--draw-render-stats", "renderstats").
extern bool render_stats_shown;
void render_stats_maxima_reset();
