// Glyph sheets, text measuring and plate painting: no GL needed.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/image.h"
#include "render/font.h"
#include "render/rasterize_text.h"

namespace {

// Marker pixels mark the corners of glyph cells on a sheet. The parser replaces each one with
// transparent white, which is_cleared tests for, while INK pixels keep their colour.
const unsigned char MARK[4] = {255, 0, 255, 255};
const unsigned char INK[4] = {10, 20, 30, 255};

// A sheet w x h of ink with marker pixels at the given (x, y).
std::vector<unsigned char> sheet(int w, int h, const std::vector<std::pair<int, int>> &marks) {
  // The buffer is sized by mip_chain_bytes, not w * h * 4, so it has room past the base level.
  // Only the first w * h pixels are written: all of them get ink, then each listed (x, y) is
  // overwritten with MARK.
  std::vector<unsigned char> p((size_t)mip_chain_bytes(w, h, 4));
  for (int k = 0; k < w * h; k++) memcpy(&p[(size_t)k * 4], INK, 4);
  for (auto [x, y] : marks) memcpy(&p[((size_t)y * w + x) * 4], MARK, 4);
  return p;
}

// Transparent white (255, 255, 255, 0) is what font_parse_sheet leaves where a marker was.
bool is_cleared(const std::vector<unsigned char> &p, int w, int x, int y) {
  const unsigned char *q = &p[((size_t)y * w + x) * 4];
  return q[0] == 255 && q[1] == 255 && q[2] == 255 && q[3] == 0;
}

// Two bands: row 0 holds cells 0..4 and 4..8 (the stretch after 8 is empty),
// row 4 holds one cell 0..6.
std::vector<unsigned char> two_bands() { return sheet(12, 8, {{0, 0}, {4, 0}, {8, 0}, {0, 4}, {6, 4}}); }

}  // namespace

// Rectangles are (u0, v0, u1, v1) as fractions of the 12 x 8 sheet. 'A' spans x 0..4 of band 0..4,
// giving (0, 0, 1/3, 0.5). The advance is the cell width over the band height: 'A' gets 4/4 = 1
// and 'C' gets 6/4 = 1.5.
TEST(glyph_sheet, bands_rectangles_advances_and_cleared_markers) {
  font f;
  std::vector<unsigned char> p = two_bands();
  font_parse_sheet(&f, p.data(), 12, 8, "A-C");
  const float a[4] = {0, 0, 4 / 12.0f, 0.5f}, hy[4] = {4 / 12.0f, 0, 8 / 12.0f, 0.5f}, c[4] = {0, 0.5f, 0.5f, 1};
  for (int i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(f.glyph['A'][i], a[i]);
    EXPECT_FLOAT_EQ(f.glyph['-'][i], hy[i]);
    EXPECT_FLOAT_EQ(f.glyph['C'][i], c[i]);
    // The glyph string names only 'A', '-' and 'C', so space and 'Z' keep empty rectangles.
    EXPECT_EQ(f.glyph[' '][i], 0.0f);
    EXPECT_EQ(f.glyph['Z'][i], 0.0f);
  }
  EXPECT_FLOAT_EQ(f.advance['A'], 1.0f);
  EXPECT_FLOAT_EQ(f.advance['C'], 1.5f);
  // Space gets the hyphen's advance, and an unmapped 'Z' gets 2/3.
  EXPECT_FLOAT_EQ(f.advance[' '], f.advance['-']);
  EXPECT_FLOAT_EQ(f.advance['Z'], 2.0f / 3.0f);
  // Every marker pixel, (0, 0) included, is transparent white; ink stays.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {4, 0}, {8, 0}, {0, 4}, {6, 4}})
    EXPECT_TRUE(is_cleared(p, 12, x, y)) << x << "," << y;
  // Pixel (1, 1) is not a marker, so it keeps the ink's opaque alpha of 255.
  EXPECT_EQ(p[((size_t)1 * 12 + 1) * 4 + 3], 255);
}

// The sheet holds three cells but the string names four glyphs. The fourth, 'D', starts again at
// the first band and gets 'A's rectangle.
TEST(glyph_sheet, too_few_bands_wrap_to_the_top) {
  font f;
  std::vector<unsigned char> p = two_bands();
  font_parse_sheet(&f, p.data(), 12, 8, "ABCD");
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(f.glyph['D'][i], f.glyph['A'][i]);
}

// With every advance 1 and space and hyphen 0.5, the cases read as follows. "   \t" is 1.5 then a
// tab to 4. A newline or carriage return restarts the measure, so only "de" (2) or "d" (1) counts.
// The byte 0xff indexes advance[255] as an unsigned byte.
TEST(text_width, measures_the_last_line_with_tabs_and_unsigned_bytes) {
  font saved = main_font;
  for (float &a : main_font.advance) a = 1.0f;
  main_font.advance[' '] = main_font.advance['-'] = 0.5f;
  struct {
    const char *text;
    float width;
  } cases[] = {
      {" ", 0.5f}, {"-", 0.5f}, {"   \t", 4.0f}, {"a\t", 4.0f}, {"abc\nde", 2.0f}, {"abc\rd", 1.0f}, {"\xff", 1.0f}, {"", 0}};
  for (auto &c : cases) EXPECT_FLOAT_EQ(text_width(c.text), c.width) << c.text;
  main_font = saved;
}

namespace {

// Digit fonts with cells `cell` px wide and 10 high, every pixel one colour.
struct digit_fonts {
  // The constructor overwrites the global digit fonts, and the destructor puts back the copies
  // taken here, so each case leaves number_font and condensed_number_font as it found them.
  std::vector<unsigned char> normal, condensed;
  font saved_n = number_font, saved_c = condensed_number_font;
  // The sheet is ten cells of `cell` px side by side. Digit d covers u from d*cell/w to
  // (d+1)*cell/w over the full height. memset zeroes every other glyph, so letters and '-' have no
  // cell.
  void make(font *f, std::vector<unsigned char> &px, int cell, const unsigned char colour[4]) {
    int w = cell * 10, h = 10;
    px.assign((size_t)w * h * 4, 0);
    for (int k = 0; k < w * h; k++) memcpy(&px[(size_t)k * 4], colour, 4);
    memset(f, 0, sizeof *f);
    f->pixels = px.data();
    f->width = w;
    f->height = h;
    for (int d = 0; d < 10; d++) {
      float *g = f->glyph['0' + d];
      g[0] = (float)(d * cell) / w;
      g[1] = 0;
      g[2] = (float)((d + 1) * cell) / w;
      g[3] = 1;
    }
  }
  // Without a condensed sheet the condensed font is zeroed, which makes rasterize_text fall back
  // to clipping normal digits.
  digit_fonts(bool with_condensed, const unsigned char colour[4] = INK) {
    make(&number_font, normal, 4, colour);
    if (with_condensed)
      make(&condensed_number_font, condensed, 2, colour);
    else
      memset(&condensed_number_font, 0, sizeof condensed_number_font);
  }
  ~digit_fonts() {
    number_font = saved_n;
    condensed_number_font = saved_c;
  }
};

// A transparent white plate, matching what a cleared marker looks like.
std::vector<unsigned char> blank(int w, int h) {
  std::vector<unsigned char> p((size_t)w * h * 4);
  for (size_t k = 0; k < p.size(); k += 4) p[k] = p[k + 1] = p[k + 2] = 255, p[k + 3] = 0;
  return p;
}

// First and last painted column of row y.
std::pair<int, int> painted_span(const std::vector<unsigned char> &p, int w, int y) {
  int first = -1, last = -1;
  for (int x = 0; x < w; x++)
    if (p[((size_t)y * w + x) * 4 + 3] != 0) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

}  // namespace

// On a 16 px plate, "999" is 3 * 4 = 12 px, which fits within 16 * 9 / 8 = 18, so it is centred at
// (16 - 12) / 2 = 2, spanning 2..13. "1234567" needs 28 px, so condensed cells give 14 px,
// spanning 1..14.
TEST(rasterize_text, normal_condensed_or_clipped_digits) {
  struct {
    const char *text;
    bool condensed_loaded;
    int first, last;
  } cases[] = {
      {"999", true, 2, 13},        // 12 px fit in 16 * 9 / 8: normal digits, centred
      {"1234567", true, 1, 14},    // 28 px do not: condensed, 14 px
      {"1234567", false, 0, 15},   // no condensed sheet: normal digits clipped
      {"a-b", true, -1, -1},       // no cells: nothing painted
  };
  for (auto &c : cases) {
    digit_fonts fonts(c.condensed_loaded);
    std::vector<unsigned char> p = blank(16, 12);
    rasterize_text(p.data(), 16, 12, c.text);
    auto span = painted_span(p, 16, 5);
    EXPECT_EQ(span.first, c.first) << c.text;
    EXPECT_EQ(span.second, c.last) << c.text;
    // The 10 px high glyphs are centred in the 12 px plate at (12 - 10) / 2 = 1, so row 0 stays
    // blank.
    EXPECT_EQ(painted_span(p, 16, 0).first, -1) << c.text;  // rows 1..10 only
  }
}

// The glyph colour has alpha 128. Against the white blank plate, red becomes 200/255 * A + (1 - A)
// with A = 128/255. Green is first scaled by the 0.5 passed in, and alpha ends as A * A.
TEST(rasterize_text, blends_one_pixel_by_the_formula) {
  const unsigned char half[4] = {200, 100, 50, 128};
  digit_fonts fonts(true, half);
  std::vector<unsigned char> p = blank(16, 12);
  rasterize_text(p.data(), 16, 12, 1, 0.5f, 1, 1, "5");
  const unsigned char *q = &p[((size_t)5 * 16 + 7) * 4];
  float A = 128 / 255.0f;
  EXPECT_EQ(q[0], (int)((200 / 255.0f * A + (1 - A)) * 255));
  EXPECT_EQ(q[1], (int)((100 / 255.0f * 0.5f * A + (1 - A)) * 255));
  EXPECT_EQ(q[3], (int)(A * A * 255));
}

// A zeroed number_font has no cells, so the plate must come back byte for byte unchanged.
TEST(rasterize_text, without_digit_fonts_paints_nothing) {
  font n = number_font;
  memset(&number_font, 0, sizeof number_font);
  std::vector<unsigned char> p = blank(8, 8), before = p;
  rasterize_text(p.data(), 8, 8, "42");
  EXPECT_EQ(p, before);
  number_font = n;
}
