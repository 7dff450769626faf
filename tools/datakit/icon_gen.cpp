// The desktop icon: a rider and bike in silhouette over a dirt berm against an
// evening sky, drawn at any size from one set of shapes in unit coordinates
// (0..1 across), so the 48, 128 and 256 pixel icons are the same picture.
#include <cmath>
#include <string>
#include <vector>

#include "icon_gen.h"
#include "picture.h"

namespace {

// Unit coordinates to pixels.
struct icon_pen {
  kit_picture *p;
  float s;
  void disc(float x, float y, float r, float cr, float cg, float cb) { picture_disc(p, x * s, y * s, r * s, cr, cg, cb, 1); }
  void ring(float x, float y, float r0, float r1, float cr, float cg, float cb) {
    picture_ring(p, x * s, y * s, r0 * s, r1 * s, cr, cg, cb, 1);
  }
  void line(float ax, float ay, float bx, float by, float w, float cr, float cg, float cb) {
    picture_line(p, ax * s, ay * s, bx * s, by * s, w * s, cr, cg, cb, 1);
  }
  void poly(std::vector<float> pts, float cr, float cg, float cb) {
    for (float &v : pts) v *= s;
    picture_polygon(p, pts, cr, cg, cb, 1);
  }
};

}  // namespace

kit_picture icon_draw(int size) {
  kit_picture p = picture_make(size, size, 4, 0, 0, 0, 0);
  const float s = (float)size;
  // A rounded square of sky, darker at the top; everything drawn later is
  // clipped to the same square at the end.
  const float corner = 0.16f * s;
  auto inside = [&](float x, float y) {
    float dx = std::fmax(std::fmax(corner - x, x - (s - corner)), 0.0f);
    float dy = std::fmax(std::fmax(corner - y, y - (s - corner)), 0.0f);
    return dx * dx + dy * dy <= corner * corner;
  };
  for (int y = 0; y < size; y++) {
    float t = (y + 0.5f) / s;
    picture_fill(&p, 0, y, size, y + 1, 70 + 150 * t, 110 + 90 * t, 190 - 40 * t, 1, inside);
  }
  icon_pen pen{&p, s};
  // The berm: a dirt bank rising to the right, with a lighter lip.
  std::vector<float> berm;
  for (int i = 0; i <= 32; i++) {
    float x = i / 32.0f;
    berm.push_back(x);
    berm.push_back(0.86f - 0.30f * x * x);
  }
  berm.insert(berm.end(), {1.0f, 1.0f, 0.0f, 1.0f});
  pen.poly(berm, 122, 78, 44);
  for (int i = 0; i < 32; i++) {
    float x0 = i / 32.0f, x1 = (i + 1) / 32.0f;
    pen.line(x0, 0.86f - 0.30f * x0 * x0, x1, 0.86f - 0.30f * x1 * x1, 0.03f, 168, 116, 70);
  }
  // Clods of roost thrown from the back wheel.
  const float clods[][3] = {{0.12f, 0.70f, 0.022f}, {0.07f, 0.62f, 0.016f}, {0.17f, 0.60f, 0.014f},
                            {0.04f, 0.72f, 0.012f}};
  for (const auto &c : clods) pen.disc(c[0], c[1], c[2], 150, 100, 60);
  // Bike and rider in one dark colour, leaning into the berm.
  const float k = 24;
  pen.ring(0.30f, 0.66f, 0.085f, 0.125f, k, k, k);  // back wheel
  pen.ring(0.74f, 0.52f, 0.085f, 0.125f, k, k, k);  // front wheel
  pen.line(0.30f, 0.66f, 0.46f, 0.55f, 0.05f, k, k, k);  // swing arm
  pen.line(0.74f, 0.52f, 0.64f, 0.33f, 0.045f, k, k, k);  // fork
  pen.poly({0.40f, 0.48f, 0.66f, 0.36f, 0.66f, 0.42f, 0.52f, 0.58f, 0.42f, 0.58f}, k, k, k);  // tank and frame
  pen.poly({0.26f, 0.50f, 0.44f, 0.44f, 0.46f, 0.49f, 0.30f, 0.55f}, k, k, k);  // seat and fender
  pen.line(0.62f, 0.31f, 0.70f, 0.28f, 0.03f, k, k, k);  // bars
  pen.line(0.44f, 0.48f, 0.40f, 0.30f, 0.07f, k, k, k);  // rider's thigh and back
  pen.line(0.40f, 0.30f, 0.52f, 0.20f, 0.075f, k, k, k);  // torso
  pen.disc(0.56f, 0.15f, 0.06f, k, k, k);  // helmet
  pen.line(0.52f, 0.22f, 0.64f, 0.30f, 0.04f, k, k, k);  // arm to the bars
  pen.line(0.44f, 0.50f, 0.52f, 0.56f, 0.045f, k, k, k);  // shin to the peg
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      int n = 0;
      for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) n += inside(x + (i + 0.5f) / 4, y + (j + 0.5f) / 4) ? 1 : 0;
      unsigned char *a = picture_at(&p, x, y) + 3;
      *a = (unsigned char)(*a * n / 16);
    }
  return p;
}

bool icon_write_all(const std::string &dir) {
  for (int size : {48, 128, 256}) {
    std::string path = dir + "/korvath-" + std::to_string(size) + ".png";
    if (!picture_write_png(path, icon_draw(size), nullptr)) return false;
  }
  return true;
}
