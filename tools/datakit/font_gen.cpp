// Glyph sheets: the main font (characters 33..126, white ink with coverage in
// alpha) and the two digit sheets for number plates (near-black ink, normal
// and condensed). Each band starts with a marker row; each cell starts with a
// marker column, so a band of n glyphs carries n + 1 markers.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit_names.h"
#include "kit_pictures.h"

namespace {

struct sheet_style {
  int width, height, band;
  float size, sx;       // face pixel size and horizontal scale
  unsigned char ink[3];
  int fixed_cell;       // cell width when every glyph shares one (digits), else 0
};

void set_marker(kit_picture *p, int x, int y) { std::copy_n(FONT_MARKER, 4, picture_at(p, x, y)); }

// Lays out `chars` band by band; false when they do not fit.
bool make_sheet(const sheet_style &st, const char *chars, kit_picture *out) {
  kit_picture p = picture_make(st.width, st.height, 4, st.ink[0], st.ink[1], st.ink[2], 0);
  float ascent, descent;
  kit_font_metrics(st.size, &ascent, &descent);
  // Ascent and descent fill about 80 % of the cell below the marker row.
  int baseline_in_cell = 1 + (int)std::lround((st.band - 1 - ascent - descent) / 2 + ascent);
  for (int y = 0; y < st.height; y += st.band) set_marker(&p, 0, y);
  int band = 0, x = 0;
  for (const char *c = chars; *c; c++) {
    kit_glyph g;
    if (!kit_glyph_render((unsigned char)*c, st.size, st.sx, &g)) return false;
    int adv = (int)std::lround(g.advance);
    // The ink may start left of the pen ("j") or run past the advance ("f").
    int lo = std::min(0, g.left), hi = std::max(adv, g.left + g.w);
    int cw = st.fixed_cell ? st.fixed_cell : 1 + (hi - lo);
    if (x + cw >= st.width) {  // the end marker must lie inside the row
      band++, x = 0;
      if ((band + 1) * st.band > st.height) return false;
    }
    int y0 = band * st.band;
    int pen = x + 1 - lo + (st.fixed_cell ? (st.fixed_cell - 1 - (hi - lo)) / 2 : 0);
    for (int j = 0; j < g.h; j++)
      for (int i = 0; i < g.w; i++) {
        int px = pen + g.left + i, py = y0 + baseline_in_cell - g.top + j;
        // Ink stays strictly inside the cell, off its marker column and row.
        if (px <= x || px >= x + cw || py <= y0 || py >= y0 + st.band) continue;
        unsigned char *q = picture_at(&p, px, py);
        q[3] = std::max(q[3], g.coverage[(size_t)j * g.w + i]);
      }
    x += cw;
    set_marker(&p, x, y0);
  }
  *out = std::move(p);
  return true;
}

}  // namespace

bool fonts_write(const std::string &root) {
  if (!kit_font_open()) return false;
  float ascent, descent;
  kit_font_metrics(100, &ascent, &descent);
  float per_px = (ascent + descent) / 100;  // ascent + descent per pixel of size
  char printable[95];
  for (int c = 33; c <= 126; c++) printable[c - 33] = (char)c;
  printable[94] = 0;
  const char *digits = "0123456789";
  struct {
    const char *name;
    sheet_style style;
    const char *chars;
  } sheets[] = {
      {KIT_FONT_SHEET, {FONT_SHEET_W, FONT_SHEET_H, FONT_BAND, 0.8f * FONT_BAND / per_px, 1.0f, {255, 255, 255}, 0},
       printable},
      {KIT_NUMBERS_SHEET, {NUMBER_SHEET_W, NUMBER_SHEET_H, NUMBER_BAND, 0.8f * NUMBER_BAND / per_px, 1.0f, {20, 20, 24}, 40},
       digits},
      {KIT_NUMBERS_CONDENSED_SHEET,
       {NUMBER_SHEET_W, NUMBER_SHEET_H, NUMBER_BAND, 0.8f * NUMBER_BAND / per_px, 0.6f, {20, 20, 24}, 24}, digits},
  };
  for (const auto &s : sheets) {
    kit_picture p;
    if (!make_sheet(s.style, s.chars, &p)) {
      fprintf(stderr, "kv_datakit: the glyphs do not fit %s\n", s.name);
      return false;
    }
    if (!picture_write_png(kit_file(root, s.name), p, nullptr)) {
      fprintf(stderr, "kv_datakit: can't write %s%s\n", root.c_str(), s.name);
      return false;
    }
  }
  return true;
}
