// Bike part models for every graphics prefix, each in its part's body frame
// (origin at the body's rest position, the bike facing -z), with coarser
// "_lod5", "_lod7" and far "_lod9" variants: frame (tank, shrouds, radiators, engine,
// flat seat, high rear fender, exhaust: a four-stroke's header and silencer
// or a two-stroke's expansion chamber), the fork's upper part (clamps, bars
// to the grips), its lower part (long legs to the axle, high front fender),
// the swing-arm, and the numbers of the side plates and the front plate (the
// whole 128^2 number picture on each, alpha-tested so only the digits show;
// the plates' painted backgrounds belong to the frame and the fork's upper
// part). Parts meet at the bike's own axle, steering-head, pivot, grip and
// peg points. Texture regions come from bike_atlas.h.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bike_atlas.h"
#include "jm_write.h"
#include "kit_pictures.h"
#include "kit_vec.h"
#include "sim/bike_spec.h"

namespace {

using namespace kit;

jm_uv region(const char *part) {
  for (const atlas_region &r : BIKE_ATLAS)
    if (strcmp(r.part, part) == 0) return {r.x0 / 512.0f, r.y0 / 512.0f, r.x1 / 512.0f, r.y1 / 512.0f};
  return {0, 0, 1, 1};
}

// Appends `local` mapped through the frame (X, Y, Z, origin o); the frame
// is a proper rotation, so faces keep their winding.
void append(jm_mesh *m, const jm_mesh &local, v3 X, v3 Y, v3 Z, v3 o) {
  int base = (int)m->vertices.size();
  for (const jm_vertex &v : local.vertices) {
    v3 p = o + X * v.p[0] + Y * v.p[1] + Z * v.p[2], n = X * v.n[0] + Y * v.n[1] + Z * v.n[2];
    m->vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {v.uv[0], v.uv[1]}});
  }
  for (int i : local.triangles) m->triangles.push_back(base + i);
}

// A box of cross-section w x h from a to b (world frame of the body).
void beam(jm_mesh *m, v3 a, v3 b, float w, float h, jm_uv uv) {
  v3 Z = unit(b - a);
  v3 hint = std::fabs(Z.y) > 0.95f ? v3{1, 0, 0} : v3{0, 1, 0};
  v3 X = unit(cross(hint, Z)), Y = cross(Z, X);
  float len = std::sqrt((b - a).x * (b - a).x + (b - a).y * (b - a).y + (b - a).z * (b - a).z);
  jm_mesh local;
  jm_box(&local, -w / 2, -h / 2, 0, w / 2, h / 2, len, uv);
  append(m, local, X, Y, Z, a);
}

// A round tube of radius r from a to b.
void tube(jm_mesh *m, v3 a, v3 b, float r, int segments, jm_uv uv) {
  v3 Y = unit(b - a);
  v3 hint = std::fabs(Y.x) > 0.95f ? v3{0, 0, 1} : v3{1, 0, 0};
  v3 Z = unit(cross(hint, Y)), X = cross(Y, Z);
  float len = std::sqrt((b - a).x * (b - a).x + (b - a).y * (b - a).y + (b - a).z * (b - a).z);
  jm_mesh local;
  jm_ring(&local, 0, 0, 0, len, 0, r, segments, uv);
  append(m, local, X, Y, Z, a);
}

void box(jm_mesh *m, v3 lo, v3 hi, jm_uv uv) { jm_box(m, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, uv); }

// One face of a thin box alone: a square of half sides `right` and `up`
// facing `normal`, mapping the whole region.
void panel(jm_mesh *m, v3 centre, v3 right, v3 up, v3 normal, jm_uv uv) {
  int base = (int)m->vertices.size();
  const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto &c : corner) {
    v3 p = centre + right * c[0] + up * c[1];
    m->vertices.push_back({{p.x, p.y, p.z}, {normal.x, normal.y, normal.z},
                           {c[0] < 0 ? uv.s0 : uv.s1, c[1] < 0 ? uv.t1 : uv.t0}});
  }
  for (int i : {0, 1, 2, 0, 2, 3}) m->triangles.push_back(base + i);
}

// The whole number picture on one square facing `normal`: `right` and `up`
// are the picture's directions as a viewer in front of it sees them (half the
// side long), so the digits read upright and left to right.
void number_square(jm_mesh *m, v3 centre, v3 right, v3 up, v3 normal) {
  int base = (int)m->vertices.size();
  const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};  // bottom-left, counter-clockwise
  for (const auto &c : corner) {
    v3 p = centre + right * c[0] + up * c[1];
    m->vertices.push_back({{p.x, p.y, p.z}, {normal.x, normal.y, normal.z}, {(c[0] + 1) / 2, (1 - c[1]) / 2}});
  }
  for (int i : {0, 1, 2, 0, 2, 3}) m->triangles.push_back(base + i);
}

// Where the plates sit: the side plates under the seat (chassis frame,
// absolute rest coordinates before the shift), the front plate before the
// bars (fork-upper frame) from its lower to its upper edge.
constexpr float SIDE_PLATE_X0 = 0.44f, SIDE_PLATE_X1 = 0.5f, SIDE_PLATE_Y0 = 2.35f, SIDE_PLATE_Y1 = 3.0f,
                SIDE_PLATE_Z0 = 4.2f, SIDE_PLATE_Z1 = 5.2f;
const v3 FRONT_PLATE_LOW = {0, -0.35f, -0.32f}, FRONT_PLATE_HIGH = {0, 0.45f, -0.18f};
constexpr float FRONT_PLATE_WIDTH = 0.9f, FRONT_PLATE_THICKNESS = 0.05f;

enum part { FRAME, FORK_UPPER, FORK_LOWER, SWINGARM, SIDE_PLATES, FRONT_PLATE, PART_COUNT };
const char *const PART_SUFFIX[PART_COUNT] = {"_frame", "_fork_upper", "_fork_lower", "_swingarm", "_side_plates",
                                             "_front_plate"};

// Level 0 full detail, 1 (_lod5) fewer pieces and sides, 2 (_lod7) the bulk
// only, 3 (_lod9, far) the bulk as boxes and the exhaust's widest pipe.
void build_part(const bike_spec *s, bool two_stroke, int p, int lod, jm_mesh *m) {
  int seg = lod == 0 ? 10 : lod == 1 ? 6 : 4;
  const bool far = lod == 3;
  m->shininess = 40, m->specular[0] = m->specular[1] = m->specular[2] = 0.5f;
  v3 C = of(s->chassis_position), U = of(s->fork_upper_position), L = of(s->fork_lower_position),
     S = of(s->swingarm_position), pivot = of(s->swingarm_pivot), fa = of(s->front_axle_position),
     ra = of(s->rear_axle_position);
  v3 steer = unit(U - L);  // up the steering axis
  switch (p) {
    case FRAME: {
      v3 o = C * -1;  // absolute rest positions -> chassis frame
      v3 head_lo = U - steer * 0.55f, head_hi = U - steer * 0.05f;
      box(m, o + v3{-0.42f, 2.55f, 2.35f}, o + v3{0.42f, 3.02f, 3.3f}, region("shroud_left"));  // tank
      box(m, o + v3{-0.3f, 3.0f, 3.1f}, o + v3{0.3f, 3.2f, 5.3f}, region("seat"));              // flat seat
      beam(m, o + v3{0, 3.05f, 5.2f}, o + v3{0, 3.35f, 6.9f}, 0.62f, 0.08f, region("rear_fender"));  // high fender
      box(m, o + v3{-0.32f, 1.05f, 2.7f}, o + v3{0.32f, two_stroke ? 1.9f : 2.1f, 3.9f}, region("engine"));
      if (lod < 2) {
        beam(m, o + head_lo, o + head_hi, 0.22f, 0.22f, region("frame"));  // steering head
        for (float x : {-0.3f, 0.3f}) {
          beam(m, o + v3{x, 2.65f, 2.2f}, o + v3{x, 2.45f, 3.7f}, 0.12f, 0.2f, region("frame"));  // main spars
          beam(m, o + v3{x, 2.45f, 3.7f}, o + pivot + v3{x, 0.1f, 0}, 0.12f, 0.2f, region("frame"));
          beam(m, o + v3{x, 2.9f, 4.6f}, o + v3{x, 3.05f, 6.0f}, 0.08f, 0.08f, region("frame"));  // subframe
        }
        beam(m, o + head_lo, o + v3{0, 1.1f, 2.55f}, 0.16f, 0.16f, region("frame"));  // down tube
        for (float side : {-1.0f, 1.0f}) {
          jm_uv shroud = region(side < 0 ? "shroud_left" : "shroud_right");
          beam(m, o + v3{0.47f * side, 2.95f, 2.15f}, o + v3{0.5f * side, 2.25f, 3.0f}, 0.08f, 0.55f, shroud);
          box(m, o + v3{side < 0 ? -0.44f : 0.3f, 1.85f, 2.2f}, o + v3{side < 0 ? -0.3f : 0.44f, 2.6f, 2.55f},
              region("radiator"));
        }
        for (float x : {-1.0f, 1.0f}) {  // pegs
          v3 peg = {x * s->peg_points[1][0], s->peg_points[1][1], s->peg_points[1][2]};
          beam(m, peg - v3{x * 0.25f, 0, 0}, peg + v3{x * 0.08f, 0, 0}, 0.1f, 0.06f, region("controls"));
        }
      }
      // The side plates' painted backgrounds; the numbers go on top of them.
      // Far, their outer faces alone.
      for (float x : {-1.0f, 1.0f})
        if (far)
          panel(m, o + v3{x * SIDE_PLATE_X1, (SIDE_PLATE_Y0 + SIDE_PLATE_Y1) / 2, (SIDE_PLATE_Z0 + SIDE_PLATE_Z1) / 2},
                v3{0, 0, x < 0 ? (SIDE_PLATE_Z1 - SIDE_PLATE_Z0) / 2 : (SIDE_PLATE_Z0 - SIDE_PLATE_Z1) / 2},
                v3{0, (SIDE_PLATE_Y1 - SIDE_PLATE_Y0) / 2, 0}, v3{x, 0, 0}, region("side_plate"));
        else
          box(m, o + v3{x < 0 ? -SIDE_PLATE_X1 : SIDE_PLATE_X0, SIDE_PLATE_Y0, SIDE_PLATE_Z0},
            o + v3{x < 0 ? -SIDE_PLATE_X0 : SIDE_PLATE_X1, SIDE_PLATE_Y1, SIDE_PLATE_Z1}, region("side_plate"));
      jm_uv ex = region("exhaust");
      if (far) {  // the chamber or the silencer, a pixel or two wide; the thin pipes go
        if (two_stroke) tube(m, o + v3{0.2f, 1.45f, 2.3f}, o + v3{0.35f, 1.35f, 3.6f}, 0.2f, seg, ex);
        tube(m, o + v3{0.42f, 2.3f, two_stroke ? 4.6f : 4.3f}, o + v3{0.46f, two_stroke ? 2.8f : 2.9f, two_stroke ? 5.7f : 5.8f},
             two_stroke ? 0.13f : 0.17f, seg, ex);
      } else if (two_stroke) {  // expansion chamber forward and under, silencer up the right side
        tube(m, o + v3{0.12f, 1.75f, 2.65f}, o + v3{0.2f, 1.45f, 2.3f}, 0.12f, seg, ex);
        tube(m, o + v3{0.2f, 1.45f, 2.3f}, o + v3{0.35f, 1.35f, 3.6f}, 0.2f, seg, ex);
        tube(m, o + v3{0.35f, 1.35f, 3.6f}, o + v3{0.42f, 2.3f, 4.6f}, 0.09f, seg, ex);
        tube(m, o + v3{0.42f, 2.3f, 4.6f}, o + v3{0.46f, 2.8f, 5.7f}, 0.13f, seg, ex);
      } else {  // header round the right and a large silencer
        tube(m, o + v3{0.15f, 1.85f, 2.65f}, o + v3{0.3f, 1.9f, 2.35f}, 0.07f, seg, ex);
        tube(m, o + v3{0.3f, 1.9f, 2.35f}, o + v3{0.42f, 2.3f, 4.3f}, 0.07f, seg, ex);
        tube(m, o + v3{0.42f, 2.3f, 4.3f}, o + v3{0.46f, 2.9f, 5.8f}, 0.17f, seg, ex);
      }
      break;
    }
    case FORK_UPPER: {
      v3 o = U * -1;
      float hx = s->fork_tube_spacing / 2;
      v3 g = {s->grip_points[1][0], s->grip_points[1][1], s->grip_points[1][2]};  // relative to the fork's origin
      v3 gl = {-g.x, g.y, g.z};
      if (far) {  // tubes and bars as square beams, the clamp hidden behind the plate
        for (float x : {-hx, hx}) beam(m, o + U + v3{x, 0, 0} - steer * 1.25f, o + U + v3{x, 0.1f, 0}, 0.2f, 0.2f, region("fork"));
        beam(m, gl, g, 0.1f, 0.1f, region("controls"));
      } else {
        box(m, o + U + v3{-hx - 0.12f, -0.08f, -0.12f}, o + U + v3{hx + 0.12f, 0.08f, 0.12f}, region("frame"));  // top clamp
        for (float x : {-hx, hx}) tube(m, o + U + v3{x, 0, 0} - steer * 1.25f, o + U + v3{x, 0.1f, 0}, 0.1f, seg, region("fork"));
        tube(m, gl, g, 0.05f, seg, region("controls"));  // bars from grip to grip
      }
      beam(m, FRONT_PLATE_LOW, FRONT_PLATE_HIGH, FRONT_PLATE_WIDTH, FRONT_PLATE_THICKNESS, region("front_plate"));
      if (lod < 2) {
        for (float x : {-0.25f, 0.25f}) tube(m, v3{x, 0.08f, 0}, v3{x, g.y, g.z}, 0.05f, seg, region("controls"));
        for (float x : {-1.0f, 1.0f}) tube(m, v3{x * (g.x - 0.35f), g.y, g.z}, v3{x * (g.x + 0.02f), g.y, g.z}, 0.075f, seg,
                                         region("seat"));  // grips
      }
      break;
    }
    case FORK_LOWER: {
      v3 o = L * -1;
      float hx = s->fork_tube_spacing / 2;
      for (float x : {-hx, hx})
        if (far)
          beam(m, o + fa + v3{x, 0, 0}, o + fa + v3{x, 0, 0} + steer * 1.9f, 0.24f, 0.24f, region("fork"));
        else
          tube(m, o + fa + v3{x, 0, 0}, o + fa + v3{x, 0, 0} + steer * 1.9f, 0.12f, seg, region("fork"));
      if (!far) box(m, o + fa + v3{-0.1f, -0.1f, -0.1f} - v3{hx, 0, 0}, o + fa + v3{hx + 0.1f, 0.1f, 0.1f}, region("fork"));  // axle
      // High front fender, clear of the tyre.
      float top = fa.y + s->front_major_radius + s->front_minor_radius + 0.12f;
      beam(m, o + v3{0, top - 0.15f, fa.z - 1.0f}, o + v3{0, top, fa.z + 0.2f}, 0.55f, 0.06f, region("front_fender"));
      if (lod < 2) beam(m, o + v3{0, top, fa.z + 0.2f}, o + v3{0, top - 0.1f, fa.z + 0.8f}, 0.5f, 0.06f, region("front_fender"));
      break;
    }
    case SWINGARM: {
      v3 o = S * -1;
      for (float x : {-0.4f, 0.4f}) beam(m, o + pivot + v3{x, 0, 0}, o + ra + v3{x, 0, 0.25f}, 0.1f, 0.22f, region("swingarm"));
      if (!far) box(m, o + pivot + v3{-0.45f, -0.1f, -0.1f}, o + pivot + v3{0.45f, 0.1f, 0.1f}, region("swingarm"));  // pivot
      if (lod < 2) box(m, o + pivot + v3{-0.4f, -0.12f, 0.35f}, o + pivot + v3{0.4f, 0.05f, 0.6f}, region("swingarm"));
      break;
    }
    case SIDE_PLATES: {  // the numbers on the side plates (chassis frame), seen from either side
      v3 o = C * -1;
      float half = (SIDE_PLATE_Y1 - SIDE_PLATE_Y0) / 2 * 0.95f;
      v3 mid = o + v3{0, (SIDE_PLATE_Y0 + SIDE_PLATE_Y1) / 2, (SIDE_PLATE_Z0 + SIDE_PLATE_Z1) / 2};
      for (float x : {-1.0f, 1.0f})
        number_square(m, mid + v3{x * (SIDE_PLATE_X1 + 0.01f), 0, 0}, v3{0, 0, x < 0 ? half : -half}, v3{0, half, 0},
                      v3{x, 0, 0});
      m->shininess = 20;
      break;
    }
    case FRONT_PLATE: {  // the number on the front plate (fork-upper frame), facing forward
      v3 up = unit(FRONT_PLATE_HIGH - FRONT_PLATE_LOW), right = {-1, 0, 0}, normal = cross(right, up);
      float half = 0.36f;
      v3 mid = (FRONT_PLATE_LOW + FRONT_PLATE_HIGH) * 0.5f + normal * (FRONT_PLATE_THICKNESS / 2 + 0.01f);
      number_square(m, mid, right * half, up * half, normal);
      m->shininess = 20;
      break;
    }
  }
}

const char *const PREFIXES[] = {"crf250", "kx250f", "rmz250", "yz250f", "cr125", "kx125", "rm125", "yz125", "125sx",
                                "yz250f_se"};

}  // namespace

int bike_model_prefix_count() { return (int)(sizeof PREFIXES / sizeof PREFIXES[0]); }

// Every part name of prefix i at a level of detail (0, 5, 7 or 9 in the name).
void bike_models(int prefix, int part, int lod, std::string *name, std::vector<jm_mesh> *out) {
  const char *pre = PREFIXES[prefix];
  bool two_stroke = strstr(pre, "125") != nullptr;
  out->assign(1, jm_mesh{});
  build_part(bike_spec_at(0), two_stroke, part, lod, &(*out)[0]);
  char buf[96];
  snprintf(buf, sizeof buf, "@%s%s%s.jm", pre, PART_SUFFIX[part], kit_lod_suffix(lod));
  *name = buf;
}

bool bike_models_write(const std::string &root) {
  for (int i = 0; i < bike_model_prefix_count(); i++)
    for (int p = 0; p < PART_COUNT; p++)
      for (int lod = 0; lod < MODEL_LODS; lod++) {
        std::string name;
        std::vector<jm_mesh> meshes;
        bike_models(i, p, lod, &name, &meshes);
        std::string path = kit_file(root, name.c_str());
        if (!jm_write(path, meshes, 0, nullptr)) {
          fprintf(stderr, "kv_datakit: can't write %s\n", path.c_str());
          return false;
        }
      }
  return true;
}
