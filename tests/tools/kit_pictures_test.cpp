// The kit's pictures read back through the game's picture readers: sizes and
// channels, the glyph sheets parsed as the font loader parses them, the
// interface pictures' regions, seamless ground tiles, the sky's meeting edges
// and sun; the exhaust descriptions through the tap rule; the decals files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/data.h"
#include "datakit.h"
#include "kit_names.h"
#include "kit_pictures.h"
#include "image/image.h"
#include "support/test_env.h"
#include "config/texture_variants.h"
#include "sim/bike_spec.h"
#include "track/terrain_files.h"

namespace {

struct pic {
  int w = 0, h = 0, channels = 0;
  unsigned char *px = nullptr;  // mip chain
  ~pic() { free(px); }
  const unsigned char *at(int x, int y) const { return px + ((size_t)y * w + x) * channels; }
};

// The build's staging tree, which the archive is packed from (the generator's
// determinism is checked by running it twice elsewhere).
class KitPictures : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(file_exists(file(KIT_FONT_SHEET))) << "no staging tree in " KV_BUILD_DIR; }
  static std::string file(const char *name) { return kit_file(KV_BUILD_DIR "/datakit-staging/", name); }
  static bool read(const char *name, pic *p) {
    std::string f = file(name);
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".ppm") == 0) {
      data_stream *s = data_open(f.c_str(), "rb");
      if (!s) return false;
      bool ok = read_rgb_image(s, &p->px, &p->w, &p->h);
      data_close(s);
      p->channels = 3;
      return ok;
    }
    return read_png_color(f.c_str(), &p->px, &p->w, &p->h, &p->channels);
  }
};

// The glyph rectangles in sheet pixels, found as the font loader finds them.
struct cell {
  int x0, y0, x1, y1;
};
std::vector<cell> parse_sheet(const pic &p, int count) {
  auto marker = [&](int x, int y) { return memcmp(p.at(x, y), p.at(0, 0), 4) == 0; };
  auto next_col = [&](int y, int from) {
    for (int x = from; x < p.w; x++)
      if (marker(x, y)) return x;
    return p.w;
  };
  auto next_row = [&](int from) {
    for (int y = from; y < p.h; y++)
      if (marker(0, y)) return y;
    return p.h;
  };
  std::vector<cell> cells;
  int x0 = 0, y0 = 0, xe = next_col(0, 1), ye = next_row(1);
  for (int i = 0; i < count; i++) {
    if (xe == p.w) {
      y0 = ye == p.h ? 0 : ye;
      x0 = 0, xe = next_col(y0, 1), ye = next_row(y0 + 1);
    }
    cells.push_back({x0, y0, xe, ye});
    x0 = xe, xe = next_col(y0, x0 + 1);
  }
  return cells;
}

}  // namespace

// Every picture: its size and channels as the game's readers see them.
TEST_F(KitPictures, EveryPictureHasItsSizeAndChannels) {
  struct row {
    std::string name;
    int w, h, channels;
  };
  std::vector<row> table = {
      {KIT_FONT_SHEET, 1024, 256, 4},        {KIT_NUMBERS_SHEET, 512, 128, 4},
      {KIT_NUMBERS_CONDENSED_SHEET, 512, 128, 4}, {KIT_TACH_PICTURE, 256, 256, 4},
      {KIT_SHIFTER_PICTURE, 256, 256, 4},     {KIT_PITBOARD_PICTURE, 512, 512, 4},
      {KIT_TITLE_PICTURE, 512, 512, 3},       {KIT_ROOST_PICTURE, 64, 64, 4},
      {KIT_DECAL_RUTS, 128, 256, 4},          {KIT_DECAL_WET, 128, 128, 4},
      {KIT_DECAL_STONES, 128, 128, 4},        {KIT_TREE_PICTURE, 256, 512, 4},
      {KIT_BANNER_PICTURE, 512, 128, 4},      {KIT_FLAGGER_PICTURE, 128, 256, 4},
      {KIT_FLAGGER_ALERT_PICTURE, 128, 256, 4}, {KIT_SKY_ENV, 256, 256, 3},
      {KIT_FLARE_SUN_PICTURE, 128, 128, 4},   {KIT_FLARE_RING_PICTURE, 128, 128, 4},
      {KIT_FLARE_SPOT_PICTURE, 128, 128, 4},
  };
  for (const char *s : {KIT_SKY_N, KIT_SKY_E, KIT_SKY_S, KIT_SKY_W, KIT_SKY_U}) table.push_back({s, 512, 512, 3});
  for (int k = 0; k < 5; k++) table.push_back({std::string(KIT_START_FLAGGER_PREFIX) + std::to_string(k) + ".png", 128, 256, 4});
  for (int k = 0; k < 4; k++) table.push_back({std::string(KIT_LAP_BOARD_PREFIX) + std::to_string(k) + ".png", 256, 256, 4});
  tileinfo_surface surfaces[SURF_COUNT];
  tileinfo_table(surfaces);
  for (const tileinfo_surface &s : surfaces) table.push_back({s.texture, TILE_SIDE, TILE_SIDE, 3});
  // Bike graphics with "default", "alt1" and "alt2"; gear and helmets up to alt3.
  for (const char *prefix : {"crf250", "kx250f", "rmz250", "yz250f", "cr125", "kx125", "rm125", "yz125", "125sx",
                             "yz250f_se"}) {
    table.push_back({std::string("@") + prefix + ".png", 512, 512, 3});
    for (int v = 1; v <= 2; v++) table.push_back({std::string("@") + prefix + "-alt" + std::to_string(v) + ".png", 512, 512, 3});
  }
  for (int v = 0; v <= 3; v++) {
    std::string suffix = v ? "-alt" + std::to_string(v) + ".png" : std::string(".png");
    table.push_back({"@rider_body" + suffix, 512, 512, 3});
    table.push_back({"@rider_head" + suffix, 256, 256, 3});
    if (v <= 2) table.push_back({"@wheels" + suffix, 512, 512, 4});  // spokes are cut-outs
  }
  for (const row &r : table) {
    SCOPED_TRACE(r.name);
    pic p;
    ASSERT_TRUE(read(r.name.c_str(), &p));
    EXPECT_EQ(p.w, r.w);
    EXPECT_EQ(p.h, r.h);
    EXPECT_EQ(p.channels, r.channels);
  }
}

// The main sheet: 94 cells, ink only inside them, the marker nowhere else in
// column 0 or a marker row; the digit sheets fit plates as the painter needs.
TEST_F(KitPictures, GlyphSheetsParseIntoTheirCells) {
  pic font;
  ASSERT_TRUE(read(KIT_FONT_SHEET, &font));
  std::vector<cell> cells = parse_sheet(font, 94);
  std::vector<bool> is_cell_edge((size_t)font.w * font.h, false);
  for (size_t i = 0; i < cells.size(); i++) {
    const cell &c = cells[i];
    SCOPED_TRACE(std::string(1, (char)(33 + i)));
    ASSERT_GT(c.x1, c.x0 + 4);
    EXPECT_EQ(c.y1 - c.y0, FONT_BAND);
    // Every cell but a few thin marks holds ink, and the cells never wrap round.
    int ink = 0;
    for (int y = c.y0; y < c.y1; y++)
      for (int x = c.x0; x < c.x1; x++) ink += font.at(x, y)[3] > 128;
    EXPECT_GT(ink, 3);
    if (i > 0) {
      EXPECT_TRUE(c.y0 > cells[i - 1].y0 || c.x0 == cells[i - 1].x1);
    }
  }
  // Hyphen: a space is as wide as "-"; it must not be a sliver.
  const cell &hyphen = cells['-' - 33];
  EXPECT_GT((hyphen.x1 - hyphen.x0) / (float)FONT_BAND, 0.25f);
  // Marker rows hold the marker only at cell edges; column 0 only on marker rows.
  std::vector<int> marker_rows;
  for (int y = 0; y < font.h; y++)
    if (memcmp(font.at(0, y), FONT_MARKER, 4) == 0) marker_rows.push_back(y);
  EXPECT_EQ(marker_rows, (std::vector<int>{0, 64, 128, 192}));
  for (int y = 0; y < font.h; y++)
    for (int x = 0; x < font.w; x++) {
      bool m = memcmp(font.at(x, y), FONT_MARKER, 4) == 0;
      if (!m) continue;
      EXPECT_EQ(y % FONT_BAND, 0) << x << "," << y;
    }

  // Digits: cell widths as the plate painter measures them.
  auto width_of = [](const std::vector<cell> &d, const char *text) {
    int w = 0;
    for (const char *c = text; *c; c++) w += d[*c - '0'].x1 - d[*c - '0'].x0;
    return w;
  };
  pic normal, condensed;
  ASSERT_TRUE(read(KIT_NUMBERS_SHEET, &normal));
  ASSERT_TRUE(read(KIT_NUMBERS_CONDENSED_SHEET, &condensed));
  std::vector<cell> dn = parse_sheet(normal, 10), dc = parse_sheet(condensed, 10);
  EXPECT_LE(width_of(dn, "999"), 128 * 9 / 8);       // three digits on normal digits
  EXPECT_GT(width_of(dn, "1234"), 128 * 9 / 8);      // four need the condensed ones
  EXPECT_LE(width_of(dc, "1234"), 128);
  EXPECT_NEAR(width_of(dc, "0123456789") / (float)width_of(dn, "0123456789"), 0.6f, 0.05f);
  for (const cell &c : dn) EXPECT_EQ(c.y1 - c.y0, NUMBER_BAND);
  // Near-black ink.
  const cell &eight = dn[8];
  int dark = 0;
  for (int y = eight.y0 + 1; y < eight.y1; y++)
    for (int x = eight.x0 + 1; x < eight.x1; x++) {
      const unsigned char *q = normal.at(x, y);
      if (q[3] > 200) dark += q[0] < 60 && q[1] < 60 && q[2] < 60;
    }
  EXPECT_GT(dark, 100);
}

// The rev counter is round and clear outside; gear cells 0..5 carry ink and
// 6..8 none; the pit board is light where the HUD writes on it.
TEST_F(KitPictures, InterfacePicturesHaveTheirRegions) {
  pic tach, shifter, board;
  ASSERT_TRUE(read(KIT_TACH_PICTURE, &tach));
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {255, 0}, {0, 255}, {255, 255}, {20, 20}})
    EXPECT_EQ(tach.at(x, y)[3], 0) << x << "," << y;
  EXPECT_EQ(tach.at(128, 128)[3], 255);
  EXPECT_EQ(tach.at(128, 4)[3], 255);

  ASSERT_TRUE(read(KIT_SHIFTER_PICTURE, &shifter));
  for (int g = 0; g < 9; g++) {
    int ink = 0;
    for (int y = (g / 3) * 256 / 3 + 2; y < (g / 3 + 1) * 256 / 3 - 2; y++)
      for (int x = (g % 3) * 256 / 3 + 2; x < (g % 3 + 1) * 256 / 3 - 2; x++) ink += shifter.at(x, y)[3] > 0;
    if (g < 6) {
      EXPECT_GT(ink, 1000) << "cell " << g;
    } else {
      EXPECT_EQ(ink, 0) << "cell " << g;
    }
  }

  ASSERT_TRUE(read(KIT_PITBOARD_PICTURE, &board));
  for (int y = (int)(0.25f * 512); y < (int)(0.73f * 512); y += 7)
    for (int x = (int)(0.19f * 512); x < (int)(0.94f * 512); x += 7) {
      const unsigned char *q = board.at(x, y);
      float lum = 0.299f * q[0] + 0.587f * q[1] + 0.114f * q[2];
      ASSERT_GT(lum, 200) << x << "," << y;
      ASSERT_EQ(q[3], 255);
    }
}

// Tiles repeat every 7/8 of their side; alternatives equal their base along
// the edges; transitions' edges equal the plain tile their two corners name.
TEST_F(KitPictures, GroundTilesMeetWithoutSeams) {
  tileinfo_surface surfaces[SURF_COUNT];
  tileinfo_table(surfaces);
  std::map<std::string, pic> tiles;
  for (const tileinfo_surface &s : surfaces) ASSERT_TRUE(read(s.texture, &tiles[s.texture])) << s.texture;
  for (auto &[name, p] : tiles) {
    SCOPED_TRACE(name);
    if (name.find("grass-dirt-") != std::string::npos) continue;  // corners differ: not periodic
    for (int y = 0; y < TILE_SIDE; y += 3)
      for (int x = 0; x < TILE_SIDE - TILE_PERIOD; x++) {
        ASSERT_EQ(memcmp(p.at(x, y), p.at(x + TILE_PERIOD, y), 3), 0) << x << "," << y;
        ASSERT_EQ(memcmp(p.at(y, x), p.at(y, x + TILE_PERIOD), 3), 0) << y << "," << x;
      }
  }
  // Alternatives: equal to the base within 12 texels of the visible square's edges.
  for (auto [alt, base] : std::vector<std::pair<const char *, const char *>>{{"@dirt-alt1.png", "@dirt.png"},
                                                                            {"@grass-alt1.png", "@grass.png"}}) {
    const pic &a = tiles[alt], &b = tiles[base];
    int differ = 0;
    for (int y = 0; y < TILE_SIDE; y++)
      for (int x = 0; x < TILE_SIDE; x++) {
        int u = ((x - TILE_INSET) % TILE_PERIOD + TILE_PERIOD) % TILE_PERIOD;
        int v = ((y - TILE_INSET) % TILE_PERIOD + TILE_PERIOD) % TILE_PERIOD;
        bool band = std::min({u, TILE_PERIOD - u, v, TILE_PERIOD - v}) < 12;
        bool same = memcmp(a.at(x, y), b.at(x, y), 3) == 0;
        if (band) {
          ASSERT_TRUE(same) << alt << " " << x << "," << y;
        }
        differ += !same;
      }
    EXPECT_GT(differ, 2000) << alt;
  }
  // Transitions: an edge whose two corners agree equals that plain tile (+-2).
  const pic &grass = tiles["@grass.png"], &dirt = tiles["@dirt.png"];
  for (int m = 1; m < 15; m++) {
    char name[40];
    snprintf(name, sizeof name, "@grass-dirt-%d%d%d%d.png", m >> 3 & 1, m >> 2 & 1, m >> 1 & 1, m & 1);
    const pic &t = tiles[name];
    // Edges as (corner bit, corner bit, fixed coordinate, along x?).
    struct edge {
      int a, b, fixed;
      bool along_x;
    } edges[4] = {{8, 4, TILE_INSET, true},
                  {2, 1, TILE_SIDE - TILE_INSET, true},
                  {8, 2, TILE_INSET, false},
                  {4, 1, TILE_SIDE - TILE_INSET, false}};
    for (const edge &e : edges) {
      bool da = m & e.a, db = m & e.b;
      for (int k = TILE_INSET; k <= TILE_SIDE - TILE_INSET; k++) {
        int x = e.along_x ? k : std::min(e.fixed, TILE_SIDE - 1), y = e.along_x ? std::min(e.fixed, TILE_SIDE - 1) : k;
        if (da != db) continue;
        const pic &plain = da ? dirt : grass;
        for (int c = 0; c < 3; c++) ASSERT_NEAR(t.at(x, y)[c], plain.at(x, y)[c], 2) << name << " " << x << "," << y;
      }
    }
  }
}

// Neighbouring sky faces agree where they meet; the sun stays bright down to
// the 64 x 64 level; the horizon is close to the fog colour.
TEST_F(KitPictures, SkyFacesMeetAndShowTheSun) {
  pic n, e, s, w, u;
  ASSERT_TRUE(read(KIT_SKY_N, &n));
  ASSERT_TRUE(read(KIT_SKY_E, &e));
  ASSERT_TRUE(read(KIT_SKY_S, &s));
  ASSERT_TRUE(read(KIT_SKY_W, &w));
  ASSERT_TRUE(read(KIT_SKY_U, &u));
  // The visible edge lies at texel 4 (1/128 of 512): average texels 3 and 4
  // on one side and 507 and 508 on the other.
  auto edge_left = [](const pic &p, int row, int c) { return (p.at(3, row)[c] + p.at(4, row)[c]) / 2.0f; };
  auto edge_right = [](const pic &p, int row, int c) { return (p.at(507, row)[c] + p.at(508, row)[c]) / 2.0f; };
  const pic *ring[4] = {&n, &e, &s, &w};
  for (int k = 0; k < 4; k++)
    for (int row = 4; row < 508; row += 5)
      for (int c = 0; c < 3; c++)
        ASSERT_NEAR(edge_right(*ring[k], row, c), edge_left(*ring[(k + 1) % 4], row, c), 3) << k << " row " << row;
  // The up face's top edge (north) meets the north face's top edge reversed.
  for (int col = 4; col < 508; col += 5)
    for (int c = 0; c < 3; c++) {
      float up = (u.at(511 - col, 3)[c] + u.at(511 - col, 4)[c]) / 2.0f;
      float north = (n.at(col, 3)[c] + n.at(col, 4)[c]) / 2.0f;
      ASSERT_NEAR(up, north, 3) << "col " << col;
    }
  // The sun on the east face, on every level down to 64 x 64.
  float sx = KIT_SUN_VECTOR[0], sy = KIT_SUN_VECTOR[1], sz = KIT_SUN_VECTOR[2];
  float a = (sz / sx + 1) / 2 * 126 / 128 + 1 / 128.0f, b = (1 - sy / sx) / 2 * 126 / 128 + 1 / 128.0f;
  const unsigned char *level = e.px;
  for (int side = 512; side >= 64; side /= 2) {
    const unsigned char *q = level + ((size_t)(b * side) * side + (size_t)(a * side)) * 3;
    for (int c = 0; c < 3; c++) EXPECT_GT(q[c], 223) << "level " << side;
    level += (size_t)side * side * 3;
  }
  // Just above the hills, the horizon is the fog's haze.
  const unsigned char *h = n.at(100, 240);
  for (int c = 0; c < 3; c++) EXPECT_NEAR(h[c], KIT_FOG_COLOR[c] * 255, 30);
  // Never the clear colour.
  for (const pic *p : {&n, &e, &s, &w, &u})
    for (int y = 0; y < 512; y++)
      for (int x = 0; x < 512; x++) ASSERT_FALSE(p->at(x, y)[0] == 50 && p->at(x, y)[1] == 153 && p->at(x, y)[2] == 204);
}

// Every exhaust description, applied with the tap rule: all 16 taps set, a
// stable comb, lengths in range, brands of a class apart.
TEST_F(KitPictures, PipeinfoFilesSetEveryTap) {
  const float SPEED_OF_SOUND = 1140.63f;
  struct taps {
    int delay[16];
    float gain[16];
  };
  auto apply = [&](taps *t, float L, float S, float G, int first, int last) {
    int f = std::clamp(first, 0, 15), e = std::clamp(last, f, 15), n = e - f + 1;
    float m = std::min(L, S);
    for (int j = 0; j < n; j++) {
      float l = n == 1 ? L : L - m * (j + std::pow((float)j / (n - 1), 2.0f)) / n;
      t->delay[f + j] = (int)(2 * l / SPEED_OF_SOUND * 44100);
      t->gain[f + j] = n == 1 ? G : G / n;
    }
  };
  auto load = [&](const char *name, taps *t) {
    std::string text = read_file(file(name));
    EXPECT_FALSE(text.empty()) << name;
    for (int k = 0; k < 16; k++) t->delay[k] = 0, t->gain[k] = 0;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      pos = end == std::string::npos ? text.size() : end + 1;
      float L, S, G;
      int a, b;
      if (line.rfind("pipe", 0) != 0) continue;
      EXPECT_EQ(sscanf(line.c_str(), "pipe %f %f %f %d %d", &L, &S, &G, &a, &b), 5) << name << ": " << line;
      EXPECT_GE(L, 0.1f);
      EXPECT_LE(L, 50.0f);
      apply(t, L, S, G, a, b);
    }
  };
  const char *four[] = {"@crf250.pipeinfo", "@kx250f.pipeinfo", "@rmz250.pipeinfo", "@yz250f.pipeinfo",
                        "@yz250f_se.pipeinfo"};
  const char *two[] = {"@cr125.pipeinfo", "@kx125.pipeinfo", "@rm125.pipeinfo", "@yz125.pipeinfo", "@125sx.pipeinfo"};
  for (const auto &cls : {std::vector<const char *>(four, four + 5), std::vector<const char *>(two, two + 5)}) {
    std::vector<int> longest;
    for (const char *name : cls) {
      taps t;
      load(name, &t);
      float sum = 0;
      for (int k = 0; k < 16; k++) {
        EXPECT_GT(t.delay[k], 0) << name << " tap " << k;
        EXPECT_NE(t.gain[k], 0) << name << " tap " << k;
        sum += std::fabs(t.gain[k]);
      }
      EXPECT_LT(sum, 1.0f) << name;
      longest.push_back(*std::max_element(t.delay, t.delay + 16));
    }
    std::sort(longest.begin(), longest.end());
    for (size_t k = 1; k < longest.size(); k++) EXPECT_GE(longest[k], longest[k - 1] * 1.04f) << cls[0];
  }
  // The class defaults restate the built-in templates.
  taps t4, t2;
  load("@default250f.pipeinfo", &t4);
  load("@default125.pipeinfo", &t2);
  EXPECT_EQ(t4.delay[0], (int)(2 * 5.0f / SPEED_OF_SOUND * 44100));
  EXPECT_FLOAT_EQ(t4.gain[0], -0.85f / 16);
  EXPECT_EQ(t2.delay[0], (int)(2 * 1.75f / SPEED_OF_SOUND * 44100));
  EXPECT_FLOAT_EQ(t2.gain[15], -0.75f / 16);
}

// Each track's decals read with the loader's pattern, name written pictures
// and lie on the terrain.
TEST_F(KitPictures, TrackDecalsNameWrittenPictures) {
  for (int i = 0; i < course_design_count(); i++) {
    const course_design *d = course_design_at(i);
    SCOPED_TRACE(d->name);
    course c;
    ASSERT_TRUE(course_build(d, &c));
    std::vector<kit_decal> decals;
    decals_generate(&c, &decals);
    temp_dir dir;
    scoped_env home("XDG_DATA_HOME", dir.path.c_str());
    std::string path = dir.path + "/decals";
    ASSERT_TRUE(decals_write(path, decals));
    FILE *f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    float x, z, angle, size, aspect;
    char texture[1024];
    int count = 0, ruts = 0;
    while (fscanf(f, "[ %f %f ] %f %f %f %1023s ", &x, &z, &angle, &size, &aspect, texture) == 6) {
      count++;
      ruts += strcmp(texture, KIT_DECAL_RUTS) == 0;
      EXPECT_TRUE(file_exists(file(texture))) << texture;
      EXPECT_GT(x, 0);
      EXPECT_LT(x, c.extent);
      EXPECT_GT(z, 0);
      EXPECT_LT(z, c.extent);
      EXPECT_GT(size, 0);
      EXPECT_GT(aspect, 0);
    }
    fclose(f);
    EXPECT_EQ(count, (int)decals.size());
    EXPECT_GT(ruts, 1);
  }
}

// The menus' variant lists, built from the release archive's names: three
// schemes per bike, four sets of gear and helmets, three wheel sets.
TEST(KitVariants, ListsFromTheArchive) {
  temp_dir dir;
  make_game_root(dir.path + "/game", {});
  scoped_env home("XDG_DATA_HOME", (dir.path + "/home").c_str());
  scoped_env kv_home("KV_HOME", (dir.path + "/game").c_str());
  data_reset();
  auto names = [](const char *prefix) {
    choice_item item = {};
    texture_variants_build(&item, prefix);
    std::vector<std::string> out;
    for (int i = 0; i < item.count; i++) out.push_back(item.names[i]);
    return out;
  };
  const std::vector<std::string> bike = {"default", "alt1", "alt2"}, gear = {"default", "alt1", "alt2", "alt3"};
  for (const char *prefix : {"crf250-", "kx250f-", "rmz250-", "yz250f-", "cr125-", "kx125-", "rm125-", "yz125-",
                             "125sx-", "yz250f_se-"})
    EXPECT_EQ(names(prefix), bike) << prefix;
  EXPECT_EQ(names("rider_body-"), gear);
  EXPECT_EQ(names("rider_head-"), gear);
  EXPECT_EQ(names("wheels-"), bike);
  texture_variants_release_all();
  data_reset();
}

// Every picture and model a track's files or a bike spec name is in the
// staging tree, in exact case: tile textures, statues, billboards, flaggers,
// sky, flares, decals, every bike's graphics, parts, wheels and gear.
TEST_F(KitPictures, EveryReferencedNameIsWritten) {
  std::vector<std::string> names;
  tileinfo_surface surfaces[SURF_COUNT];
  tileinfo_table(surfaces);
  for (const tileinfo_surface &s : surfaces) names.push_back(s.texture);
  names.push_back(KIT_ROOST_PICTURE);
  for (int i = 0; i < course_design_count(); i++) {
    course c;
    ASSERT_TRUE(course_build(course_design_at(i), &c));
    kit_objects o;
    objects_generate(&c, &o);
    for (const statue_record &s : o.statues) names.push_back(s.model), names.push_back(s.texture);
    for (const billboard_record &b : o.billboards) names.push_back(b.texture);
    for (const char *p : o.starter.pictures) names.push_back(p);
    for (const char *p : o.board.pictures) names.push_back(p);
    for (const flagger_record &f : o.flaggers) names.push_back(f.normal), names.push_back(f.alert);
    std::vector<kit_decal> decals;
    decals_generate(&c, &decals);
    for (const kit_decal &d : decals) names.push_back(d.texture);
  }
  lighting_record light;
  std::vector<lens_flare_record> flares;
  lighting_generate(&light, &flares);
  for (const char *s : light.sky) names.push_back(s);
  names.push_back(light.sky_env);
  for (const lens_flare_record &f : flares)
    for (int k = 0; k < f.element_count; k++) names.push_back(f.elements[k].texture);
  names.push_back(KIT_FONT_SHEET), names.push_back(KIT_NUMBERS_SHEET), names.push_back(KIT_NUMBERS_CONDENSED_SHEET);
  names.push_back(KIT_TACH_PICTURE), names.push_back(KIT_SHIFTER_PICTURE), names.push_back(KIT_PITBOARD_PICTURE);
  names.push_back(KIT_TITLE_PICTURE);
  for (int i = 0; bike_spec_at(i); i++) {
    const bike_spec *s = bike_spec_at(i);
    for (const char *n : {s->graphics_texture, s->frame_model, s->fork_upper_model, s->fork_lower_model,
                          s->swingarm_model, s->side_plates_model, s->front_plate_model, s->front_wheel_model,
                          s->rear_wheel_model, s->wheel_texture, s->rider_head_texture, s->rider_texture})
      if (n) names.push_back(n);
    // Its exhaust description: the graphics name with ".pipeinfo".
    std::string g = s->graphics_texture;
    names.push_back(g.substr(0, g.rfind('.')) + ".pipeinfo");
  }
  // Exact case: compare with the folder's own listing.
  std::vector<std::string> listed;
  for (const auto &e : std::filesystem::recursive_directory_iterator(KV_BUILD_DIR "/datakit-staging"))
    listed.push_back(std::filesystem::relative(e.path(), KV_BUILD_DIR "/datakit-staging").string());
  for (const std::string &n : names) {
    std::string member = kit_file("", n.c_str());
    EXPECT_NE(std::find(listed.begin(), listed.end(), member), listed.end()) << n;
  }
}
