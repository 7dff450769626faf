/*
 * Loads glyph sheets and draws text in text units. font_parse_sheet walks the marker grid of an
 * RGBA sheet, giving cells to the listed characters in order, then turns the markers transparent
 * and builds the mips; fonts_load does this for three sheets and makes a texture only of the main
 * one. Measuring and drawing share pen_step, so text_width and draw_text agree on tabs, line
 * breaks and advances.
 */
#include "render/font.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <GL/gl.h>

#include "image/image.h"
#include "render/texture.h"

font main_font, number_font, condensed_number_font;
uint64_t text_characters_drawn;

static uint32_t pixel_at(const unsigned char *p, int width, int x, int y) {
  uint32_t v;
  // Compares whole RGBA pixels as one 32-bit value; memcpy avoids an unaligned read.
  memcpy(&v, p + ((size_t)y * (size_t)width + (size_t)x) * 4, 4);
  return v;
}

static int next_marker_column(const unsigned char *p, int width, int y, int after, uint32_t m) {
  for (int x = after + 1; x < width; x++)
    if (pixel_at(p, width, x, y) == m) return x;
  // Returns width when the row holds no further marker, which ends the band.
  return width;
}

static int next_marker_row(const unsigned char *p, int width, int height, int after, uint32_t m) {
  for (int y = after + 1; y < height; y++)
    if (pixel_at(p, width, 0, y) == m) return y;
  return height;
}

static void font_clear(font *f) {
  memset(f->glyph, 0, sizeof f->glyph);
  // Every glyph starts as an empty rectangle and every advance as 2/3, so bytes a sheet does not
  // define still move the pen.
  for (float &a : f->advance) a = 2.0f / 3.0f;
}

void font_parse_sheet(font *f, unsigned char *chain, int width, int height, const char *chars) {
  font_clear(f);
  f->width = width;
  f->height = height;
  if (!chain || width < 1 || height < 1) return;
  uint32_t m = pixel_at(chain, width, 0, 0);
  int x0 = 0, y0 = 0;
  int xe = next_marker_column(chain, width, 0, 0, m);
  int ye = next_marker_row(chain, width, height, 0, m);
  // Each character takes the cell from x0 to the next marker in its band's top row, and from y0
  // down to the next marker in column 0.
  for (const unsigned char *c = (const unsigned char *)chars; *c; c++) {
    if (xe == width) {
      y0 = ye == height ? 0 : ye;  // a sheet with too few bands wraps to the top
      x0 = 0;
      xe = next_marker_column(chain, width, y0, 0, m);
      ye = next_marker_row(chain, width, height, y0, m);
    }
    float *g = f->glyph[*c];
    g[0] = (float)x0 / (float)width;
    g[1] = (float)y0 / (float)height;
    g[2] = (float)xe / (float)width;
    g[3] = (float)ye / (float)height;
    // A glyph is one unit high, so the advance is the cell's aspect: a cell 24 pixels wide and 32
    // high advances 0.75.
    f->advance[*c] = (float)(xe - x0) / (float)(ye - y0);
    x0 = xe;
    xe = next_marker_column(chain, width, y0, x0, m);
  }
  // Space is not in the listed characters; it advances as far as '-' and gets an empty rectangle,
  // and pen_step never draws it anyway.
  f->advance[' '] = f->advance['-'];
  memset(f->glyph[' '], 0, sizeof f->glyph[' ']);
  // Markers become transparent white; (0, 0) last, as it is the comparison key.
  static const unsigned char clear[4] = {255, 255, 255, 0};
  for (int y = 0; y < height; y++) {
    // Only the top row and rows starting with the marker colour are scanned; elsewhere pixels of
    // that colour are kept.
    if (y != 0 && pixel_at(chain, width, 0, y) != m) continue;
    for (int x = 0; x < width; x++) {
      if (x == 0 && y == 0) continue;
      unsigned char *p = chain + ((size_t)y * (size_t)width + (size_t)x) * 4;
      if (pixel_at(chain, width, x, y) == m) memcpy(p, clear, 4);
    }
  }
  memcpy(chain, clear, 4);
  build_mip_chain(chain, width, height, 4, false);
}

static void font_load_one(font *f, const char *name, const char *chars) {
  // Zeroed first, so a sheet that cannot be read leaves no texture, no pixels and the default
  // advances.
  memset(f, 0, sizeof *f);
  font_clear(f);
  unsigned char *p = nullptr;
  int w = 0, h = 0;
  if (!read_rgba_image(name, &p, &w, &h)) return;
  font_parse_sheet(f, p, w, h, chars);
  f->pixels = p;
}

bool fonts_load(bool gl) {
  char printable[95];
  // Codes 33 to 126, 94 characters, then the terminator.
  for (int c = 33; c <= 126; c++) printable[c - 33] = (char)c;
  printable[94] = 0;
  font_load_one(&main_font, "@font.png", printable);
  font_load_one(&number_font, "@numbers.png", "0123456789");
  font_load_one(&condensed_number_font, "@numbers-condensed.png", "0123456789");
  if (!main_font.pixels) return false;
  if (gl) main_font.texture = create_texture(main_font.pixels, main_font.width, main_font.height, 4, false, false);
  // Freed whether or not it was uploaded; the two digit fonts keep their pixels.
  free(main_font.pixels);
  main_font.pixels = nullptr;
  return true;
}

void fonts_release(bool gl) {
  for (font *f : {&main_font, &number_font, &condensed_number_font}) {
    if (gl && f->texture) glDeleteTextures(1, &f->texture);
    free(f->pixels);
    // Reset to the defaults, so measuring after release still gives 2/3 per byte.
    memset(f, 0, sizeof *f);
    font_clear(f);
  }
}

// The pen rules shared by measuring and drawing: returns the next x, and
// whether the byte is a drawn glyph.
static float pen_step(const font *f, unsigned char c, float x, float *y, bool *draw) {
  *draw = false;
  switch (c) {
    case '\t': {
      // A tab goes to the next multiple of eight space widths, always forward: with space 0.5,
      // both x 4 and x 5 go to 8.
      float t = 8.0f * f->advance[' '];
      return t > 0 ? t * (float)((int)(x / t) + 1) : x;
    }
    // A line break resets x and drops y a unit, so font_text_width returns the last line's width.
    case '\n': *y -= 1; return 0;
    case '\r': return 0;
    case ' ': return x + f->advance[' '];
    default: *draw = true; return x + f->advance[c];
  }
}

float font_text_width(const font *f, const char *text) {
  float x = 0, y = 0;
  bool draw;
  // A null text measures 0.
  for (const unsigned char *c = (const unsigned char *)text; c && *c; c++) x = pen_step(f, *c, x, &y, &draw);
  return x;
}

float text_width(const char *text) { return font_text_width(&main_font, text); }

void draw_text(float r, float g, float b, float a, const char *text) {
  if (!main_font.texture || !text) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  bind_texture(main_font.texture);
  glColor4f(r, g, b, a);
  float x = 0, y = 0;
  // All glyphs go in one quad batch; text_characters_drawn counts only glyphs actually drawn.
  glBegin(GL_QUADS);
  for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
    bool draw;
    float nx = pen_step(&main_font, *c, x, &y, &draw);
    if (draw) {
      const float *q = main_font.glyph[*c];
      // Wound counter-clockwise on screen, so culling keeps it.
      glTexCoord2f(q[0], q[1]); glVertex3f(x, y + 1, 0);
      glTexCoord2f(q[0], q[3]); glVertex3f(x, y, 0);
      glTexCoord2f(q[2], q[3]); glVertex3f(nx, y, 0);
      glTexCoord2f(q[2], q[1]); glVertex3f(nx, y + 1, 0);
      text_characters_drawn++;
    }
    x = nx;
  }
  glEnd();
}

void draw_text_shadowed(float r, float g, float b, float a, const char *text) {
  glPushMatrix();
  // The shadow sits a 16th of a unit right and down at half alpha, drawn first so the text covers
  // it.
  glTranslatef(1.0f / 16, -1.0f / 16, 0);
  draw_text(0, 0, 0, a / 2, text);
  glPopMatrix();
  draw_text(r, g, b, a, text);
}

void draw_text_centred(float r, float g, float b, float a, float x0, float x1, const char *text) {
  glPushMatrix();
  // Shifts by half the spare room: x0 0, x1 10 and a width of 4 start the text at 3.
  glTranslatef(x0 + ((x1 - x0) - text_width(text)) / 2, 0, 0);
  draw_text(r, g, b, a, text);
  glPopMatrix();
}

void draw_text_centred_shadowed(float r, float g, float b, float a, float x0, float x1, const char *text) {
  glPushMatrix();
  glTranslatef(x0 + ((x1 - x0) - text_width(text)) / 2, 0, 0);
  draw_text_shadowed(r, g, b, a, text);
  glPopMatrix();
}

void draw_text_right(float r, float g, float b, float a, float x1, const char *text) {
  glPushMatrix();
  glTranslatef(x1 - text_width(text), 0, 0);
  draw_text_shadowed(r, g, b, a, text);
  glPopMatrix();
}
