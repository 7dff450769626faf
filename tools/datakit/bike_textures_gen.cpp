// Bike, wheel, riding-gear and helmet textures with their colour variants,
// painted into the atlas layouts of bike_atlas.h. Brands are told apart by
// colour only: invented marks, no maker's name or logo.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "bike_atlas.h"
#include "datakit.h"
#include "kit_pictures.h"

namespace {

// Channels are floats on a 0-255 scale, and nothing here clamps them, so a scaled colour can go
// past 255.
struct colour {
  float r, g, b;
};
// Multiplies every channel by k without clamping; metal() clamps the result at 255 before
// blending.
colour scaled(colour a, float k) { return {a.r * k, a.g * k, a.b * k}; }

// One livery: the plastic colour, the graphic's accent and stripe, the number plates, the frame
// and the seat cover, each read by the matching part painter in bike_texture.
struct scheme {
  colour plastic, accent, stripe, plate, frame, seat;
};

// Shared palette; a colour given inline elsewhere is used in one place only.
const colour WHITE = {238, 238, 234}, BLACK = {26, 26, 30}, SILVER = {176, 178, 184}, GREY = {92, 94, 100};

// The bike prefixes and their colours (base scheme; variants derive).
struct brand {
  // The prefix is both the seed name for the noise and the base of the written file name.
  const char *prefix;
  colour main;
  // Picks the grey frame in scheme 0 and the expansion chamber with silencer in bike_texture.
  bool two_stroke;
};
// Ten bikes; yz250f_se shares its main colour with yz250f but gets its own schemes in scheme_of.
const brand BRANDS[] = {
    {"crf250", {214, 28, 30}, false},  {"kx250f", {70, 190, 40}, false}, {"rmz250", {246, 206, 20}, false},
    {"yz250f", {26, 70, 196}, false},  {"cr125", {214, 28, 30}, true},   {"kx125", {70, 190, 40}, true},
    {"rm125", {246, 206, 20}, true},   {"yz125", {26, 70, 196}, true},   {"125sx", {246, 110, 12}, true},
    {"yz250f_se", {26, 70, 196}, false},
};

// Maps a brand and a variant 0..2 to a livery. The special edition is moved into cases 10 and up,
// so yz250f_se variant 0 gives case 10, variant 1 gives case 11 and variant 2 gives case 12, which
// falls to the default dark scheme, as does any other brand asked for a variant above 2.
scheme scheme_of(const brand &b, int variant) {
  bool se = std::string(b.prefix) == "yz250f_se";
  colour main = b.main;
  switch (se ? 10 + variant : variant) {
    case 0: return {main, WHITE, BLACK, WHITE, b.two_stroke ? GREY : SILVER, BLACK};
    case 1: return {WHITE, main, BLACK, main, SILVER, main};                       // white plastics, brand accents
    case 2: return {BLACK, main, WHITE, BLACK, BLACK, BLACK};                      // blacked out
    case 10: return {WHITE, main, {200, 200, 204}, WHITE, main, {30, 50, 120}};   // white-blue special edition
    case 11: return {main, WHITE, {200, 200, 204}, main, SILVER, WHITE};
    default: return {{40, 40, 46}, main, WHITE, main, main, BLACK};
  }
}

// Fills a region with one colour modulated by noise; grain scales how far the noise's deviation
// from 0.5 changes the brightness, so a grain of 0 gives a flat colour.
void region_fill(kit_picture *p, const atlas_region &r, uint32_t seed, colour c, float grain) {
  for (int y = r.y0; y < r.y1; y++)
    for (int x = r.x0; x < r.x1; x++) {
      // Noise is read at half the pixel coordinates, so the grain is about two pixels across.
      float n = 1 + grain * (noise_periodic(seed, x / 2.0f, y / 2.0f, 256) - 0.5f);
      picture_blend(p, x, y, c.r * n, c.g * n, c.b * n, 1);
    }
}

// Brushed metal: streaks along x, a soft highlight band along y.
void metal(kit_picture *p, const atlas_region &r, uint32_t seed, colour c) {
  for (int y = r.y0; y < r.y1; y++)
    for (int x = r.x0; x < r.x1; x++) {
      // t runs over the region's rows from about 0 to 1, sampled at pixel centres.
      float t = (y - r.y0 + 0.5f) / (r.y1 - r.y0);
      // A Gaussian band peaking at t = 0.35: the factor is 1.2 there and falls to about 0.76 at
      // the top and bottom rows, so the midtone is slightly dimmed and the highlight brightens
      // past the base colour.
      float band = 0.75f + 0.45f * std::exp(-std::pow((t - 0.35f) / 0.18f, 2.0f));
      // Noise stretched 16 times along x but sampled per row in y, which turns it into horizontal
      // streaks of about plus or minus 6 percent.
      float streak = 1 + 0.12f * (noise_periodic(seed, x / 16.0f, (float)y, 512) - 0.5f);
      colour o = scaled(c, band * streak);
      // Only the top is clamped, because band times streak can lift a light colour above 255.
      picture_blend(p, x, y, std::min(o.r, 255.0f), std::min(o.g, 255.0f), std::min(o.b, 255.0f), 1);
    }
}

// Plastic with the invented graphic: two sweeping stripes and a chevron mark.
void plastic(kit_picture *p, const atlas_region &r, uint32_t seed, const scheme &s, bool mark) {
  // The base coat has light grain so the graphic drawn over it stays crisp.
  region_fill(p, r, seed, s.plastic, 0.05f);
  float w = (float)(r.x1 - r.x0), h = (float)(r.y1 - r.y0);
  // The graphic keeps to the lower left, so the panel reads in its colour.
  picture_polygon(p, {r.x0 + 0.02f * w, r.y0 + 0.98f * h, r.x0 + 0.3f * w, r.y0 + 0.55f * h, r.x0 + 0.42f * w,
                      r.y0 + 0.55f * h, r.x0 + 0.14f * w, r.y0 + 0.98f * h},
                  s.accent.r, s.accent.g, s.accent.b, 1);
  // The second stripe sits beside the first, partly overlapping it, and is drawn after it so it
  // stays on top.
  picture_polygon(p, {r.x0 + 0.18f * w, r.y0 + 0.98f * h, r.x0 + 0.44f * w, r.y0 + 0.62f * h, r.x0 + 0.5f * w,
                      r.y0 + 0.7f * h, r.x0 + 0.26f * w, r.y0 + 0.98f * h},
                  s.stripe.r, s.stripe.g, s.stripe.b, 1);
  if (mark) {
    // The chevron is anchored at 80 percent across and 30 percent down but has a fixed size of
    // about 44 by 22 pixels, whatever the region's size.
    float cx = r.x0 + 0.8f * w, cy = r.y0 + 0.3f * h;
    picture_polygon(p, {cx - 22, cy + 10, cx, cy - 12, cx + 22, cy + 10, cx + 12, cy + 10, cx, cy - 1, cx - 12, cy + 10},
                    s.stripe.r, s.stripe.g, s.stripe.b, 1);
  }
  // Highlight along the top edge.
  for (int y = r.y0; y < r.y0 + 10; y++)
    for (int x = r.x0; x < r.x1; x++) picture_blend(p, x, y, 255, 255, 255, 0.18f * (1 - (y - r.y0) / 10.0f));
}

// Paints every region of BIKE_ATLAS on an opaque black 512 square, choosing the painter by the
// region's part name; any part not named falls to the dark metal at the end.
kit_picture bike_texture(const brand &b, int variant) {
  kit_picture p = picture_make(512, 512, 3, 0, 0, 0, 255);
  scheme s = scheme_of(b, variant);
  // Each part adds its own offset to the brand seed so that no two parts repeat the same noise
  // pattern.
  uint32_t seed = name_seed(b.prefix);
  for (const atlas_region &r : BIKE_ATLAS) {
    std::string part = r.part;
    if (part == "shroud_left" || part == "shroud_right")
      plastic(&p, r, seed, s, true);
    else if (part == "front_fender" || part == "rear_fender")
      plastic(&p, r, seed + 1, s, false);
    else if (part == "side_plate" || part == "front_plate") {
      // The plate gets the plate colour with almost no grain, and the accent strip along its top
      // edge is 6 pixels tall.
      region_fill(&p, r, seed + 2, s.plate, 0.03f);  // the number is painted at run time
      picture_rect(&p, r.x0, r.y0, r.x1, r.y0 + 6, s.accent.r, s.accent.g, s.accent.b, 1);
    } else if (part == "seat") {
      region_fill(&p, r, seed + 3, s.seat, 0.25f);  // gripper cover
      // Darker 2-pixel ribs every 12 pixels, starting 8 pixels down, for the gripper texture.
      for (int y = r.y0 + 8; y < r.y1; y += 12) picture_rect(&p, r.x0, y, r.x1, y + 2, s.seat.r * 0.6f, s.seat.g * 0.6f, s.seat.b * 0.6f, 1);
    } else if (part == "frame" || part == "swingarm") {
      // Only the frame takes the livery's frame colour; the swingarm is always silver.
      metal(&p, r, seed + 4, part == "frame" ? s.frame : SILVER);
    } else if (part == "engine") {
      metal(&p, r, seed + 5, GREY);
      // Six bolt heads in a row, 40 pixels apart, starting 20 pixels in from the left edge.
      for (int k = 0; k < 6; k++) picture_disc(&p, r.x0 + 20 + 40 * k, r.y0 + 50, 4, 200, 200, 204, 1);  // case bolts
    } else if (part == "exhaust") {
      if (b.two_stroke) {
        metal(&p, r, seed + 6, {70, 66, 76});  // blued expansion chamber
        // The last 64 pixels of the exhaust region are repainted silver over the blued chamber.
        atlas_region tail = {"", r.x1 - 64, r.y0, r.x1, r.y1};
        metal(&p, tail, seed + 7, SILVER);  // silencer
      } else {
        metal(&p, r, seed + 6, {196, 198, 204});
        picture_rect(&p, r.x1 - 40, r.y0, r.x1, r.y1, 30, 30, 34, 1);  // end cap
      }
    } else if (part == "fork") {
      // The fork strip is split at 128 pixels: dark upper tubes on the left, gold stanchions on
      // the right.
      atlas_region upper = {"", r.x0, r.y0, r.x0 + 128, r.y1}, lower = {"", r.x0 + 128, r.y0, r.x1, r.y1};
      metal(&p, upper, seed + 8, {60, 60, 66});
      metal(&p, lower, seed + 9, {214, 176, 80});  // gold stanchions
    } else if (part == "radiator") {
      region_fill(&p, r, seed + 10, BLACK, 0.1f);
      // 1-pixel grey lines every 4 pixels over the black core form the radiator fins.
      for (int x = r.x0 + 2; x < r.x1; x += 4) picture_rect(&p, x, r.y0, x + 1, r.y1, 70, 70, 76, 1);
    } else {
      metal(&p, r, seed + 11, {40, 40, 44});
    }
  }
  return p;
}

// Wheels: knobby tread, a sidewall ring, rims in a colour, spokes as cut-outs.
kit_picture wheel_texture(int variant) {
  // Four channels starting fully transparent; parts not painted stay clear.
  kit_picture p = picture_make(512, 512, 4, 0, 0, 0, 0);
  // Variant 0 has dark rims, 1 gold, and any other value blue.
  colour rim = variant == 0 ? colour{30, 30, 34} : variant == 1 ? colour{214, 176, 80} : colour{40, 90, 200};
  uint32_t seed = name_seed("@wheels.png");
  for (const atlas_region &r : WHEEL_ATLAS) {
    std::string part = r.part;
    if (part == "tread") {
      region_fill(&p, r, seed, {34, 32, 32}, 0.15f);
      for (int k = 0; k < 16; k++)
        for (int row = 0; row < 3; row++) {
          // Sixteen knobs to a row, 32 pixels apart, over three rows 40 pixels apart; the middle
          // row shifts by half a pitch so the knobs stagger.
          float cx = r.x0 + 16 + 32 * k + (row == 1 ? 16 : 0), cy = r.y0 + 24 + 40 * row;
          picture_rect(&p, cx - 9, cy - 9, cx + 9, cy + 9, 58, 56, 54, 1);
          // A lighter 3-pixel strip along each knob's top edge.
          picture_rect(&p, cx - 9, cy - 9, cx + 9, cy - 6, 80, 78, 76, 1);
        }
    } else if (part == "sidewall") {
      float cx = (r.x0 + r.x1) / 2.0f, cy = (r.y0 + r.y1) / 2.0f;
      // Drawn from the outside in, each disc or ring over the last: tyre, sidewall ring, rim, then
      // the centre disc with zero alpha.
      picture_disc(&p, cx, cy, 127, 30, 30, 30, 1);
      picture_ring(&p, cx, cy, 100, 104, 50, 50, 50, 1);
      picture_disc(&p, cx, cy, 86, rim.r, rim.g, rim.b, 1);
      picture_disc(&p, cx, cy, 80, 0, 0, 0, 0);
    } else if (part == "spokes") {
      float cx = (r.x0 + r.x1) / 2.0f, cy = (r.y0 + r.y1) / 2.0f;
      picture_ring(&p, cx, cy, 112, 127, rim.r, rim.g, rim.b, 1);
      for (int k = 0; k < 36; k++) {
        // Spokes alternate their hub end 0.5 radians either side of their rim angle, so
        // neighbouring spokes cross as in a laced wheel.
        float a = k * 2 * 3.14159265f / 36, b = a + (k % 2 ? 0.5f : -0.5f);
        picture_line(&p, cx + 18 * std::cos(b), cy + 18 * std::sin(b), cx + 114 * std::cos(a), cy + 114 * std::sin(a), 2.2f,
                     200, 202, 208, 1);
      }
      picture_disc(&p, cx, cy, 22, 150, 152, 158, 1);
    } else if (part == "rim") {
      // A dark rim (channel sum under 150; variant 0 sums to 94) is lifted to a mid grey so the
      // brushed shading stays visible.
      metal(&p, r, seed + 1, rim.r + rim.g + rim.b < 150 ? colour{70, 70, 76} : rim);
    } else if (part == "hub") {
      metal(&p, r, seed + 2, SILVER);
    } else {
      // The last branch takes every other wheel part and draws a brake disc.
      float cx = (r.x0 + r.x1) / 2.0f, cy = (r.y0 + r.y1) / 2.0f;
      picture_disc(&p, cx, cy, 63, 170, 172, 178, 1);
      for (int k = 0; k < 12; k++) {
        float a = k * 2 * 3.14159265f / 12;
        // Twelve holes at radius 48, drawn at 0.8 alpha.
        picture_disc(&p, cx + 48 * std::cos(a), cy + 48 * std::sin(a), 5, 0, 0, 0, 0.8f);  // the disc's cut-outs
      }
      picture_disc(&p, cx, cy, 30, 60, 60, 66, 1);
    }
  }
  return p;
}

// Riding gear colours: main and second are shared between the rider body and the helmet textures.
struct gear {
  colour main, second, pants, boots;
};
// Four gear sets; rider_texture and helmet_texture index this array directly, and
// bike_textures_write asks only for variants 0 to 3.
const gear GEARS[4] = {
    {{30, 60, 170}, {240, 240, 240}, {30, 40, 90}, {236, 236, 236}},
    {{220, 40, 30}, {30, 30, 34}, {34, 34, 38}, {30, 30, 34}},
    {{250, 200, 30}, {30, 30, 34}, {240, 200, 30}, {236, 236, 236}},
    {{40, 170, 80}, {240, 240, 240}, {240, 240, 240}, {40, 40, 44}},
};

kit_picture rider_texture(int variant) {
  const gear &g = GEARS[variant];
  kit_picture p = picture_make(512, 512, 3, 0, 0, 0, 255);
  uint32_t seed = name_seed("@rider_body.png");
  for (const atlas_region &r : RIDER_ATLAS) {
    std::string part = r.part;
    float w = (float)(r.x1 - r.x0), h = (float)(r.y1 - r.y0);
    if (part == "jersey_front" || part == "jersey_back" || part == "sleeves") {
      region_fill(&p, r, seed, g.main, 0.08f);
      // A diagonal band in the second colour, from 55-70 percent of the height on the left edge to
      // 35-50 percent on the right.
      picture_polygon(&p, {r.x0 + 0.0f, r.y0 + 0.55f * h, r.x0 + w, r.y0 + 0.35f * h, r.x0 + w, r.y0 + 0.5f * h, r.x0 + 0.0f,
                           r.y0 + 0.7f * h},
                      g.second.r, g.second.g, g.second.b, 1);
      if (part == "sleeves") picture_rect(&p, r.x0, r.y1 - 16, r.x1, r.y1, g.second.r, g.second.g, g.second.b, 1);  // cuffs
      if (part == "jersey_front") picture_rect(&p, r.x0 + w * 0.4f, r.y0, r.x0 + w * 0.6f, r.y0 + 16, 30, 30, 34, 1);  // collar
    } else if (part == "pants") {
      region_fill(&p, r, seed + 1, g.pants, 0.12f);
      picture_rect(&p, r.x0, r.y0 + 0.6f * h, r.x1, r.y0 + 0.75f * h, g.main.r, g.main.g, g.main.b, 1);
      // Dark knee panels, 48 by 60 pixels, every 128 pixels from 40 pixels in.
      for (int x = r.x0 + 40; x < r.x1; x += 128) picture_rect(&p, x, r.y0 + 10, x + 48, r.y0 + 70, 40, 40, 44, 1);  // knee panels
    } else if (part == "gloves") {
      region_fill(&p, r, seed + 2, g.second, 0.1f);
      picture_rect(&p, r.x0, r.y0, r.x1, r.y0 + 24, g.main.r, g.main.g, g.main.b, 1);
    } else {
      // Any part not named above is painted as a boot.
      region_fill(&p, r, seed + 3, g.boots, 0.06f);
      // Four buckle straps, 6 pixels tall and 20 pixels apart, starting 14 pixels down.
      for (int k = 0; k < 4; k++) picture_rect(&p, r.x0, r.y0 + 14 + 20 * k, r.x1, r.y0 + 20 + 20 * k, 120, 122, 128, 1);  // buckles
    }
  }
  return p;
}

kit_picture helmet_texture(int variant) {
  const gear &g = GEARS[variant];
  kit_picture p = picture_make(256, 256, 3, 0, 0, 0, 255);
  uint32_t seed = name_seed("@rider_head.png");
  for (const atlas_region &r : HELMET_ATLAS) {
    std::string part = r.part;
    float w = (float)(r.x1 - r.x0), h = (float)(r.y1 - r.y0);
    if (part == "goggles") {
      region_fill(&p, r, seed, {30, 30, 34}, 0.1f);
      // The lens covers the middle 60 percent of the strap; the paler strip over its top 15
      // percent reads as glare.
      picture_rect(&p, r.x0 + 0.2f * w, r.y0 + 0.2f * h, r.x0 + 0.8f * w, r.y0 + 0.8f * h, 170, 120, 40, 1);  // lens
      picture_rect(&p, r.x0 + 0.2f * w, r.y0 + 0.2f * h, r.x0 + 0.8f * w, r.y0 + 0.35f * h, 230, 200, 140, 1);
    } else {
      region_fill(&p, r, seed + 1, g.second, 0.05f);
      // The main-colour band slants from 30-65 percent of the height on the left to 10-45 percent
      // on the right.
      picture_polygon(&p, {r.x0 + 0.0f, r.y0 + 0.3f * h, r.x0 + w, r.y0 + 0.1f * h, r.x0 + w, r.y0 + 0.45f * h, r.x0 + 0.0f,
                           r.y0 + 0.65f * h},
                      g.main.r, g.main.g, g.main.b, 1);
      // A dark 6-pixel trim along the bottom edge.
      picture_rect(&p, r.x0, r.y1 - 6, r.x1, r.y1, 30, 30, 34, 1);
    }
  }
  return p;
}

bool write_png(const std::string &root, const std::string &name, const kit_picture &p) {
  std::string path = kit_file(root, name.c_str());
  // On success returns at once; on failure reports the full path and returns false.
  if (picture_write_png(path, p, nullptr)) return true;
  fprintf(stderr, "kv_datakit: can't write %s\n", path.c_str());
  return false;
}

}  // namespace

bool bike_textures_write(const std::string &root) {
  // 64 bytes holds the longest name built here with room to spare; snprintf truncates rather than
  // overruns.
  char name[64];
  // Variant names: "-alt1" ... after the base name; the base has none.
  auto variant = [&name](const char *base, int v) {
    if (v)
      snprintf(name, sizeof name, "@%s-alt%d.png", base, v);
    else
      snprintf(name, sizeof name, "@%s.png", base);
    return std::string(name);
  };
  // Thirty bike textures (ten brands, three variants each), then three wheel sets and four riders,
  // each rider written as a body and head pair.
  for (const brand &b : BRANDS)
    for (int v = 0; v < 3; v++)
      if (!write_png(root, variant(b.prefix, v), bike_texture(b, v))) return false;
  for (int v = 0; v < 3; v++)
    if (!write_png(root, variant("wheels", v), wheel_texture(v))) return false;
  for (int v = 0; v < 4; v++) {
    if (!write_png(root, variant("rider_body", v), rider_texture(v))) return false;
    if (!write_png(root, variant("rider_head", v), helmet_texture(v))) return false;
  }
  return true;
}
