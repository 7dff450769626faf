// Wheel models: a knobby tyre (a torus of the bikes' major and minor tyre radius,
// so its outer radius is their sum), the rim, spokes as a two-sided alpha
// cut-out disc, the hub and, on the front wheel, the brake disc. The axle
// runs along x through the origin; texture regions from bike_atlas.h. Each
// wheel comes with "_lod5" and "_lod7" variants of fewer segments: a wheel is
// two fifths of a bike's triangles, and from 32 feet on its roundness shows
// in a handful of pixels. The far "_lod9" keeps only the tyre and one spoked
// disc out to the rim (the spokes picture carries the rim's ring and the hub).
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "bike_atlas.h"
#include "jm_write.h"
#include "kit_pictures.h"
#include "sim/bike_spec.h"

namespace {

constexpr float TWO_PI = 6.28318530718f;

jm_uv region(const char *part) {
  for (const atlas_region &r : WHEEL_ATLAS)
    if (std::string(r.part) == part) return {r.x0 / 512.0f, r.y0 / 512.0f, r.x1 / 512.0f, r.y1 / 512.0f};
  return {0, 0, 1, 1};
}

// A torus about the x axis: `around` segments round the wheel, `across` round the tube.
void tyre(jm_mesh *m, float major, float minor, int around, int across) {
  jm_uv tread = region("tread");
  int base = (int)m->vertices.size();
  for (int i = 0; i <= around; i++)
    for (int j = 0; j <= across; j++) {
      float a = TWO_PI * i / around, b = TWO_PI * j / across;
      float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
      jm_vertex v;
      float rr = major + minor * cb;
      v.p[0] = minor * sb, v.p[1] = rr * sa, v.p[2] = rr * ca;
      v.n[0] = sb, v.n[1] = cb * sa, v.n[2] = cb * ca;
      v.uv[0] = tread.s0 + (tread.s1 - tread.s0) * i / around;
      v.uv[1] = tread.t0 + (tread.t1 - tread.t0) * j / across;
      m->vertices.push_back(v);
    }
  for (int i = 0; i < around; i++)
    for (int j = 0; j < across; j++) {
      int a = base + i * (across + 1) + j, b = a + across + 1;
      // Counter-clockwise seen from outside the tube.
      for (int k : {a, a + 1, b, b, a + 1, b + 1}) m->triangles.push_back(k);
    }
}

// A flat disc (or annulus) in the plane x = x0 facing +x or -x, mapped
// radially onto a square texture region.
void disc(jm_mesh *m, float x0, float r0, float r1, int segments, bool facing_plus, jm_uv uv) {
  float cs = (uv.s0 + uv.s1) / 2, ct = (uv.t0 + uv.t1) / 2, hs = (uv.s1 - uv.s0) / 2, ht = (uv.t1 - uv.t0) / 2;
  int base = (int)m->vertices.size();
  for (int i = 0; i <= segments; i++)
    for (float r : {r0, r1}) {
      float a = TWO_PI * i / segments;
      jm_vertex v;
      v.p[0] = x0, v.p[1] = r * std::sin(a), v.p[2] = r * std::cos(a);
      v.n[0] = facing_plus ? 1.0f : -1.0f, v.n[1] = 0, v.n[2] = 0;
      v.uv[0] = cs + hs * (r / r1) * std::cos(a), v.uv[1] = ct + ht * (r / r1) * std::sin(a);
      m->vertices.push_back(v);
    }
  for (int i = 0; i < segments; i++) {
    int a = base + 2 * i, b = a + 2;  // a inner, a+1 outer
    if (facing_plus)
      for (int k : {a, b, a + 1, a + 1, b, b + 1}) m->triangles.push_back(k);
    else
      for (int k : {a, a + 1, b, b, a + 1, b + 1}) m->triangles.push_back(k);
  }
}

// A whole disc in the plane x = x0 as a fan from its centre, facing +x or
// -x, mapped radially onto a square texture region.
void fan(jm_mesh *m, float x0, float r, int segments, bool facing_plus, jm_uv uv) {
  float cs = (uv.s0 + uv.s1) / 2, ct = (uv.t0 + uv.t1) / 2, hs = (uv.s1 - uv.s0) / 2, ht = (uv.t1 - uv.t0) / 2;
  int centre = (int)m->vertices.size();
  const float n[3] = {facing_plus ? 1.0f : -1.0f, 0, 0};
  m->vertices.push_back({{x0, 0, 0}, {n[0], n[1], n[2]}, {cs, ct}});
  for (int i = 0; i <= segments; i++) {
    float a = TWO_PI * i / segments;
    m->vertices.push_back(
        {{x0, r * std::sin(a), r * std::cos(a)}, {n[0], n[1], n[2]}, {cs + hs * std::cos(a), ct + ht * std::sin(a)}});
  }
  for (int i = 0; i < segments; i++) {
    int a = centre + 1 + i, b = a + 1;
    if (facing_plus)
      for (int k : {centre, b, a}) m->triangles.push_back(k);
    else
      for (int k : {centre, a, b}) m->triangles.push_back(k);
  }
}

// Appends a ring built about the y axis, turned to lie along x.
void ring_along_x(jm_mesh *m, float y0, float y1, float r0, float r1, int segments, jm_uv uv) {
  jm_mesh ring;
  jm_ring(&ring, 0, 0, y0, y1, r0, r1, segments, uv);
  int base = (int)m->vertices.size();
  for (jm_vertex v : ring.vertices) {
    std::swap(v.p[0], v.p[1]);
    std::swap(v.n[0], v.n[1]);
    m->vertices.push_back(v);
  }
  // Swapping two axes mirrors the mesh: turn its faces back.
  for (size_t t = 0; t < ring.triangles.size(); t += 3)
    for (int k : {0, 2, 1}) m->triangles.push_back(base + ring.triangles[t + k]);
}

// Segments per level of detail: tyre around and across, rim and spokes, brake
// disc, hub.
struct wheel_detail {
  int around, across, rim, disc, hub;
};
constexpr wheel_detail WHEEL_DETAIL[WHEEL_LODS] = {
    {32, 8, 24, 16, 12}, {16, 6, 16, 12, 8}, {12, 4, 12, 8, 6}, {12, 4, 8, 6, 0}};

void wheel(float major, float minor, bool brake_disc, int lod, std::vector<jm_mesh> *out) {
  out->clear();
  const wheel_detail &d = WHEEL_DETAIL[lod];
  jm_mesh rubber, metal;
  rubber.shininess = 6, rubber.specular[0] = rubber.specular[1] = rubber.specular[2] = 0.08f;
  metal.shininess = 48, metal.specular[0] = metal.specular[1] = metal.specular[2] = 0.7f;
  const bool far = lod == WHEEL_LODS - 1;
  tyre(&rubber, major, minor, d.around, d.across);
  float rim = major - minor * 0.85f;
  if (far) {
    for (bool plus : {true, false}) fan(&metal, 0, rim, d.rim, plus, region("spokes"));
    if (brake_disc)
      for (bool plus : {true, false}) fan(&metal, -0.2f, 0.42f, d.disc, plus, region("disc"));
    out->push_back(rubber);
    out->push_back(metal);
    return;
  }
  ring_along_x(&metal, -0.12f, 0.12f, rim - 0.06f, rim, d.rim, region("rim"));
  for (float x : {0.0f}) {
    disc(&metal, x, 0.12f, rim - 0.04f, d.rim, true, region("spokes"));  // two-sided cut-out
    disc(&metal, x, 0.12f, rim - 0.04f, d.rim, false, region("spokes"));
  }
  if (brake_disc) {
    disc(&metal, -0.2f, 0.12f, 0.42f, d.disc, true, region("disc"));
    disc(&metal, -0.2f, 0.12f, 0.42f, d.disc, false, region("disc"));
  }
  ring_along_x(&metal, -0.3f, 0.3f, 0.05f, 0.14f, d.hub, region("hub"));
  out->push_back(rubber);
  out->push_back(metal);
}

}  // namespace

void wheel_models(bool front, int lod, std::vector<jm_mesh> *out) {
  const bike_spec *s = bike_spec_at(0);  // every bike shares the wheels
  if (lod < 0 || lod >= WHEEL_LODS) lod = 0;
  if (front)
    wheel(s->front_major_radius, s->front_minor_radius, true, lod, out);
  else
    wheel(s->rear_major_radius, s->rear_minor_radius, false, lod, out);
}

const char *wheel_model_name(bool front, int lod) {
  static const char *const NAMES[2][WHEEL_LODS] = {
      {"@rear_wheel.jm", "@rear_wheel_lod5.jm", "@rear_wheel_lod7.jm", "@rear_wheel_lod9.jm"},
      {"@front_wheel.jm", "@front_wheel_lod5.jm", "@front_wheel_lod7.jm", "@front_wheel_lod9.jm"}};
  return NAMES[front ? 1 : 0][lod < 0 || lod >= WHEEL_LODS ? 0 : lod];
}

bool wheels_models_write(const std::string &root) {
  for (bool front : {true, false})
    for (int lod = 0; lod < WHEEL_LODS; lod++) {
      std::vector<jm_mesh> meshes;
      wheel_models(front, lod, &meshes);
      std::string path = kit_file(root, wheel_model_name(front, lod));
      if (!jm_write(path, meshes, 0, nullptr)) {
        fprintf(stderr, "kv_datakit: can't write %s\n", path.c_str());
        return false;
      }
    }
  return true;
}
