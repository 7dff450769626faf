// Raster helpers of the data generator: an RGBA or RGB picture in memory,
// shapes drawn with anti-aliased coverage, periodic value noise, and the
// kit's text face (FreeType over the build's font file) drawn into pictures.
//
// Deterministic: noise is a hash of (seed, lattice point), never a clock or a
// global generator. Pictures own their pixels; single-threaded.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct kit_picture {
  int w = 0, h = 0, channels = 4;
  std::vector<unsigned char> px;  // rows from the top
};

kit_picture picture_make(int w, int h, int channels, int r, int g, int b, int a);
unsigned char *picture_at(kit_picture *p, int x, int y);
// Blends (r, g, b) 0..255 with `alpha` 0..1 over the pixel (alpha "over" on RGBA).
void picture_blend(kit_picture *p, int x, int y, float r, float g, float b, float alpha);
// Fills every pixel whose 4x4 sub-samples fall inside `inside(x, y)` (picture
// pixel coordinates) with the colour, blended by the covered fraction.
template <class F>
void picture_fill(kit_picture *p, int x0, int y0, int x1, int y1, float r, float g, float b, float alpha, F inside) {
  for (int y = y0 < 0 ? 0 : y0; y < y1 && y < p->h; y++)
    for (int x = x0 < 0 ? 0 : x0; x < x1 && x < p->w; x++) {
      int n = 0;
      for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) n += inside(x + (i + 0.5f) / 4, y + (j + 0.5f) / 4) ? 1 : 0;
      if (n) picture_blend(p, x, y, r, g, b, alpha * n / 16.0f);
    }
}
void picture_disc(kit_picture *p, float cx, float cy, float radius, float r, float g, float b, float alpha);
void picture_ring(kit_picture *p, float cx, float cy, float r0, float r1, float r, float g, float b, float alpha);
// A thick line segment (capsule) from (ax, ay) to (bx, by).
void picture_line(kit_picture *p, float ax, float ay, float bx, float by, float width, float r, float g, float b,
                  float alpha);
void picture_rect(kit_picture *p, float x0, float y0, float x1, float y1, float r, float g, float b, float alpha);
// Convex or concave polygon (even-odd rule), points as x, y pairs.
void picture_polygon(kit_picture *p, const std::vector<float> &pts, float r, float g, float b, float alpha);

// Writers through the data layer. PNG keeps the picture's channels (RGB or
// RGBA); `comment` is a mip marker such as "[mip_max_alpha]" or null.
bool picture_write_png(const std::string &path, const kit_picture &p, const char *comment);
bool picture_write_ppm(const std::string &path, const kit_picture &p);

// --- noise ---------------------------------------------------------------------
// Value noise in 0..1 over a lattice of `period` x `period` cells that wraps,
// so the noise repeats every `period` cells in u and v (u, v in cells).
float noise_periodic(uint32_t seed, float u, float v, int period);
// Sum of octaves: cells of `period` at the first, doubled each octave, gain
// halved; result roughly 0..1 around 0.5.
float fbm_periodic(uint32_t seed, float u, float v, int period, int octaves);
// A hash of (seed, a, b) in 0..1.
float hash01(uint32_t seed, int a, int b);

// --- text ----------------------------------------------------------------------
// One rasterised glyph: coverage bytes (w x h, rows from the top), the pen
// offset of its top-left pixel (left, top above the baseline) and advance, px.
struct kit_glyph {
  int w = 0, h = 0, left = 0, top = 0;
  float advance = 0;
  std::vector<unsigned char> coverage;
};
// Opens the build's font face once; false (with a message) when it is missing.
bool kit_font_open();
// Ascent and descent (positive, px) of the face at pixel size `size`.
void kit_font_metrics(float size, float *ascent, float *descent);
// Renders `code` at pixel size `size`, horizontally scaled by `sx`.
bool kit_glyph_render(int code, float size, float sx, kit_glyph *out);
float kit_text_width(const char *text, float size, float sx);
// Draws text with its baseline's left end at (x, baseline); returns the advance.
float kit_text_draw(kit_picture *p, const char *text, float x, float baseline, float size, float sx, float r, float g,
                    float b, float alpha);
// The same with a dark outline `outline` px wide behind the text.
void kit_text_outlined(kit_picture *p, const char *text, float x, float baseline, float size, float sx, float r,
                       float g, float b, float outline);
