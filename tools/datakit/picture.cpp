// Raster helpers and the kit's text face. See picture.h.
#include "picture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit_pictures.h"
#include "image/image.h"

kit_picture picture_make(int w, int h, int channels, int r, int g, int b, int a) {
  kit_picture p;
  p.w = w, p.h = h, p.channels = channels;
  p.px.resize((size_t)w * h * channels);
  for (size_t i = 0; i < (size_t)w * h; i++) {
    unsigned char *q = &p.px[i * channels];
    q[0] = (unsigned char)r, q[1] = (unsigned char)g, q[2] = (unsigned char)b;
    if (channels == 4) q[3] = (unsigned char)a;
  }
  return p;
}

unsigned char *picture_at(kit_picture *p, int x, int y) { return &p->px[((size_t)y * p->w + x) * p->channels]; }

// Pixels outside the picture and non-positive alpha are ignored, and alpha is capped at 1. An RGB
// pixel is mixed linearly toward the colour. An RGBA pixel is composited with the new colour over
// the old, using straight alpha. Example: alpha 0.5 over a fully transparent pixel gives oa 0.5,
// the source colour unchanged, and a stored alpha of lround(127.5) = 128.
void picture_blend(kit_picture *p, int x, int y, float r, float g, float b, float alpha) {
  if (x < 0 || y < 0 || x >= p->w || y >= p->h || alpha <= 0) return;
  alpha = std::min(alpha, 1.0f);
  unsigned char *q = picture_at(p, x, y);
  float src[3] = {r, g, b};
  if (p->channels == 3) {
    for (int k = 0; k < 3; k++) q[k] = (unsigned char)std::lround(std::clamp(q[k] + (src[k] - q[k]) * alpha, 0.0f, 255.0f));
    return;
  }
  float da = q[3] / 255.0f;
  float oa = alpha + da * (1 - alpha);
  for (int k = 0; k < 3; k++) {
    // oa is at least alpha, which is positive past the first check, so the guard only protects the
    // division.
    float c = oa > 0 ? (src[k] * alpha + q[k] * da * (1 - alpha)) / oa : src[k];
    q[k] = (unsigned char)std::lround(std::clamp(c, 0.0f, 255.0f));
  }
  q[3] = (unsigned char)std::lround(oa * 255.0f);
}

// The integer box is floored and ceiled and then widened by one on its high end, so it covers the
// whole disc. picture_fill gets the box and the inside test; which points it tests is up to
// picture_fill.
void picture_disc(kit_picture *p, float cx, float cy, float radius, float r, float g, float b, float alpha) {
  picture_fill(p, (int)std::floor(cx - radius), (int)std::floor(cy - radius), (int)std::ceil(cx + radius) + 1,
               (int)std::ceil(cy + radius) + 1, r, g, b, alpha,
               [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; });
}

// Points count when their squared distance from the centre lies between r0² and r1², both ends
// included.
void picture_ring(kit_picture *p, float cx, float cy, float r0, float r1, float r, float g, float b, float alpha) {
  picture_fill(p, (int)std::floor(cx - r1), (int)std::floor(cy - r1), (int)std::ceil(cx + r1) + 1,
               (int)std::ceil(cy + r1) + 1, r, g, b, alpha, [=](float x, float y) {
                 float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                 return d2 <= r1 * r1 && d2 >= r0 * r0;
               });
}

// Draws a capsule: a point is inside when its distance to the segment is at most half the width,
// which gives the ends round caps.
void picture_line(kit_picture *p, float ax, float ay, float bx, float by, float width, float r, float g, float b,
                  float alpha) {
  float hw = width / 2;
  float ex = bx - ax, ey = by - ay, len2 = ex * ex + ey * ey;
  picture_fill(p, (int)std::floor(std::min(ax, bx) - hw), (int)std::floor(std::min(ay, by) - hw),
               (int)std::ceil(std::max(ax, bx) + hw) + 1, (int)std::ceil(std::max(ay, by) + hw) + 1, r, g, b, alpha,
               [=](float x, float y) {
                 // Projects the point onto the segment and clamps to the ends. Example: a=(0,0),
                 // b=(10,0) and point (15,3) give t=1.5, clamped to 1. The nearest point is
                 // (10,0), at squared distance 34. A zero-length segment leaves t at 0, which
                 // draws a disc around a.
                 float t = len2 > 0 ? std::clamp(((x - ax) * ex + (y - ay) * ey) / len2, 0.0f, 1.0f) : 0.0f;
                 float dx = x - (ax + t * ex), dy = y - (ay + t * ey);
                 return dx * dx + dy * dy <= hw * hw;
               });
}

// Half-open on both axes: x0 and y0 are inside, x1 and y1 are not.
void picture_rect(kit_picture *p, float x0, float y0, float x1, float y1, float r, float g, float b, float alpha) {
  picture_fill(p, (int)std::floor(x0), (int)std::floor(y0), (int)std::ceil(x1) + 1, (int)std::ceil(y1) + 1, r, g, b,
               alpha, [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
}

// pts holds flat x,y pairs, and fewer than three vertices draw nothing. The inside test uses the
// even-odd crossing rule, so self-overlapping parts cancel out.
void picture_polygon(kit_picture *p, const std::vector<float> &pts, float r, float g, float b, float alpha) {
  if (pts.size() < 6) return;
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (size_t i = 0; i < pts.size(); i += 2)
    for (int k = 0; k < 2; k++) lo[k] = std::min(lo[k], pts[i + k]), hi[k] = std::max(hi[k], pts[i + k]);
  size_t n = pts.size() / 2;
  picture_fill(p, (int)std::floor(lo[0]), (int)std::floor(lo[1]), (int)std::ceil(hi[0]) + 1, (int)std::ceil(hi[1]) + 1,
               r, g, b, alpha, [&](float x, float y) {
                 bool in = false;
                 for (size_t i = 0, j = n - 1; i < n; j = i++) {
                   float xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
                   // The division only runs when the edge straddles y, so yj never equals yi
                   // there.
                   if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
                 }
                 return in;
               });
}

// An RGBA picture goes out with its comment. An RGB picture is flipped into a copy for a writer
// that takes no comment.
bool picture_write_png(const std::string &path, const kit_picture &p, const char *comment) {
  if (p.channels == 4) return write_png_rgba(path.c_str(), p.px.data(), p.w, p.h, comment);
  // The RGB writer takes rows bottom first, as GL reads them back.
  std::vector<unsigned char> flipped(p.px.size());
  size_t row = (size_t)p.w * 3;
  for (int y = 0; y < p.h; y++) std::copy_n(&p.px[y * row], row, &flipped[(size_t)(p.h - 1 - y) * row]);
  return write_png_rgb(path.c_str(), flipped.data(), p.w, p.h);
}

// A four-channel picture has its alpha dropped, since PPM holds RGB only.
bool picture_write_ppm(const std::string &path, const kit_picture &p) {
  if (p.channels == 3) return write_ppm(path.c_str(), p.px.data(), p.w, p.h);
  std::vector<unsigned char> rgb((size_t)p.w * p.h * 3);
  for (size_t i = 0; i < (size_t)p.w * p.h; i++) std::copy_n(&p.px[i * 4], 3, &rgb[i * 3]);
  return write_ppm(path.c_str(), rgb.data(), p.w, p.h);
}

// A leading '!' and then a leading '@' are stripped in that order, so "!@a" becomes "a" but "@!a"
// keeps "!a". root is joined without a separator, so it must end with one.
std::string kit_file(const std::string &root, const char *name) {
  if (*name == '!') name++;
  if (*name == '@') name++;
  return root + name;
}

// --- noise ---------------------------------------------------------------------

float hash01(uint32_t seed, int a, int b) {
  // Mixes both lattice coordinates into the seed, then scrambles the bits with shift-xor-multiply
  // rounds. The top 24 bits scaled by 2^-24 give a value in [0, 1).
  uint32_t h = seed ^ ((uint32_t)a * 0x8da6b343u) ^ ((uint32_t)b * 0xd8163841u);
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return (h >> 8) * (1.0f / 16777216.0f);
}

// Value noise over a lattice that wraps every period cells, so the result tiles. The quintic fade
// 6t⁵-15t⁴+10t³ gives bilinear blending smooth derivatives at cell edges.
float noise_periodic(uint32_t seed, float u, float v, int period) {
  float fu = std::floor(u), fv = std::floor(v);
  int iu = (int)fu, iv = (int)fv;
  float tu = u - fu, tv = v - fv;
  tu = tu * tu * tu * (tu * (tu * 6 - 15) + 10);
  tv = tv * tv * tv * (tv * (tv * 6 - 15) + 10);
  // The double modulo maps negative cells into range. With period 4, cell -1 gives -1 % 4 = -1,
  // then +4 and %4 gives 3.
  auto at = [&](int a, int b) { return hash01(seed, ((a % period) + period) % period, ((b % period) + period) % period); };
  float a = at(iu, iv) + (at(iu + 1, iv) - at(iu, iv)) * tu;
  float b = at(iu, iv + 1) + (at(iu + 1, iv + 1) - at(iu, iv + 1)) * tu;
  return a + (b - a) * tv;
}

// Each octave doubles frequency and period and halves amplitude, so every octave still tiles. The
// offset 977·o gives each octave its own lattice. Dividing by the summed amplitude (0.875 for
// three octaves) keeps the result in [0, 1), which needs octaves to be at least one.
float fbm_periodic(uint32_t seed, float u, float v, int period, int octaves) {
  float sum = 0, amp = 0.5f, total = 0;
  for (int o = 0; o < octaves; o++) {
    int scale = 1 << o;
    sum += amp * noise_periodic(seed + 977u * o, u * scale, v * scale, period * scale);
    total += amp;
    amp *= 0.5f;
  }
  return sum / total;
}

// --- text ----------------------------------------------------------------------

namespace {
// kit_font_open fills these once, and later calls reuse them. A non-null face is the mark that the
// font is open.
FT_Library ft_library = nullptr;
FT_Face ft_face = nullptr;
}  // namespace

// On a face failure ft_face is reset to null, so the font does not count as open.
bool kit_font_open() {
  if (ft_face) return true;
  if (FT_Init_FreeType(&ft_library) != 0) {
    fprintf(stderr, "kv_datakit: FreeType does not start\n");
    return false;
  }
  if (FT_New_Face(ft_library, KV_KIT_FONT_FILE, 0, &ft_face) != 0) {
    fprintf(stderr, "kv_datakit: can't open the font %s (package fonts-dejavu-core)\n", KV_KIT_FONT_FILE);
    ft_face = nullptr;
    return false;
  }
  return true;
}

// Needs the font already open. FreeType's descender is negative, so descent comes out positive.
void kit_font_metrics(float size, float *ascent, float *descent) {
  *ascent = size * ft_face->ascender / (float)ft_face->units_per_EM;
  *descent = -size * ft_face->descender / (float)ft_face->units_per_EM;
}

// A size in 26.6 points at 72 dpi gives a pixel size. The 16.16 transform scales glyphs by sx
// horizontally only, and it stays on the face until the next call. Advance is in 26.6 units, hence
// /64. Coverage is copied row by row through pitch, one byte per pixel.
bool kit_glyph_render(int code, float size, float sx, kit_glyph *out) {
  if (!kit_font_open()) return false;
  FT_Set_Char_Size(ft_face, 0, (FT_F26Dot6)std::lround(size * 64), 72, 72);
  FT_Matrix m = {(FT_Fixed)std::lround(sx * 65536.0), 0, 0, 0x10000};
  FT_Set_Transform(ft_face, &m, nullptr);
  if (FT_Load_Char(ft_face, (FT_ULong)code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return false;
  FT_GlyphSlot g = ft_face->glyph;
  out->w = (int)g->bitmap.width, out->h = (int)g->bitmap.rows;
  out->left = g->bitmap_left, out->top = g->bitmap_top;
  out->advance = g->advance.x / 64.0f;
  out->coverage.assign((size_t)out->w * out->h, 0);
  for (int y = 0; y < out->h; y++)
    for (int x = 0; x < out->w; x++) out->coverage[(size_t)y * out->w + x] = g->bitmap.buffer[y * g->bitmap.pitch + x];
  return true;
}

// Sums the advances without kerning, rendering each glyph to get its advance. Each byte is its own
// character code, and bytes that fail to load add nothing.
float kit_text_width(const char *text, float size, float sx) {
  float w = 0;
  kit_glyph g;
  for (const char *c = text; *c; c++)
    if (kit_glyph_render((unsigned char)*c, size, sx, &g)) w += g.advance;
  return w;
}

// y grows downward, so a glyph's top edge sits gl.top above the baseline. Returns the pen's total
// advance; glyphs that fail to load are skipped without moving the pen.
float kit_text_draw(kit_picture *p, const char *text, float x, float baseline, float size, float sx, float r, float g,
                    float b, float alpha) {
  float pen = x;
  kit_glyph gl;
  for (const char *c = text; *c; c++) {
    if (!kit_glyph_render((unsigned char)*c, size, sx, &gl)) continue;
    int ox = (int)std::lround(pen) + gl.left, oy = (int)std::lround(baseline) - gl.top;
    for (int j = 0; j < gl.h; j++)
      for (int i = 0; i < gl.w; i++) {
        unsigned char cov = gl.coverage[(size_t)j * gl.w + i];
        if (cov) picture_blend(p, ox + i, oy + j, r, g, b, alpha * cov / 255.0f);
      }
    pen += gl.advance;
  }
  return pen - x;
}

// Stamps dark copies at 35% alpha at every offset within the outline radius, then draws the text
// on top. Outline 1 stamps only the four direct neighbours, since diagonals give 2 > 1.5. Outline
// 1.5 allows 2.75, so it adds the diagonals.
void kit_text_outlined(kit_picture *p, const char *text, float x, float baseline, float size, float sx, float r,
                       float g, float b, float outline) {
  int o = (int)std::ceil(outline);
  for (int dy = -o; dy <= o; dy++)
    for (int dx = -o; dx <= o; dx++)
      if ((dx || dy) && dx * dx + dy * dy <= outline * outline + 0.5f)
        kit_text_draw(p, text, x + dx, baseline + dy, size, sx, 16, 16, 16, 0.35f);
  kit_text_draw(p, text, x, baseline, size, sx, r, g, b, 1.0f);
}
