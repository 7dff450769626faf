// Billboard pictures: the pine, the banner, the start flagger's five frames,
// the lap board's four and the marshal idle and waving the yellow flag.
// Trees and banners keep their alpha at its maximum in coarser levels.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datakit.h"
#include "kit_names.h"
#include "kit_pictures.h"

namespace {


// Reports the path and returns false, so a caller can return fail(path) directly.
bool fail(const std::string &path) {
  fprintf(stderr, "kv_datakit: can't write %s\n", path.c_str());
  return false;
}

// A conifer: tiers of ragged foliage over a trunk that reaches the bottom row.
kit_picture pine() {
  // The texture is 256 by 512 pixels.
  const int W = 256, H = 512;
  uint32_t s = name_seed(KIT_TREE_PICTURE);
  // A transparent background in foliage green, so that blending at the fringes meets a green
  // rather than black colour.
  kit_picture p = picture_make(W, H, 4, 40, 70, 36, 0);
  // The trunk runs from y 380 to the bottom row; a lighter 6-pixel strip on its left side gives it
  // shading.
  picture_rect(&p, 118, 380, 138, (float)H, 84, 60, 40, 1);
  picture_rect(&p, 118, 380, 124, (float)H, 110, 82, 56, 1);
  for (int y = 8; y < 460; y++)
    for (int x = 0; x < W; x++) {
      // Foliage covers rows 8 to 459, so t runs from 0 at the tip to just under 1 at the base.
      float t = (y - 8) / 452.0f;                        // 0 at the tip
      float tier = std::fmod(t * 7, 1.0f);                // each tier widens downwards
      // The whole tree widens from a half-width of 14 to 120 pixels, and each of the seven tiers
      // narrows to 55 percent at its top. For example, at t = 0.5, tier is 0.5 and half is (14 +
      // 53) * 0.775, about 52 pixels.
      float half = (14 + 106 * t) * (0.55f + 0.45f * tier);
      float dx = x + 0.5f - 128;
      // Ragged edges move the outline by up to about 7 pixels either way.
      float rag = 14 * (fbm_periodic(s, x / 6.0f, y / 6.0f, 64, 3) - 0.5f);
      if (std::fabs(dx) > half + rag) continue;
      // Alpha ramps from 0 to 1 over the outermost 1.5 pixels inside the outline, which smooths
      // the edge.
      float edge = std::clamp((half + rag - std::fabs(dx)) / 1.5f, 0.0f, 1.0f);
      float needle = noise_periodic(s + 1, x / 2.0f, y / 3.0f, 256);
      // The left side is lit (up to plus or minus 0.175), the bottom of each tier is brighter by
      // up to 0.25, and the needle noise adds about plus or minus 0.15.
      float lit = 0.75f + 0.35f * (-dx / (half + 1)) * 0.5f + 0.25f * tier + 0.3f * (needle - 0.5f);
      picture_blend(&p, x, y, 34 * lit, 74 * lit, 38 * lit, edge);
    }
  return p;
}

// A 4:1 advertising banner with an invented mark.
kit_picture banner() {
  // The banner is 512 by 128 pixels.
  const int W = 512, H = 128;
  // The banner is opaque off-white.
  kit_picture p = picture_make(W, H, 4, 245, 245, 240, 255);
  picture_rect(&p, 0, 0, 150, H, 22, 60, 150, 1);
  // The blue block ends in a slant: it is 190 pixels wide at the top and 150 at the bottom.
  picture_polygon(&p, {150, 0, 190, 0, 150, (float)H}, 22, 60, 150, 1);
  // The red stripe runs parallel to the blue block's slanted edge, just past it.
  picture_polygon(&p, {196, 0, 214, 0, 174, (float)H, 156, (float)H}, 230, 40, 36, 1);
  // The mark: a ring with a stylised peak.
  picture_ring(&p, 70, 64, 34, 44, 255, 255, 255, 1);
  // The peak polygon is drawn inside the ring, centred near (70, 64).
  picture_polygon(&p, {42, 80, 62, 46, 74, 64, 84, 52, 100, 80}, 255, 214, 40, 1);
  float w = kit_text_width("RIDGEFOX", 60, 1);
  // Both text lines are centred in the span from x 220 to 502, which leaves a 10-pixel margin on
  // the right.
  kit_text_draw(&p, "RIDGEFOX", 220 + (W - 230 - w) / 2, 76, 60, 1, 22, 40, 90, 1);
  w = kit_text_width("RACING OILS", 22, 1);
  kit_text_draw(&p, "RACING OILS", 220 + (W - 230 - w) / 2, 108, 22, 1, 230, 40, 36, 1);
  // Dark 4-pixel borders along the top and the bottom.
  picture_rect(&p, 0, 0, W, 4, 30, 30, 30, 1);
  picture_rect(&p, 0, H - 4, W, H, 30, 30, 30, 1);
  return p;
}

// The pose varies only in x and the arms; every figure stands on the same fixed heights inside
// person().
struct pose {
  float cx;           // body centre x
  // The hand offsets are from the shoulder points (cx ± 16, 88); a negative y raises the arm.
  float arm_l[2], arm_r[2];  // hand positions relative to the shoulders
  float walk;         // leg spread
};

// A standing person in a marshal's vest, 128 x 256 frame, feet on the bottom.
void person(kit_picture *p, const pose &q, float vest_r, float vest_g, float vest_b) {
  // Fixed heights in a 256-pixel-tall frame: hips at 150, shoulders at 84, head centre at 66,
  // boots from 244 to 252.
  float cx = q.cx, hip = 150, shoulder = 84;
  // walk pushes each foot outwards by that much, and each boot follows its foot.
  picture_line(p, cx - 7, hip, cx - 9 - q.walk, 246, 11, 40, 44, 60, 1);  // legs
  picture_line(p, cx + 7, hip, cx + 9 + q.walk, 246, 11, 40, 44, 60, 1);
  picture_rect(p, cx - 16 - q.walk, 244, cx - 2 - q.walk, 252, 30, 26, 24, 1);  // boots
  picture_rect(p, cx + 2 + q.walk, 244, cx + 16 + q.walk, 252, 30, 26, 24, 1);
  // The vest is drawn after the legs and before the arms, so the arms lie over it and the head
  // lies over the tops of the arms.
  picture_polygon(p, {cx - 18, shoulder, cx + 18, shoulder, cx + 15, hip + 4, cx - 15, hip + 4}, vest_r, vest_g, vest_b,
                  1);
  picture_rect(p, cx - 15, 118, cx + 15, 123, 230, 230, 220, 1);  // reflective stripe
  picture_line(p, cx - 16, shoulder + 4, cx - 16 + q.arm_l[0], shoulder + 4 + q.arm_l[1], 8, 200, 160, 130, 1);
  picture_line(p, cx + 16, shoulder + 4, cx + 16 + q.arm_r[0], shoulder + 4 + q.arm_r[1], 8, 200, 160, 130, 1);
  picture_disc(p, cx, 66, 13, 214, 170, 138, 1);                     // head
  picture_polygon(p, {cx - 14, 62, cx + 14, 62, cx + 12, 50, cx - 12, 50}, 30, 30, 40, 1);  // cap
  // The peak sticks out to cx + 20, so every figure faces right.
  picture_rect(p, cx - 2, 58, cx + 20, 62, 30, 30, 40, 1);
}

// The "30" board: w is its apparent width (turning), `sideways` turns it 90 degrees.
void board_30(kit_picture *p, float cx, float cy, float w, bool sideways) {
  // Edge-on, the board is a fixed 32 by 52 pixel outline with no digits, and w is not read.
  if (sideways) {
    picture_rect(p, cx - 16, cy - 26, cx + 16, cy + 26, 40, 40, 40, 1);
    picture_rect(p, cx - 14, cy - 24, cx + 14, cy + 24, 250, 250, 245, 1);
    return;
  }
  picture_rect(p, cx - w / 2 - 2, cy - 20, cx + w / 2 + 2, cy + 20, 40, 40, 40, 1);
  picture_rect(p, cx - w / 2, cy - 18, cx + w / 2, cy + 18, 250, 250, 245, 1);
  // The digits are drawn only when the board is wider than 30, so the turning frame at w = 24
  // shows a blank face.
  if (w > 30) {
    // The digits are stretched horizontally by w / 52; the raised board at w = 56 gives sx of
    // about 1.08.
    float sx = w / 52.0f, tw = kit_text_width("30", 30, sx);
    kit_text_draw(p, "30", cx - tw / 2, cy + 11, 30, sx, 10, 10, 10, 1);
  }
}

kit_picture starter_frame(int frame) {
  kit_picture p = picture_make(128, 256, 4, 255, 255, 255, 0);
  const float vest[3] = {240, 120, 20};
  // Frames 0 to 4 run: board raised, turning, edge-on, walking off with the board lowered,
  // standing aside. Any value of 4 or more draws the last.
  switch (frame) {
    case 0:  // the board up
      person(&p, {64, {8, -56}, {-8, -56}, 0}, vest[0], vest[1], vest[2]);
      board_30(&p, 64, 16 + 6, 56, false);
      break;
    case 1:  // turning
      person(&p, {64, {10, -54}, {-10, -54}, 0}, vest[0], vest[1], vest[2]);
      board_30(&p, 64, 22, 24, false);
      break;
    case 2:  // sideways
      person(&p, {64, {10, -52}, {-10, -52}, 0}, vest[0], vest[1], vest[2]);
      board_30(&p, 64, 28, 0, true);
      break;
    case 3:  // walking off, board down
      // The body shifts right to x 84 with the legs spread; the lowered board is the white
      // rectangle by the right hand.
      person(&p, {84, {-4, 40}, {6, 42}, 8}, vest[0], vest[1], vest[2]);
      picture_rect(&p, 88, 120, 104, 168, 250, 250, 245, 1);
      break;
    default:  // aside
      person(&p, {100, {-2, 44}, {2, 44}, 0}, vest[0], vest[1], vest[2]);
      break;
  }
  return p;
}

// Flag waving from a hand; `kind` 0 yellow, 1 white, 2 chequered.
void flag(kit_picture *p, float hx, float hy, int kind, float lean) {
  // The pole rises 70 pixels from the hand, and its top is shifted sideways by lean.
  float tx = hx + lean, ty = hy - 70;
  picture_line(p, hx, hy, tx, ty, 3, 60, 50, 40, 1);
  std::vector<float> cloth = {tx, ty, tx + 48, ty + 6, tx + 44, ty + 34, tx, ty + 30};
  if (kind == 2) {
    for (int j = 0; j < 4; j++)
      for (int i = 0; i < 6; i++) {
        // The cells run 6 across and 4 down, 8 by 7.5 pixels each; each column drops one more
        // pixel to follow the slope of the cloth.
        float x0 = tx + i * 8, y0 = ty + j * 7.5f + i;
        bool dark = (i + j) % 2 == 0;
        picture_rect(p, x0, y0, x0 + 8, y0 + 7.5f, dark ? 20.0f : 245.0f, dark ? 20.0f : 245.0f, dark ? 20.0f : 245.0f, 1);
      }
    return;
  }
  // Kind 0 is yellow; any other kind that reaches here is white.
  float c[3] = {kind == 0 ? 250.0f : 248.0f, kind == 0 ? 214.0f : 248.0f, kind == 0 ? 30.0f : 244.0f};
  picture_polygon(p, cloth, c[0], c[1], c[2], 1);
}

// The lap board: a marshal with a plain board, crossed flags, the white flag
// or the chequered flag; 256 x 256.
kit_picture lap_board_frame(int frame) {
  kit_picture p = picture_make(256, 256, 4, 255, 255, 255, 0);
  const float vest[3] = {30, 140, 60};
  // Frame 0 shows a blank board held overhead; the board is 72 by 36 pixels with a 2-pixel dark
  // border.
  if (frame == 0) {
    person(&p, {128, {2, -52}, {-2, -52}, 0}, vest[0], vest[1], vest[2]);
    picture_rect(&p, 92, 4, 164, 40, 40, 40, 40, 1);
    picture_rect(&p, 94, 6, 162, 38, 250, 250, 245, 1);
  } else if (frame == 1) {
    person(&p, {128, {-20, -50}, {20, -50}, 0}, vest[0], vest[1], vest[2]);
    // Two crossed poles form an X over the head, with a yellow flag at the right tip and a blue
    // one at the left.
    picture_line(&p, 92, 38, 164, 2, 3, 60, 50, 40, 1);
    picture_line(&p, 164, 38, 92, 2, 3, 60, 50, 40, 1);
    picture_polygon(&p, {160, 4, 200, 0, 198, 26, 160, 24}, 250, 214, 30, 1);
    picture_polygon(&p, {96, 4, 56, 0, 58, 26, 96, 24}, 30, 90, 200, 1);
  } else {
    person(&p, {128, {-6, -40}, {20, 30}, 0}, vest[0], vest[1], vest[2]);
    // The hand is the left arm's end: 128 - 16 - 6 = 106 across and 84 + 4 - 40 = 48 down. Frame 2
    // shows the white flag, and frame 3 or higher the chequered one.
    flag(&p, 128 - 16 - 6, 84 + 4 - 40, frame == 2 ? 1 : 2, 14);
  }
  return p;
}

kit_picture marshal(bool waving) {
  kit_picture p = picture_make(128, 256, 4, 255, 255, 255, 0);
  const float vest[3] = {236, 236, 40};
  if (!waving) {
    person(&p, {64, {-2, 44}, {2, 44}, 0}, vest[0], vest[1], vest[2]);
    // Idle, the rolled yellow flag hangs by the lowered right hand.
    picture_line(&p, 83, 132, 88, 170, 3, 60, 50, 40, 1);  // rolled flag
    picture_rect(&p, 84, 150, 92, 172, 250, 214, 30, 1);
  } else {
    person(&p, {52, {-4, 40}, {22, -40}, 0}, vest[0], vest[1], vest[2]);
    // The flag sits at the raised right hand: 52 + 16 + 22 = 90 across and 48 down.
    flag(&p, 52 + 16 + 22, 84 + 4 - 40, 0, 8);
  }
  return p;
}

}  // namespace

bool billboards_pictures_write(const std::string &root) {
  std::string path = kit_file(root, KIT_TREE_PICTURE);
  // Only the tree and the banner pass the option string that keeps their alpha in coarser levels;
  // every other picture passes none.
  if (!picture_write_png(path, pine(), "[mip_max_alpha]")) return fail(path);
  path = kit_file(root, KIT_BANNER_PICTURE);
  if (!picture_write_png(path, banner(), "[mip_max_alpha]")) return fail(path);
  for (int k = 0; k < 5; k++) {
    // Frame names are the prefix followed by the frame number and ".png", for frames 0 to 4.
    path = kit_file(root, (std::string(KIT_START_FLAGGER_PREFIX) + std::to_string(k) + ".png").c_str());
    if (!picture_write_png(path, starter_frame(k), nullptr)) return fail(path);
  }
  // Four lap board frames, numbered 0 to 3 the same way.
  for (int k = 0; k < 4; k++) {
    path = kit_file(root, (std::string(KIT_LAP_BOARD_PREFIX) + std::to_string(k) + ".png").c_str());
    if (!picture_write_png(path, lap_board_frame(k), nullptr)) return fail(path);
  }
  path = kit_file(root, KIT_FLAGGER_PICTURE);
  // The idle and the waving marshal are written under their own names; the first write that fails
  // stops the run.
  if (!picture_write_png(path, marshal(false), nullptr)) return fail(path);
  path = kit_file(root, KIT_FLAGGER_ALERT_PICTURE);
  if (!picture_write_png(path, marshal(true), nullptr)) return fail(path);
  return true;
}
