// The ".jm" writer and mesh builders. See jm_write.h.
#include "jm_write.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/data.h"

namespace {

// Appends four fresh vertices that share normal n, so quads never share vertices and each face
// keeps its own normal. Corners a, b, c, d get (s0,t1), (s1,t1), (s1,t0), (s0,t0). Indices are
// offset by the vertex count before the call, so quads can be appended to a mesh that already
// holds geometry.
void quad(jm_mesh *m, const float a[3], const float b[3], const float c[3], const float d[3], const float n[3], jm_uv uv) {
  int base = (int)m->vertices.size();
  const float *corners[4] = {a, b, c, d};
  const float st[4][2] = {{uv.s0, uv.t1}, {uv.s1, uv.t1}, {uv.s1, uv.t0}, {uv.s0, uv.t0}};
  for (int k = 0; k < 4; k++) {
    jm_vertex v = {{corners[k][0], corners[k][1], corners[k][2]}, {n[0], n[1], n[2]}, {st[k][0], st[k][1]}};
    m->vertices.push_back(v);
  }
  for (int i : {0, 1, 2, 0, 2, 3}) m->triangles.push_back(base + i);
}

}  // namespace

// Six quads make 24 vertices and 12 triangles, and every face maps the whole uv rectangle.
void jm_box(jm_mesh *m, float x0, float y0, float z0, float x1, float y1, float z1, jm_uv uv) {
  // Corners counter-clockwise seen from outside: bottom-left, bottom-right, top-right, top-left.
  float p[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                   {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
  const float nz[3] = {0, 0, -1}, pz[3] = {0, 0, 1}, nx[3] = {-1, 0, 0}, px[3] = {1, 0, 0}, ny[3] = {0, -1, 0},
              py[3] = {0, 1, 0};
  // Each face lists its corners counter-clockwise as seen from outside, and the triangles keep
  // that winding, so swapping two corners turns a face inwards.
  quad(m, p[1], p[0], p[3], p[2], nz, uv);  // -z face
  quad(m, p[4], p[5], p[6], p[7], pz, uv);  // +z
  quad(m, p[0], p[4], p[7], p[3], nx, uv);  // -x
  quad(m, p[5], p[1], p[2], p[6], px, uv);  // +x
  quad(m, p[3], p[7], p[6], p[2], py, uv);  // top
  quad(m, p[0], p[1], p[5], p[4], ny, uv);  // bottom
}

// Each segment gets its own slice of s. For example, with 4 segments and s 0..1, segment 1 spans s
// 0.25..0.5.
void jm_ring(jm_mesh *m, float cx, float cz, float y0, float y1, float r0, float r1, int segments, jm_uv uv) {
  const float two_pi = 6.28318530718f;
  for (int k = 0; k < segments; k++) {
    float a0 = two_pi * k / segments, a1 = two_pi * (k + 1) / segments, am = (a0 + a1) / 2;
    float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    float su0 = uv.s0 + (uv.s1 - uv.s0) * k / segments, su1 = uv.s0 + (uv.s1 - uv.s0) * (k + 1) / segments;
    jm_uv strip = {su0, uv.t0, su1, uv.t1};
    // Outer wall, its corners ordered to face outwards.
    float o00[3] = {cx + r1 * c1, y0, cz + r1 * s1}, o10[3] = {cx + r1 * c0, y0, cz + r1 * s0};
    float o11[3] = {cx + r1 * c0, y1, cz + r1 * s0}, o01[3] = {cx + r1 * c1, y1, cz + r1 * s1};
    // The normal uses the segment's middle angle, so each wall quad is shaded flat.
    float on[3] = {std::cos(am), 0, std::sin(am)};
    quad(m, o00, o10, o11, o01, on, strip);
    float ty[3] = {0, 1, 0}, by[3] = {0, -1, 0};
    float mid = (uv.t0 + uv.t1) / 2;
    // The caps collapse t to the middle row of the strip.
    jm_uv cap = {su0, mid, su1, mid};
    // A positive r0 gives a tube with an inner wall and annular caps. Otherwise each segment is
    // closed by one triangle on top and one below, meeting at the axis.
    if (r0 > 0) {
      float i00[3] = {cx + r0 * c0, y0, cz + r0 * s0}, i10[3] = {cx + r0 * c1, y0, cz + r0 * s1};
      float i11[3] = {cx + r0 * c1, y1, cz + r0 * s1}, i01[3] = {cx + r0 * c0, y1, cz + r0 * s0};
      float in[3] = {-std::cos(am), 0, -std::sin(am)};
      quad(m, i00, i10, i11, i01, in, strip);
      quad(m, o01, o11, i01, i11, ty, cap);  // top annulus
      quad(m, o10, o00, i10, i00, by, cap);  // bottom annulus
    } else {
      float t_c[3] = {cx, y1, cz}, b_c[3] = {cx, y0, cz};
      const float *fan[2][3] = {{o01, o11, t_c}, {o10, o00, b_c}};
      for (int f = 0; f < 2; f++) {
        int base = (int)m->vertices.size();
        for (int k = 0; k < 3; k++) {
          const float *n = f ? by : ty;
          // Every fan vertex takes the same uv, (su0, mid).
          m->vertices.push_back({{fan[f][k][0], fan[f][k][1], fan[f][k][2]}, {n[0], n[1], n[2]}, {cap.s0, cap.t0}});
          m->triangles.push_back(base + k);
        }
      }
    }
  }
}

int jm_triangle_count(const std::vector<jm_mesh> &meshes) {
  int n = 0;
  // Counts three indices per triangle.
  for (const jm_mesh &m : meshes) n += (int)m.triangles.size() / 3;
  return n;
}

bool jm_write(const std::string &path, const std::vector<jm_mesh> &meshes, int bone_count, const char *skeleton) {
  data_stream *s = data_open(path.c_str(), "wb");
  if (!s) return false;
  // JM2 adds the bone count and skeleton text to the header, and JM1 has neither. ok stays true
  // only while every print reports a positive count.
  bool ok = bone_count ? data_printf(s, "JM2\n%d %s\n", bone_count, skeleton) > 0 : data_printf(s, "JM1\n") > 0;
  // Lit meshes first, environment meshes (shininess -1) last.
  for (int pass = 0; pass < 2 && ok; pass++)
    for (const jm_mesh &m : meshes) {
      // Exact comparison with -1. Meshes with shininess 32, -1 and 8 are written as 32, 8, then
      // -1.
      if ((m.shininess == -1) != (pass == 1)) continue;
      ok = ok && data_printf(s, "%g %g %g %g %g %d %d\n", m.shininess, m.intensity, m.specular[0], m.specular[1],
                             m.specular[2], (int)m.vertices.size(), (int)m.triangles.size() / 3) > 0;
      for (size_t i = 0; ok && i < m.vertices.size(); i++) {
        const jm_vertex &v = m.vertices[i];
        // The file stores t flipped, so a stored t of 0.25 is written as 0.75.
        ok = data_printf(s, "%.4f %.4f %.4f %.4f %.4f %.4f %.5f %.5f", v.p[0], v.p[1], v.p[2], v.n[0], v.n[1], v.n[2],
                         v.uv[0], 1 - v.uv[1]) > 0;
        // Weights are read at i * bone_count + b, so a skinned mesh needs vertices × bone_count of
        // them.
        for (int b = 0; ok && b < bone_count; b++) ok = data_printf(s, " %.4f", m.weights[i * bone_count + b]) > 0;
        ok = ok && data_printf(s, "\n") > 0;
      }
      for (size_t i = 0; ok && i < m.triangles.size(); i += 3)
        ok = data_printf(s, "%d %d %d\n", m.triangles[i], m.triangles[i + 1], m.triangles[i + 2]) > 0;
    }
  // A failed flush also fails the write, and the stream is closed either way.
  ok = data_flush(s) == 0 && ok;
  data_close(s);
  return ok;
}
