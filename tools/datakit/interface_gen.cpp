// Interface pictures: the rev counter dial, the gear cells, the pit board and
// the title picture of the caption screen.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datakit.h"
#include "kit_names.h"
#include "kit_pictures.h"

namespace {

constexpr float PI = 3.14159265358979f;

bool fail(const std::string &path) {
  fprintf(stderr, "kv_datakit: can't write %s\n", path.c_str());
  return false;
}

void text_centred(kit_picture *p, const char *t, float cx, float cy, float size, float r, float g, float b) {
  float asc, desc;
  kit_font_metrics(size, &asc, &desc);
  float w = kit_text_width(t, size, 1);
  // Digits and capitals stand about 0.73 of the size above the baseline.
  kit_text_draw(p, t, cx - w / 2, cy + 0.365f * size, size, 1, r, g, b, 1);
}

// Dial: 0..16 (x1000 rpm) over 270 degrees, 0 at lower left, clockwise; the
// needle's angle from straight up is rpm / 16000 * 270 - 135 degrees.
kit_picture make_tach() {
  const int S = 256;
  const float c = S / 2.0f, R = S / 2.0f - 0.5f;
  kit_picture p = picture_make(S, S, 4, 30, 30, 34, 0);
  picture_disc(&p, c, c, R, 70, 72, 78, 1);          // bezel
  picture_disc(&p, c, c, R - 7, 18, 18, 22, 1);      // face
  picture_ring(&p, c, c, R - 9, R - 7, 150, 152, 160, 1);
  auto dir = [](float rpm, float *sx, float *sy) {
    float a = (rpm / 16000.0f * 270.0f - 135.0f) * PI / 180.0f;
    *sx = std::sin(a), *sy = -std::cos(a);
  };
  // Red zone from 12.5.
  picture_fill(&p, 0, 0, S, S, 200, 24, 20, 1, [&](float x, float y) {
    float dx = x - c, dy = y - c, d = std::hypot(dx, dy);
    if (d < R - 24 || d > R - 12) return false;
    float a = std::atan2(dx, -dy) * 180.0f / PI;  // from up, clockwise
    float rpm = (a + 135.0f) / 270.0f * 16000.0f;
    return rpm >= 12500 && rpm <= 16000;
  });
  for (int k = 0; k <= 32; k++) {
    float rpm = k * 500.0f, sx, sy;
    dir(rpm, &sx, &sy);
    bool major = k % 2 == 0;
    float r0 = major ? R - 30 : R - 22, r1 = R - 11;
    bool red = rpm >= 12500;
    float col[3] = {red ? 255.0f : 236.0f, red ? 70.0f : 236.0f, red ? 60.0f : 230.0f};
    picture_line(&p, c + sx * r0, c + sy * r0, c + sx * r1, c + sy * r1, major ? 4.0f : 2.0f, col[0], col[1], col[2], 1);
  }
  for (int k = 0; k <= 16; k += 2) {
    float sx, sy;
    dir(k * 1000.0f, &sx, &sy);
    char t[8];
    snprintf(t, sizeof t, "%d", k);
    bool red = k >= 14;
    text_centred(&p, t, c + sx * (R - 48), c + sy * (R - 48), 22, 250, red ? 70.0f : 250.0f, red ? 60.0f : 250.0f);
  }
  text_centred(&p, "x1000", c, c + 62, 13, 170, 170, 176);
  // The needle's hub stays plain: the gear cell covers the centre third.
  return p;
}

// 3 x 3 cells, row 0 on top; cell g shows gear g + 1 for g = 0..5.
kit_picture make_shifter() {
  const int S = 256;
  kit_picture p = picture_make(S, S, 4, 255, 255, 255, 0);
  for (int g = 0; g < 6; g++) {
    float x0 = (g % 3) * S / 3.0f, y0 = (g / 3) * S / 3.0f, cell = S / 3.0f;
    float cx = x0 + cell / 2, cy = y0 + cell / 2;
    picture_disc(&p, cx, cy, cell / 2 - 6, 12, 12, 16, 0.85f);
    picture_ring(&p, cx, cy, cell / 2 - 9, cell / 2 - 6, 210, 210, 216, 1);
    char t[4];
    snprintf(t, sizeof t, "%d", g + 1);
    text_centred(&p, t, cx, cy, 56, 255, 214, 40);
  }
  return p;
}

// A light board on a handle; the HUD shows rows t 0.1875..0.875 and writes
// its black texts at s >= 0.19, t 0.25..0.73.
kit_picture make_pitboard() {
  const int S = 512;
  kit_picture p = picture_make(S, S, 4, 240, 240, 232, 0);
  float x0 = 0.15f * S, x1 = 0.97f * S, y0 = 0.205f * S, y1 = 0.78f * S;
  picture_rect(&p, 0.46f * S, y1 - 4, 0.54f * S, 0.875f * S, 96, 72, 48, 1);  // handle
  picture_rect(&p, x0 - 8, y0 - 8, x1 + 8, y1 + 8, 40, 42, 46, 1);         // frame
  picture_rect(&p, x0, y0, x1, y1, 238, 238, 230, 1);
  // Faint rules between the text lines, well under the luminance of the board.
  for (int k = 1; k < 4; k++) {
    float y = y0 + (y1 - y0) * k / 4.0f;
    picture_rect(&p, x0 + 10, y - 1, x1 - 10, y + 1, 214, 214, 206, 1);
  }
  for (float sx : {x0 + 12.0f, x1 - 12.0f})
    for (float sy : {y0 + 12.0f, y1 - 12.0f}) picture_disc(&p, sx, sy, 4, 120, 120, 126, 1);  // screws
  return p;
}

// Title art: a rider in the air over a dirt track under a hazy sky.
kit_picture make_title() {
  const int S = 512;
  const uint32_t seed = name_seed(KIT_TITLE_PICTURE);
  kit_picture p = picture_make(S, S, 3, 0, 0, 0, 255);
  for (int y = 0; y < S; y++)
    for (int x = 0; x < S; x++) {
      float t = y / (float)S;
      float sky[3] = {58 + 150 * t, 104 + 110 * t, 178 + 50 * t};
      float cloud = std::max(0.0f, fbm_periodic(seed, x / 64.0f, y / 24.0f, 8, 4) - 0.55f) * 2.2f * (1 - t);
      unsigned char *q = picture_at(&p, x, y);
      for (int k = 0; k < 3; k++) q[k] = (unsigned char)std::clamp(sky[k] + (250 - sky[k]) * cloud, 0.0f, 255.0f);
    }
  // Far and near hills.
  for (int layer = 0; layer < 2; layer++) {
    float base = layer ? 330.0f : 300.0f;
    float col[3] = {layer ? 74.0f : 118.0f, layer ? 104.0f : 140.0f, layer ? 52.0f : 120.0f};
    for (int x = 0; x < S; x++) {
      float top = base - 40 * fbm_periodic(seed + 11 + layer, x / 96.0f, 0.5f, 8, 3) - (layer ? 0 : 20);
      for (int y = (int)top; y < S; y++) {
        float shade = 0.9f + 0.2f * noise_periodic(seed + 50 + layer, x / 6.0f, y / 6.0f, 128);
        picture_blend(&p, x, y, col[0] * shade, col[1] * shade, col[2] * shade, std::clamp(y - top, 0.0f, 1.0f));
      }
    }
  }
  // The track: a dirt band rising into a jump on the left.
  picture_fill(&p, 0, 300, S, S, 132, 96, 62, 1, [&](float x, float y) {
    float top = 410 - 70 * std::exp(-std::pow((x - 150) / 70.0f, 2.0f)) * (x < 190 ? 1.0f : 0.0f);
    if (x >= 190 && x < 215) top = 410 - 70 * std::exp(-std::pow(40 / 70.0f, 2.0f)) * (1 - (x - 190) / 25.0f) - 0;
    return y >= top;
  });
  for (int y = 330; y < S; y++)
    for (int x = 0; x < S; x++) {
      unsigned char *q = picture_at(&p, x, y);
      if (q[0] < 120 || q[1] > 110) continue;  // dirt only
      float n = fbm_periodic(seed + 90, x / 8.0f, y / 8.0f, 64, 3) - 0.5f;
      for (int k = 0; k < 3; k++) q[k] = (unsigned char)std::clamp(q[k] * (1 + 0.5f * n), 0.0f, 255.0f);
    }
  // Rider and bike, in silhouette, in the air.
  const float bx = 330, by = 250, dark[3] = {22, 20, 24};
  picture_ring(&p, bx - 52, by + 20, 12, 22, dark[0], dark[1], dark[2], 1);
  picture_ring(&p, bx + 50, by + 6, 12, 22, dark[0], dark[1], dark[2], 1);
  picture_polygon(&p, {bx - 52, by + 20, bx - 10, by - 6, bx + 30, by - 18, bx + 50, by + 6, bx + 12, by + 8}, dark[0],
                  dark[1], dark[2], 1);
  picture_line(&p, bx + 50, by + 6, bx + 34, by - 30, 7, dark[0], dark[1], dark[2], 1);        // fork
  picture_line(&p, bx + 18, by - 34, bx + 56, by - 24, 6, 200, 30, 30, 1);                      // bars and fender
  picture_polygon(&p, {bx - 20, by - 14, bx + 26, by - 24, bx + 28, by - 12, bx - 18, by - 4}, 200, 30, 30, 1);  // tank
  picture_line(&p, bx - 6, by - 20, bx + 4, by - 62, 14, 240, 240, 240, 1);                     // torso
  picture_line(&p, bx + 4, by - 58, bx + 30, by - 34, 7, 240, 240, 240, 1);                      // arm
  picture_line(&p, bx - 6, by - 20, bx + 14, by - 6, 9, 40, 40, 60, 1);                         // leg
  picture_disc(&p, bx + 8, by - 74, 11, 200, 30, 30, 1);                                        // helmet
  picture_line(&p, bx + 10, by - 78, bx + 26, by - 76, 4, 200, 30, 30, 1);
  // The name in the kit's font.
  float size = 96, w = kit_text_width("Korvath", size, 1);
  kit_text_outlined(&p, "Korvath", (S - w) / 2, 120, size, 1, 255, 255, 255, 4);
  w = kit_text_width("MOTOCROSS", 28, 1);
  kit_text_outlined(&p, "MOTOCROSS", (S - w) / 2, 160, 28, 1, 255, 214, 40, 2);
  return p;
}

}  // namespace

bool interface_write(const std::string &root) {
  std::string path = kit_file(root, KIT_TACH_PICTURE);
  if (!picture_write_png(path, make_tach(), nullptr)) return fail(path);
  path = kit_file(root, KIT_SHIFTER_PICTURE);
  if (!picture_write_png(path, make_shifter(), nullptr)) return fail(path);
  path = kit_file(root, KIT_PITBOARD_PICTURE);
  if (!picture_write_png(path, make_pitboard(), nullptr)) return fail(path);
  path = kit_file(root, KIT_TITLE_PICTURE);
  if (!picture_write_ppm(path, make_title())) return fail(path);
  return true;
}
