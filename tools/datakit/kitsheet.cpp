// kv_kitsheet STAGING OUT.png [BIKES.png]: reads every picture of the staging tree back
// through the game's picture readers and lays them out on one contact sheet,
// each small with its name: alpha over a checkerboard, ground tiles 3 x 3 over
// their inner 7/8 (transitions beside grass and dirt), the sky as an unfolded
// cross, and each bike assembled from its part models, with its rider, seen
// from its right (large in BIKES.png when given). For looking at the kit; nothing reads it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/data.h"
#include "kit_names.h"
#include "kit_pictures.h"
#include "image/image.h"
#include "sim/bike_spec.h"

namespace fs = std::filesystem;

namespace {

struct loaded {
  std::string name;
  int w = 0, h = 0, channels = 0;
  std::vector<unsigned char> rgba;  // level 0 only
};

bool load(const std::string &path, const std::string &name, loaded *out) {
  unsigned char *px = nullptr;
  int w = 0, h = 0, ch = 0;
  bool ok = false;
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
    ok = read_png_color(path.c_str(), &px, &w, &h, &ch);
  } else {
    data_stream *s = data_open(path.c_str(), "rb");
    if (s) ok = read_rgb_image(s, &px, &w, &h), data_close(s);
    ch = 3;
  }
  if (!ok) return false;
  out->name = name, out->w = w, out->h = h, out->channels = ch;
  out->rgba.resize((size_t)w * h * 4);
  for (size_t i = 0; i < (size_t)w * h; i++) {
    for (int k = 0; k < 3; k++) out->rgba[i * 4 + k] = px[i * ch + k];
    out->rgba[i * 4 + 3] = ch == 4 ? px[i * 4 + 3] : 255;
  }
  free(px);
  return true;
}

// Draws the picture region (sx0, sy0, sw, sh) scaled into (x, y, w, h) of the sheet.
void blit(kit_picture *sheet, const loaded &p, float sx0, float sy0, float sw, float sh, int x, int y, int w, int h) {
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      int px = std::clamp((int)(sx0 + (i + 0.5f) / w * sw), 0, p.w - 1);
      int py = std::clamp((int)(sy0 + (j + 0.5f) / h * sh), 0, p.h - 1);
      const unsigned char *q = &p.rgba[((size_t)py * p.w + px) * 4];
      picture_blend(sheet, x + i, y + j, q[0], q[1], q[2], q[3] / 255.0f);
    }
}

void checker(kit_picture *sheet, int x, int y, int w, int h) {
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      int v = ((i / 8 + j / 8) & 1) ? 150 : 100;
      picture_blend(sheet, x + i, y + j, v, v, v, 1);
    }
}

void label(kit_picture *sheet, const std::string &text, int x, int y) {
  kit_text_draw(sheet, text.c_str(), (float)x, (float)y + 11, 12, 1, 235, 235, 235, 1);
}

const loaded *find(const std::vector<loaded> &all, const std::string &name) {
  for (const loaded &l : all)
    if (l.name == name) return &l;
  return nullptr;
}

// --- side views of the assembled bikes ------------------------------------------

struct tri3 {
  float p[3][3], n[3], uv[2];
};

// Reads a JM1 or JM2 file's triangles in their rest pose (positions moved
// by `at`, bone weights skipped); false when unreadable.
bool read_jm(const std::string &path, const float at[3], std::vector<tri3> *out) {
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return false;
  char magic[8] = {0}, skeleton[64];
  int bones = 0;
  bool ok = fscanf(f, "%7s", magic) == 1 &&
            (strcmp(magic, "JM1") == 0 ||
             (strcmp(magic, "JM2") == 0 && fscanf(f, "%d %63s", &bones, skeleton) == 2 && bones > 0 && bones <= 64));
  if (!ok) {
    fclose(f);
    return false;
  }
  float shin, inten, r, g, b;
  int nv, nt;
  while (fscanf(f, "%f %f %f %f %f %d %d", &shin, &inten, &r, &g, &b, &nv, &nt) == 7 && nv >= 0 && nv <= (1 << 20)) {
    std::vector<float> v((size_t)nv * 8);
    float weight;
    for (size_t k = 0; k < v.size(); k++) {
      if (fscanf(f, "%f", &v[k]) != 1) break;
      if (k % 8 == 7)
        for (int w = 0; w < bones; w++)
          if (fscanf(f, "%f", &weight) != 1) break;
    }
    for (int t = 0; t < nt && nv > 0; t++) {  // no vertex: no triangle to draw
      int i[3];
      if (fscanf(f, "%d %d %d", &i[0], &i[1], &i[2]) != 3) break;
      tri3 q = {};
      for (int k = 0; k < 3; k++) {
        if (i[k] < 0 || i[k] >= nv) i[k] = 0;
        for (int c = 0; c < 3; c++) q.p[k][c] = v[(size_t)i[k] * 8 + c] + at[c];
        for (int c = 0; c < 3; c++) q.n[c] += v[(size_t)i[k] * 8 + 3 + c] / 3;
        q.uv[0] += v[(size_t)i[k] * 8 + 6] / 3, q.uv[1] += v[(size_t)i[k] * 8 + 7] / 3;
      }
      out->push_back(q);
    }
  }
  fclose(f);
  return true;
}

// The bike seen from its right (+x), front to the right, painter's order.
void side_view(kit_picture *sheet, const std::string &root, const char *prefix, int x0, int y0, int size) {
  const bike_spec *s = bike_spec_at(0);
  struct part {
    std::string file;
    const float *at;
    std::string texture;
  } parts[] = {
      {std::string(prefix) + "_frame.jm", s->chassis_position, prefix},
      {std::string(prefix) + "_fork_upper.jm", s->fork_upper_position, prefix},
      {std::string(prefix) + "_fork_lower.jm", s->fork_lower_position, prefix},
      {std::string(prefix) + "_swingarm.jm", s->swingarm_position, prefix},
      {"front_wheel.jm", s->front_axle_position, "wheels"},
      {"rear_wheel.jm", s->rear_axle_position, "wheels"},
      {"rider_body.jm", s->rider_position, "rider_body"},
      {"rider_head.jm", s->rider_position, "rider_head"},
  };
  checker(sheet, x0, y0, size, size);
  std::vector<std::pair<tri3, const loaded *>> all;
  std::vector<loaded> textures(4);
  const std::string texture_names[4] = {prefix, "wheels", "rider_body", "rider_head"};
  for (int k = 0; k < 4; k++) load(root + "/" + texture_names[k] + ".png", texture_names[k] + ".png", &textures[k]);
  for (const part &p : parts) {
    std::vector<tri3> tris;
    read_jm(root + "/" + p.file, p.at, &tris);
    int k = 0;
    while (k < 3 && texture_names[k] != p.texture) k++;
    for (const tri3 &t : tris) all.push_back({t, &textures[k]});
  }
  std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
    return a.first.p[0][0] + a.first.p[1][0] + a.first.p[2][0] < b.first.p[0][0] + b.first.p[1][0] + b.first.p[2][0];
  });
  // z from -1 to 8 ft across, y from 0 up.
  float scale = size / 8.0f;
  for (const auto &[t, tex] : all) {
    if (t.n[0] < 0) continue;  // facing away
    std::vector<float> pts;
    for (int k = 0; k < 3; k++) pts.push_back(x0 + (7.5f - t.p[k][2]) * scale), pts.push_back(y0 + size - 0.5f * scale - t.p[k][1] * scale);
    float col[3] = {200, 200, 200}, a = 1;
    if (tex->w) {
      int px = std::clamp((int)(t.uv[0] * tex->w), 0, tex->w - 1), py = std::clamp((int)((1 - t.uv[1]) * tex->h), 0, tex->h - 1);
      const unsigned char *q = &tex->rgba[((size_t)py * tex->w + px) * 4];
      col[0] = q[0], col[1] = q[1], col[2] = q[2], a = q[3] / 255.0f;
    }
    float lit = 0.45f + 0.55f * std::clamp(t.n[0] * 0.7f + t.n[1] * 0.5f, 0.0f, 1.0f);
    picture_polygon(sheet, pts, col[0] * lit, col[1] * lit, col[2] * lit, std::max(a, 0.35f));
  }
  label(sheet, prefix, x0, y0 + size + 2);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: kv_kitsheet STAGING OUT.png [BIKES.png]\n");
    return 1;
  }
  std::string root = argv[1];
  std::vector<std::string> names;
  for (const auto &e : fs::recursive_directory_iterator(root)) {
    std::string n = fs::relative(e.path(), root).string();
    if (e.is_regular_file() && (n.ends_with(".png") || n.ends_with(".ppm"))) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  std::vector<loaded> all;
  for (const std::string &n : names) {
    loaded l;
    if (load(root + "/" + n, n, &l))
      all.push_back(std::move(l));
    else
      fprintf(stderr, "kv_kitsheet: can't read %s\n", n.c_str());
  }
  const int CELL = 192, PAD = 20, COLS = 8;
  int rows = ((int)all.size() + COLS - 1) / COLS;
  int sky_h = 3 * 160 + PAD, tiles_h = 2 * (3 * 80 + PAD), bikes_h = 300 + 2 * PAD;
  kit_picture sheet = picture_make(COLS * (CELL + PAD) + PAD, rows * (CELL + 2 * PAD) + sky_h + tiles_h + bikes_h + 3 * PAD, 3, 40,
                                   40, 44, 255);
  // Every picture, fitted into its cell.
  for (size_t k = 0; k < all.size(); k++) {
    const loaded &l = all[k];
    int x = PAD + (int)(k % COLS) * (CELL + PAD), y = PAD + (int)(k / COLS) * (CELL + 2 * PAD);
    float s = std::min((float)CELL / l.w, (float)CELL / l.h);
    int w = std::max(1, (int)(l.w * s)), h = std::max(1, (int)(l.h * s));
    checker(&sheet, x, y, w, h);
    blit(&sheet, l, 0, 0, (float)l.w, (float)l.h, x, y, w, h);
    char dim[32];
    snprintf(dim, sizeof dim, " %dx%d", l.w, l.h);
    label(&sheet, l.name + dim, x, y + CELL + 2);
  }
  // Ground tiles 3 x 3 over their inner 7/8, then the transitions' inner 7/8.
  int y0 = PAD + rows * (CELL + 2 * PAD) + PAD;
  std::vector<std::string> tiles = {"dirt.png", "berm.png", "grass.png", "sand.png", "hardpack.png",
                                    "water.png", "dirt-alt1.png", "grass-alt1.png"};
  for (int m = 1; m < 15; m++) {
    char n[32];
    snprintf(n, sizeof n, "grass-dirt-%d%d%d%d.png", m >> 3 & 1, m >> 2 & 1, m >> 1 & 1, m & 1);
    tiles.push_back(n);
  }
  for (size_t k = 0; k < tiles.size(); k++) {
    const loaded *l = find(all, tiles[k]);
    if (!l) continue;
    int row = k < 8 ? 0 : 1, col = k < 8 ? (int)k : (int)k - 8;
    int x;
    if (row == 0) {
      x = PAD + col * 140;
      for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++) blit(&sheet, *l, 16, 16, 224, 224, x + i * 40, y0 + j * 40, 40, 40);
      label(&sheet, tiles[k], x, y0 + 122);
    } else {
      // The transition amid neighbours that continue its corners outwards.
      int m = (int)k - 7;
      int corner[4][4];
      for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) {
          int ci = i < 2 ? 0 : 1, cj = j < 2 ? 0 : 1;  // nearest corner of the middle tile
          corner[j][i] = m >> (3 - (cj * 2 + ci)) & 1;
        }
      x = PAD + col * (3 * 30 + 8);
      for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++) {
          int n = corner[j][i] << 3 | corner[j][i + 1] << 2 | corner[j + 1][i] << 1 | corner[j + 1][i + 1];
          char name[32];
          if (n == 0 || n == 15)
            snprintf(name, sizeof name, n ? "dirt.png" : "grass.png");
          else
            snprintf(name, sizeof name, "grass-dirt-%d%d%d%d.png", n >> 3 & 1, n >> 2 & 1, n >> 1 & 1, n & 1);
          if (const loaded *t = find(all, name)) blit(&sheet, *t, 16, 16, 224, 224, x + i * 30, y0 + 160 + j * 30, 30, 30);
        }
      label(&sheet, tiles[k].substr(11, 4), x, y0 + 160 + 90 + 2);
    }
  }
  // The sky as an unfolded cross: up above north, west-north-east-south around.
  int sy = y0 + tiles_h + PAD, F = 160;
  const char *faces[5] = {KIT_SKY_N + 1, KIT_SKY_E + 1, KIT_SKY_S + 1, KIT_SKY_W + 1, KIT_SKY_U + 1};
  int fx[5] = {1, 2, 3, 0, 1}, fy[5] = {1, 1, 1, 1, 0};
  for (int k = 0; k < 5; k++) {
    const loaded *l = find(all, faces[k]);
    if (!l) continue;
    // The visible part of a face runs from texel 1/128 to 127/128.
    float in = l->w / 128.0f;
    if (k == 4) {
      // The up face with north at its top joins the north face's top edge
      // when turned half round in this cross.
      for (int j = 0; j < F; j++)
        for (int i = 0; i < F; i++) {
          int px = (int)(l->w - in - (i + 0.5f) / F * (l->w - 2 * in)), py = (int)(l->h - in - (j + 0.5f) / F * (l->h - 2 * in));
          const unsigned char *q = &l->rgba[((size_t)py * l->w + px) * 4];
          picture_blend(&sheet, PAD + fx[k] * F + i, sy + fy[k] * F + j, q[0], q[1], q[2], 1);
        }
    } else {
      blit(&sheet, *l, in, in, l->w - 2 * in, l->h - 2 * in, PAD + fx[k] * F, sy + fy[k] * F, F, F);
    }
  }
  int by = sy + sky_h + PAD;
  const char *bikes[] = {"crf250", "kx125", "rmz250", "yz250f_se", "125sx"};
  for (int k = 0; k < 5; k++) side_view(&sheet, root, bikes[k], PAD + k * 320, by, 300);
  if (argc == 4) {  // the side views again, large
    kit_picture big = picture_make(2 * (600 + PAD) + PAD, 2 * (600 + 2 * PAD) + PAD, 3, 40, 40, 44, 255);
    for (int k = 0; k < 4; k++) side_view(&big, root, bikes[k], PAD + (k % 2) * (600 + PAD), PAD + (k / 2) * (600 + 2 * PAD), 600);
    if (!picture_write_png(argv[3], big, nullptr)) fprintf(stderr, "kv_kitsheet: can't write %s\n", argv[3]);
  }
  if (!picture_write_png(argv[2], sheet, nullptr)) {
    fprintf(stderr, "kv_kitsheet: can't write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
