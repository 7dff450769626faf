// The rider's models, in the rider body's frame and the rig's rest pose:
// "@rider_body.jm" (skinned: torso in jersey and pants, arms from the
// shoulders to the grips, legs from the hips to the pegs, gloves and boots),
// "@rider_body_fp.jm" (the same without a neck, for the first-person view),
// "@rider_head.jm" (helmet with goggles, chin bar and peak) and
// "@rider_plate.jm" (the number across the back of the jersey). Body and
// helmet come with "_lod5", "_lod7" and far "_lod9" variants; the bodies keep
// the rig's bone count at every level. Texture regions come from bike_atlas.h.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "bike_atlas.h"
#include "jm_write.h"
#include "kit_pictures.h"
#include "render/scene_rig.h"
#include "kit_vec.h"
#include "rider_rig.h"
#include "sim/bike_spec.h"

namespace {

using namespace kit;

const float PI = 3.14159265358979f;

jm_uv region(const atlas_region *atlas, int count, float side, const char *part) {
  for (int k = 0; k < count; k++)
    if (strcmp(atlas[k].part, part) == 0)
      return {atlas[k].x0 / side, atlas[k].y0 / side, atlas[k].x1 / side, atlas[k].y1 / side};
  return {0, 0, 1, 1};
}
jm_uv gear_region(const char *part) {
  return region(RIDER_ATLAS, (int)(sizeof RIDER_ATLAS / sizeof RIDER_ATLAS[0]), 512, part);
}
jm_uv helmet_region(const char *part) {
  return region(HELMET_ATLAS, (int)(sizeof HELMET_ATLAS / sizeof HELMET_ATLAS[0]), 256, part);
}
// A part of a region: s and t fractions of it.
jm_uv sub(jm_uv r, float s0, float t0, float s1, float t1) {
  return {r.s0 + (r.s1 - r.s0) * s0, r.t0 + (r.t1 - r.t0) * t0, r.s0 + (r.s1 - r.s0) * s1, r.t0 + (r.t1 - r.t0) * t1};
}

// The mesh being built, with the bone of every vertex added (skinned models).
struct builder {
  jm_mesh *m;
  int bones;  // 0: rigid
  void vertex(v3 p, v3 n, float s, float t, const float *w) {
    n = unit(n);
    m->vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {s, t}});
    for (int b = 0; b < bones; b++) m->weights.push_back(w[b]);
  }
};

// Weights wholly on one bone, or shared between two.
struct weight {
  float w[RIDER_BONE_COUNT];
};
weight on(int bone) {
  weight w = {};
  w.w[bone] = 1;
  return w;
}
weight between(int a, int b, float f) {
  weight w = {};
  w.w[a] = 1 - f;
  w.w[b] = f;
  return w;
}

// One cross-section of a tube: an ellipse round centre c in the plane of X
// and Y (unit, perpendicular), radii rx along X and ry along Y; `t` is its
// row in the texture region (0 top, 1 bottom).
struct ring {
  v3 c, X, Y;
  float rx, ry, t;
  weight w;
};

// The surface through the rings over the angles a0..a1 (a point is
// c + X rx cos a + Y ry sin a), `segments` quads round, s running over the
// region with the angle; each end closed by a fan when asked.
void tube(builder *b, const std::vector<ring> &rings, int segments, float a0, float a1, jm_uv uv, bool cap_start,
          bool cap_end) {
  int first = (int)b->m->vertices.size();
  for (const ring &r : rings)
    for (int k = 0; k <= segments; k++) {
      float a = a0 + (a1 - a0) * k / segments, c = std::cos(a), s = std::sin(a);
      v3 p = r.c + r.X * (r.rx * c) + r.Y * (r.ry * s);
      v3 n = r.X * (c / r.rx) + r.Y * (s / r.ry);
      b->vertex(p, n, uv.s0 + (uv.s1 - uv.s0) * k / segments, uv.t0 + (uv.t1 - uv.t0) * r.t, r.w.w);
    }
  int row = segments + 1;
  for (size_t i = 0; i + 1 < rings.size(); i++)
    for (int k = 0; k < segments; k++) {
      int a = first + (int)i * row + k, c = a + row;
      for (int v : {a, a + 1, c + 1, a, c + 1, c}) b->m->triangles.push_back(v);
    }
  for (int end = 0; end < 2; end++) {
    if (!(end == 0 ? cap_start : cap_end) || rings.size() < 2) continue;
    const ring &r = end == 0 ? rings.front() : rings.back();
    const ring &next = end == 0 ? rings[1] : rings[rings.size() - 2];
    v3 out = unit(r.c - next.c);
    int centre = (int)b->m->vertices.size();
    // Near the region's left edge: clear of the collar and panels painted
    // in the middle of some regions.
    float s = uv.s0 + (uv.s1 - uv.s0) * 0.1f, t = uv.t0 + (uv.t1 - uv.t0) * r.t;
    b->vertex(r.c, out, s, t, r.w.w);
    for (int k = 0; k <= segments; k++) {
      float a = a0 + (a1 - a0) * k / segments;
      b->vertex(r.c + r.X * (r.rx * std::cos(a)) + r.Y * (r.ry * std::sin(a)), out, s, t, r.w.w);
    }
    for (int k = 0; k < segments; k++)
      for (int v : {centre, centre + 1 + k, centre + 2 + k}) b->m->triangles.push_back(v);
  }
}

// A ring across the direction d, its X axis the part of `side` across d.
ring across(v3 c, v3 d, v3 side, float rx, float ry, float t, weight w) {
  d = unit(d);
  v3 X = unit(side - d * dot(side, d));
  return {c, X, cross(d, X), rx, ry, t, w};
}

// A box (rigid or on one bone) from local corners lo..hi, mapped through
// the frame (X, Y, Z unit and right-handed, origin o).
void box(builder *b, v3 lo, v3 hi, v3 X, v3 Y, v3 Z, v3 o, jm_uv uv, weight w) {
  jm_mesh local;
  jm_box(&local, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, uv);
  int base = (int)b->m->vertices.size();
  for (const jm_vertex &v : local.vertices) {
    v3 p = o + X * v.p[0] + Y * v.p[1] + Z * v.p[2], n = X * v.n[0] + Y * v.n[1] + Z * v.n[2];
    b->vertex(p, n, v.uv[0], v.uv[1], w.w);
  }
  for (int i : local.triangles) b->m->triangles.push_back(base + i);
}

// Every face turned so that it winds counter-clockwise seen from where its
// vertex normals point.
void orient(jm_mesh *m) {
  for (size_t t = 0; t + 2 < m->triangles.size(); t += 3) {
    const jm_vertex &a = m->vertices[m->triangles[t]], &b = m->vertices[m->triangles[t + 1]],
                    &c = m->vertices[m->triangles[t + 2]];
    v3 pa = of(a.p), face = cross(of(b.p) - pa, of(c.p) - pa);
    v3 n = of(a.n) + of(b.n) + of(c.n);
    if (dot(face, n) < 0) std::swap(m->triangles[t + 1], m->triangles[t + 2]);
  }
}

// --- the body --------------------------------------------------------------------------

// The joints of the rest pose, in the rider body's frame.
struct pose {
  v3 shoulder[2], elbow[2], grip[2], hip[2], knee[2], peg[2];
  v3 pelvis, spine;  // middle of the hips, and from there to the middle of the shoulders
};

pose rest_pose(const bike_spec *s) {
  pose p;
  for (int side = 0; side < 2; side++) {
    float grip[3], peg[3], elbow[3], knee[3];
    for (int k = 0; k < 3; k++) {
      grip[k] = s->fork_upper_position[k] + s->grip_points[side][k] - s->rider_position[k];
      peg[k] = s->chassis_position[k] + s->peg_points[side][k] - s->rider_position[k];
    }
    rider_rest_joints(s->hand_points[side], grip, s->hip_points[side], peg, side, s->upper_arm_length, s->forearm_length,
                      s->thigh_length, s->shin_length, elbow, knee);
    p.shoulder[side] = of(s->hand_points[side]);
    p.hip[side] = of(s->hip_points[side]);
    p.grip[side] = of(grip), p.peg[side] = of(peg), p.elbow[side] = of(elbow), p.knee[side] = of(knee);
  }
  p.pelvis = (p.hip[0] + p.hip[1]) * 0.5f;
  p.spine = (p.shoulder[0] + p.shoulder[1]) * 0.5f - p.pelvis;
  return p;
}

// The torso's frame: up the spine, x to the right, Y to the front (chest).
struct torso_frame {
  v3 up, X, Y;
};
torso_frame torso_axes(const pose &p) {
  v3 up = unit(p.spine);
  v3 X = unit(v3{1, 0, 0} - up * up.x);
  return {up, X, cross(up, X)};
}

ring torso_ring(const pose &p, const rider_section &sec, float grow, float t) {
  torso_frame f = torso_axes(p);
  return {p.pelvis + p.spine * sec.f, f.X, f.Y, sec.half_width * grow, sec.half_depth * grow, t, on(BONE_TORSO)};
}

// Angle ranges: 0 is the right side, pi/2 the front, pi the left, 3pi/2 the back.
void torso(builder *b, const pose &p, int segments, bool neck, int lod) {
  // Pants from the seat to the waist, the jersey from the waist up (a little
  // wider, so it hangs over the waistband).
  std::vector<ring> pants, jersey;
  for (int k = 0; k <= RIDER_WAIST_SECTION; k++) {
    if ((lod == 2 && k == 1) || (lod == 3 && k > 0 && k < RIDER_WAIST_SECTION)) continue;
    pants.push_back(torso_ring(p, RIDER_TORSO[k], 1, (float)k / RIDER_WAIST_SECTION * 0.3f));
  }
  for (int k = RIDER_WAIST_SECTION; k < RIDER_TORSO_SECTIONS; k++) {
    if (lod >= 2 && (k == 4 || k == 6)) continue;
    float t = 1 - (float)(k - RIDER_WAIST_SECTION) / (RIDER_TORSO_SECTIONS - 1 - RIDER_WAIST_SECTION);
    jersey.push_back(torso_ring(p, RIDER_TORSO[k], k == RIDER_WAIST_SECTION ? 1.04f : 1.0f, t));
  }
  jm_uv pants_uv = gear_region("pants");
  // Far, the seat hides the pants' bottom.
  tube(b, pants, segments / 2, 0, PI, sub(pants_uv, 0, 0, 0.5f, 1), lod < 3, false);
  tube(b, pants, segments / 2, PI, 2 * PI, sub(pants_uv, 0.5f, 0, 1, 1), lod < 3, false);
  // Seen from the front the rider's right is on the left of the picture;
  // seen from behind his left is.
  tube(b, jersey, segments / 2, 0, PI, gear_region("jersey_front"), false, true);
  tube(b, jersey, segments / 2, PI, 2 * PI, gear_region("jersey_back"), false, true);
  if (neck) {
    // It starts well inside the shoulders, so no gap shows where it leaves them.
    v3 c0 = of(RIDER_NECK[0]), c1 = of(RIDER_NECK[1]), d = unit(c1 - c0);
    float r0 = RIDER_NECK[0][3], r1 = RIDER_NECK[1][3];
    std::vector<ring> rings = {across(c0 - d * 0.2f, d, {1, 0, 0}, r0, r0, 0, on(BONE_TORSO)),
                               across(c0, d, {1, 0, 0}, r0, r0, 0.3f, on(BONE_TORSO)),
                               across(c1, d, {1, 0, 0}, r1, r1, 1, on(BONE_TORSO))};
    // Far, one span up into the helmet, which closes it.
    if (lod == 3) rings.erase(rings.begin() + 1);
    // In the jersey's colour, clear of its bands.
    tube(b, rings, segments / 2, 0, 2 * PI, sub(gear_region("jersey_back"), 0, 0.88f, 0.15f, 1), false, lod < 3);
  }
}

// An arm: sleeve from the shoulder over the elbow to the wrist, the glove
// round the grip.
void arm(builder *b, const pose &p, int side, int segments, int lod) {
  int upper = BONE_UPPER_ARM_L + side, fore = BONE_FOREARM_L + side;
  v3 s = p.shoulder[side], e = p.elbow[side], g = p.grip[side];
  v3 du = unit(e - s), df = unit(g - e), bend = unit(du + df);
  v3 wrist = g - df * RIDER_GLOVE_LENGTH;
  v3 outward = {side == 0 ? -1.0f : 1.0f, 0, 0};
  // The elbow's ring lies across the bend, widened so the sleeve keeps its
  // thickness round the corner.
  float widen = 1 / std::fmax(0.5f, dot(bend, du));
  std::vector<ring> sleeve;
  // The sleeve starts inside the shoulder, so the arm swings without a gap.
  sleeve.push_back(across(s - du * 0.12f, du, outward, RIDER_ARM_RADII[0] * 0.9f, RIDER_ARM_RADII[0] * 0.9f, 0, on(upper)));
  if (lod < 3) sleeve.push_back(across(s, du, outward, RIDER_ARM_RADII[0], RIDER_ARM_RADII[0], 0.1f, on(upper)));
  if (lod < 2) sleeve.push_back(across(lerp(s, e, 0.5f), du, outward, 0.155f, 0.155f, 0.3f, on(upper)));
  sleeve.push_back(across(e, bend, outward, RIDER_ARM_RADII[1] * widen, RIDER_ARM_RADII[1], 0.5f, between(upper, fore, 0.5f)));
  if (lod < 2) sleeve.push_back(across(lerp(e, wrist, 0.5f), df, outward, 0.125f, 0.125f, 0.75f, on(fore)));
  sleeve.push_back(across(wrist, df, outward, RIDER_ARM_RADII[2], RIDER_ARM_RADII[2], 1, on(fore)));
  jm_uv sleeves = gear_region("sleeves");
  tube(b, sleeve, segments, 0, 2 * PI, sub(sleeves, side * 0.5f, 0, side * 0.5f + 0.5f, 1), false, false);
  // The fist closes round the grip, a little past it.
  std::vector<ring> glove = {
      across(wrist - df * 0.06f, df, outward, RIDER_GLOVE_RADIUS, RIDER_GLOVE_RADIUS, 0, on(fore)),
      across(g, df, outward, RIDER_GLOVE_RADIUS * 1.1f, RIDER_GLOVE_RADIUS, 0.6f, on(fore)),
      across(g + df * 0.12f, df, outward, RIDER_GLOVE_RADIUS * 0.8f, RIDER_GLOVE_RADIUS * 0.8f, 1, on(fore))};
  if (lod == 3) glove.erase(glove.begin() + 1);  // far: a plain fist, its wrist in the sleeve
  jm_uv gloves = gear_region("gloves");
  tube(b, glove, lod < 2 ? segments : 4, 0, 2 * PI, gloves, lod < 3, true);
}

// A leg: pants from the hip over the knee into the boot, the boot down to
// the ankle and the foot on the peg.
void leg(builder *b, const pose &p, int side, int segments, int lod) {
  int thigh = BONE_THIGH_L + side, shin = BONE_SHIN_L + side;
  v3 h = p.hip[side], k = p.knee[side], g = p.peg[side];
  v3 dt = unit(k - h), ds = unit(g - k), bend = unit(dt + ds);
  v3 ankle = g - ds * RIDER_ANKLE_HEIGHT, boot_top = lerp(k, g, RIDER_BOOT_TOP);
  v3 outward = {side == 0 ? -1.0f : 1.0f, 0, 0};
  float widen = 1 / std::fmax(0.5f, dot(bend, dt));
  std::vector<ring> pants;
  pants.push_back(across(h, dt, outward, RIDER_LEG_RADII[0], RIDER_LEG_RADII[0], 1, on(thigh)));
  if (lod < 2) pants.push_back(across(lerp(h, k, 0.5f), dt, outward, 0.225f, 0.225f, 0.75f, on(thigh)));
  pants.push_back(across(k, bend, outward, RIDER_LEG_RADII[1], RIDER_LEG_RADII[1] * widen, 0.37f, between(thigh, shin, 0.5f)));
  pants.push_back(across(boot_top, ds, outward, RIDER_LEG_RADII[1] * 0.95f, RIDER_LEG_RADII[1] * 0.95f, 0, on(shin)));
  jm_uv pants_uv = gear_region("pants");
  tube(b, pants, segments, 0, 2 * PI, sub(pants_uv, side * 0.5f, 0, side * 0.5f + 0.5f, 1), false, false);
  std::vector<ring> boot = {across(boot_top, ds, outward, RIDER_LEG_RADII[2], RIDER_LEG_RADII[2], 0, on(shin)),
                            across(ankle, ds, outward, RIDER_LEG_RADII[3], RIDER_LEG_RADII[3], 1, on(shin))};
  jm_uv boots = gear_region("boots");
  tube(b, boot, segments, 0, 2 * PI, boots, false, lod < 3);  // far, the foot closes it
  // The foot lies along the bike, its sole just under the peg.
  float hw = RIDER_FOOT_WIDTH / 2;
  box(b, {g.x - hw, g.y - 0.06f, g.z - RIDER_TOE}, {g.x + hw, g.y - 0.06f + RIDER_FOOT_HEIGHT, g.z + RIDER_HEEL}, {1, 0, 0},
      {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, sub(boots, 0, 0.3f, 1, 1), on(shin));
}

void body_model(const pose &p, bool first_person, int lod, jm_mesh *m) {
  m->shininess = 10, m->specular[0] = m->specular[1] = m->specular[2] = 0.12f;
  builder b = {m, RIDER_BONE_COUNT};
  int segments = lod == 0 ? 16 : lod == 1 ? 10 : 6, limb = lod == 0 ? 10 : lod == 1 ? 6 : 4;  // far as level 2, fewer rings
  torso(&b, p, segments, !first_person, lod);
  for (int side = 0; side < 2; side++) {
    arm(&b, p, side, limb, lod);
    leg(&b, p, side, limb, lod);
  }
  orient(m);
}

// --- the helmet and the plate ------------------------------------------------------------

void helmet_model(int lod, std::vector<jm_mesh> *out) {
  out->assign(2, jm_mesh{});
  jm_mesh *shell = &(*out)[0], *goggles = &(*out)[1];
  shell->shininess = 60, shell->specular[0] = shell->specular[1] = shell->specular[2] = 0.6f;
  goggles->shininess = 90, goggles->specular[0] = goggles->specular[1] = goggles->specular[2] = 0.9f;
  builder b = {shell, 0};
  const weight none = {};
  v3 c = of(HELMET_CENTRE), r = of(HELMET_RADII);
  int around = lod == 0 ? 16 : lod == 1 ? 10 : 6, down = lod == 0 ? 8 : lod == 1 ? 5 : 3;
  // The shell: rings from the crown down to the rim below the ears, the
  // seam at the back; the last ring closes over the neck.
  const float rim = 0.68f * PI;
  std::vector<ring> rings;
  for (int k = 1; k <= down; k++) {
    float th = rim * k / down;
    v3 at = {c.x, c.y + r.y * std::cos(th), c.z};
    rings.push_back({at, {0, 0, 1}, {1, 0, 0}, r.z * std::sin(th), r.x * std::sin(th), (float)k / down, none});
  }
  jm_uv shell_uv = helmet_region("shell");
  tube(&b, rings, around, 0, 2 * PI, shell_uv, false, true);
  // The crown: a fan from the top to the first ring.
  {
    int top = (int)shell->vertices.size();
    b.vertex({c.x, c.y + r.y, c.z}, {0, 1, 0}, (shell_uv.s0 + shell_uv.s1) / 2, shell_uv.t0, none.w);
    const ring &r0 = rings.front();
    for (int k = 0; k <= around; k++) {
      float a = 2 * PI * k / around;
      v3 p = r0.c + r0.X * (r0.rx * std::cos(a)) + r0.Y * (r0.ry * std::sin(a));
      b.vertex(p, p - c, shell_uv.s0 + (shell_uv.s1 - shell_uv.s0) * k / around, shell_uv.t0 + (shell_uv.t1 - shell_uv.t0) * r0.t,
               none.w);
    }
    for (int k = 0; k < around; k++)
      for (int v : {top, top + 1 + k, top + 2 + k}) shell->triangles.push_back(v);
  }
  // Normals of the ellipsoid itself, not of its rings.
  for (jm_vertex &v : shell->vertices) {
    v3 d = of(v.p) - c;
    if (std::fabs(v.n[1]) > 0.999f && std::fabs(d.y) < r.y * 0.9f) continue;  // the closing fan's
    v3 n = unit({d.x / (r.x * r.x), d.y / (r.y * r.y), d.z / (r.z * r.z)});
    v.n[0] = n.x, v.n[1] = n.y, v.n[2] = n.z;
  }
  // Chin bar: a band round the front below the goggles, jutting forward. The
  // rings' X is +z (the seam at the back) and Y is +x, so the front is at pi.
  // Far, the shell's outline stands for it.
  if (lod < 3) {
    std::vector<ring> bar = {
        {{c.x, c.y - 0.2f, c.z}, {0, 0, 1}, {1, 0, 0}, r.z * 1.04f, r.x * 0.98f, 0, none},
        {{c.x, c.y - 0.44f, c.z - 0.06f}, {0, 0, 1}, {1, 0, 0}, r.z * 1.02f, r.x * 0.8f, 1, none}};
    tube(&b, bar, lod == 2 ? 3 : 8, PI * 0.62f, PI * 1.38f, helmet_region("chin_bar"), false, false);
  }
  // Peak: a slab over the goggles, tilted down to the front.
  {
    v3 Z = unit({0, 0.28f, 1}), Y = unit(cross(Z, {1, 0, 0})), X = cross(Y, Z);
    if (Y.y < 0) Y = Y * -1, X = X * -1;
    box(&b, {-0.3f, -0.015f, -0.55f}, {0.3f, 0.015f, 0}, X, Y, Z, {c.x, c.y + 0.3f, c.z - 0.28f}, helmet_region("peak"), none);
  }
  orient(shell);
  // Goggles: a band across the front at eye level, standing off the shell.
  builder g = {goggles, 0};
  std::vector<ring> band = {{{c.x, c.y + 0.06f, c.z}, {0, 0, 1}, {1, 0, 0}, r.z * 1.035f, r.x * 1.035f, 0, none},
                            {{c.x, c.y - 0.15f, c.z}, {0, 0, 1}, {1, 0, 0}, r.z * 1.02f, r.x * 1.02f, 1, none}};
  tube(&g, band, lod >= 2 ? 3 : 8, PI * 0.65f, PI * 1.35f, helmet_region("goggles"), false, false);
  orient(goggles);
}

// The number on the back: a patch of the jersey's back, standing off it,
// mapped with the whole number picture (s to the rider's right seen from
// behind, the picture's top towards the shoulders).
void plate_model(const pose &p, jm_mesh *m) {
  m->shininess = 10, m->specular[0] = m->specular[1] = m->specular[2] = 0.1f;
  builder b = {m, 0};
  float half = RIDER_PLATE_SIZE / 2, span = length(p.spine);
  float f0 = RIDER_PLATE_AT - half / span, f1 = RIDER_PLATE_AT + half / span;
  // The torso's section at a fraction of the spine, between the table's.
  auto section = [](float f) {
    for (int k = 0; k + 1 < RIDER_TORSO_SECTIONS; k++) {
      const rider_section &a = RIDER_TORSO[k], &c = RIDER_TORSO[k + 1];
      if (f <= c.f || k + 2 == RIDER_TORSO_SECTIONS) {
        float t = (f - a.f) / (c.f - a.f);
        return rider_section{f, a.half_width + (c.half_width - a.half_width) * t, a.half_depth + (c.half_depth - a.half_depth) * t};
      }
    }
    return RIDER_TORSO[0];
  };
  std::vector<ring> rings;
  for (float f : {f1, f0}) {
    rider_section s = section(f);
    ring r = torso_ring(p, s, 1, f == f1 ? 0 : 1);
    r.rx += RIDER_PLATE_GAP, r.ry += RIDER_PLATE_GAP;
    rings.push_back(r);
  }
  // Angles about the back (3pi/2) spanning the plate's width on the ellipse.
  float w = std::asin(std::fmin(0.95f, half / rings[0].rx));
  tube(&b, rings, 6, 1.5f * PI - w, 1.5f * PI + w, {0, 0, 1, 1}, false, false);
  orient(m);
}


}  // namespace

bool rider_models(int kind, int lod, std::string *name, std::vector<jm_mesh> *out, int *bone_count) {
  const bike_spec *s = bike_spec_at(0);
  const char *base = kind == RIDER_BODY      ? s->rider_body_model
                     : kind == RIDER_BODY_FP ? s->rider_body_fp_model
                     : kind == RIDER_HEAD    ? s->rider_head_model
                                             : s->rider_plate_model;
  // Up close only: the first-person body and the plate have no coarser levels.
  if (lod < 0 || lod >= MODEL_LODS || (lod > 0 && (kind == RIDER_BODY_FP || kind == RIDER_PLATE))) return false;
  std::string n = base;
  size_t dot = n.rfind('.');
  *name = n.substr(0, dot) + kit_lod_suffix(lod) + n.substr(dot);
  pose p = rest_pose(s);
  *bone_count = kind == RIDER_BODY || kind == RIDER_BODY_FP ? RIDER_BONE_COUNT : 0;
  switch (kind) {
    case RIDER_BODY:
    case RIDER_BODY_FP:
      out->assign(1, jm_mesh{});
      body_model(p, kind == RIDER_BODY_FP, lod, &(*out)[0]);
      break;
    case RIDER_HEAD:
      helmet_model(lod, out);
      break;
    default:
      out->assign(1, jm_mesh{});
      plate_model(p, &(*out)[0]);
  }
  return true;
}

bool rider_models_write(const std::string &root) {
  for (int kind = 0; kind < RIDER_MODEL_KINDS; kind++)
    for (int lod = 0; lod < MODEL_LODS; lod++) {
      std::string name;
      std::vector<jm_mesh> meshes;
      int bones = 0;
      if (!rider_models(kind, lod, &name, &meshes, &bones)) continue;
      std::string path = kit_file(root, name.c_str());
      if (!jm_write(path, meshes, bones, RIDER_SKELETON_NAME)) {
        fprintf(stderr, "kv_datakit: can't write %s\n", path.c_str());
        return false;
      }
    }
  return true;
}
