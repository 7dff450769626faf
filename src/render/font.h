// Glyph sheets and text drawing. A sheet is a picture whose marker colour (the
// pixel at (0, 0)) outlines cells in bands; each cell is one character, one
// text unit high and its advance wide. The main font is a GL texture; the two
// digit fonts stay as pixels for painting number plates (rasterize_text).
//
// Text units: the first line spans y 0..1 of the current matrix, later lines
// lie 1 unit lower. Bytes are read as unsigned; codes a sheet does not define
// advance 2/3 and draw an invisible cell. Without a main font texture the draw
// calls draw nothing. Main thread (GL context) only; font_parse_sheet and
// text_width need no GL.
#pragma once
#include <cstdint>

struct font {
  uint32_t texture;       // 0 when none was made
  unsigned char *pixels;  // RGBA mip chain after parsing (malloc'd), or nullptr
  int width, height;
  float glyph[256][4];    // s0, t0, s1, t1; t counted from the top row
  float advance[256];
};

extern font main_font, number_font, condensed_number_font;

// Parses an RGBA sheet (level 0 of a chain with room for its mips) for the
// characters of `chars`, in order; clears the marker rows and builds the mip
// chain in place. Fills the glyph rectangles and advances of `f`; does not take
// the pixels.
void font_parse_sheet(font *f, unsigned char *chain, int width, int height, const char *chars);
// Reads "@font.png", "@numbers.png" and "@numbers-condensed.png"; uploads the
// main font (when `gl`) and frees its pixels. A sheet that cannot be read
// leaves its font empty. Returns false when the main font is missing.
bool fonts_load(bool gl);
void fonts_release(bool gl);

// Width of the last line of `text` in text units, with main_font.
float text_width(const char *text);
float font_text_width(const font *f, const char *text);

// Drawing at (0, 0) of the current matrix; leave blending and texturing on.
void draw_text(float r, float g, float b, float a, const char *text);
void draw_text_shadowed(float r, float g, float b, float a, const char *text);
void draw_text_centred(float r, float g, float b, float a, float x0, float x1, const char *text);
void draw_text_centred_shadowed(float r, float g, float b, float a, float x0, float x1, const char *text);
// Always shadowed; the text ends at x1.
void draw_text_right(float r, float g, float b, float a, float x1, const char *text);
// Characters drawn since start-up (for the frame benchmark).
extern uint64_t text_characters_drawn;
