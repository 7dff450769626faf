/*
 * Paints glyphs from the digit font atlases into an RGBA buffer. Each character's atlas rectangle
 * is measured, the line is centred, and every covered pixel is blended over the buffer using the
 * glyph's alpha scaled by `a`.
 */
#include "render/rasterize_text.h"

#include <cstddef>

#include "render/font.h"

namespace {
struct cell {
  int sx, sy, cw, ch;
};
}

// Glyph corners are fractions of the atlas: in a 256-wide atlas, u from 0.25 to 0.3125 gives sx 64
// and cw 16.
static cell cell_of(const font *f, unsigned char c) {
  const float *g = f->glyph[c];
  cell k;
  k.sx = (int)(g[0] * (float)f->width);
  k.sy = (int)(g[1] * (float)f->height);
  k.cw = (int)(g[2] * (float)f->width) - k.sx;
  k.ch = (int)(g[3] * (float)f->height) - k.sy;
  return k;
}

static void measure(const font *f, const char *text, int *w, int *h) {
  *w = *h = 0;
  for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
    cell k = cell_of(f, *c);
    *w += k.cw;
    if (k.ch > *h) *h = k.ch;
  }
}

void rasterize_text(unsigned char *rgba, int width, int height, float r, float g, float b, float a,
                    const char *text) {
  if (!number_font.pixels || !rgba || !text || !*text || width < 1 || height < 1) return;
  const font *f = &number_font;
  int tw, th;
  measure(f, text, &tw, &th);
  // For a 64-pixel picture the limit is 72, so an 80-pixel line switches to the condensed font and
  // is measured again.
  if ((int)(width * 9 / 8) < tw && condensed_number_font.pixels) {
    f = &condensed_number_font;
    measure(f, text, &tw, &th);
  }
  // These offsets can go negative for wide text; the per-pixel bounds checks below then clip it.
  int x = width / 2 - tw / 2, y = height / 2 - th / 2;
  const float mul[3] = {r, g, b};
  for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
    cell k = cell_of(f, *c);
    for (int j = 0; j < k.ch; j++) {
      int dy = y + j, sy = k.sy + j;
      if (dy < 0 || dy >= height || sy < 0 || sy >= f->height) continue;
      for (int i = 0; i < k.cw; i++) {
        int dx = x + i, sx = k.sx + i;
        if (dx < 0 || dx >= width || sx < 0 || sx >= f->width) continue;
        const unsigned char *s = f->pixels + ((size_t)sy * (size_t)f->width + (size_t)sx) * 4;
        unsigned char *d = rgba + ((size_t)dy * (size_t)width + (size_t)dx) * 4;
        float A = s[3] / 255.0f * a;
        for (int ch = 0; ch < 3; ch++)
          d[ch] = (unsigned char)((s[ch] / 255.0f * mul[ch] * A + d[ch] / 255.0f * (1 - A)) * 255);
        d[3] = (unsigned char)((A * A + d[3] / 255.0f * (1 - A)) * 255);
      }
    }
    // Glyphs sit edge to edge with no extra spacing.
    x += k.cw;
  }
}

void rasterize_text(unsigned char *rgba, int width, int height, const char *text) {
  rasterize_text(rgba, width, height, 1, 1, 1, 1, text);
}
