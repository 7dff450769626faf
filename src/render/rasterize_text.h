// Paints text into an RGBA picture (level 0 only, rows from the top) with the
// digit fonts, centred: the normal digits when the text fits within 9/8 of the
// picture width, else the condensed digits when loaded, else the normal
// digits clipped. Only digits paint; nothing happens without the digit fonts.
// Main thread only.
#pragma once

void rasterize_text(unsigned char *rgba, int width, int height, float r, float g, float b, float a,
                    const char *text);
// White and opaque, as the number plates use it.
void rasterize_text(unsigned char *rgba, int width, int height, const char *text);
