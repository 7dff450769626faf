// Reading ".jm" files and the geometry that needs no GL: tangents, skinning,
// processor environment coordinates and the POV-Ray export.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/data.h"
#include "render/model.h"

// Smallest UV determinant treated as usable, and the length of the fallback tangent given to
// degenerate triangles.
static const float TINY = 1.0f / 1048576.0f;  // 2^-20

// Every pointer is either allocated or still zero from calloc, so this also serves a half-read
// mesh; the name is freed here too.
static void mesh_free_arrays(model_mesh *m) {
  free(m->positions);
  free(m->normals);
  free(m->tangents);
  free(m->rest_positions);
  free(m->rest_normals);
  free(m->rest_tangents);
  free(m->texcoords);
  free(m->weights);
  free(m->triangles);
  free(m->name);
}

// Rejects infinities and NaN as well as text that is not a number.
static bool scan_float(data_stream *s, float *out) {
  return data_scanf(s, "%f", out) == 1 && std::isfinite(*out);
}

// Asks for at least one float, so an empty mesh still gets a non-null block and is not mistaken
// for a failed allocation.
static float *alloc_floats(int64_t n) { return (float *)calloc((size_t)(n > 0 ? n : 1), sizeof(float)); }

// Vertices, triangles and tangents of a mesh whose header is read; false on
// any bad number, index or count (the caller frees the mesh). The numbers are
// gathered in growing tables first and the mesh's arrays made only once they
// are all read: the counts in the header reserve nothing, so a few bytes can't
// ask for the largest mesh.
static bool read_mesh_body(data_stream *s, model_mesh *m) {
  // 64-bit copies of the counts, so products such as v * 3 or v * bone_count cannot overflow.
  const int64_t v = m->vertex_count, t = m->triangle_count;
  if (v < 0 || v > MODEL_COUNT_MAX || t < 0 || t > MODEL_COUNT_MAX) return false;
  std::vector<float> positions, normals, texcoords, weights;
  std::vector<int32_t> triangles;
  for (int64_t i = 0; i < v; i++) {
    float f[8];
    for (float &x : f)
      if (!scan_float(s, &x)) return false;
    positions.insert(positions.end(), f, f + 3);
    normals.insert(normals.end(), f + 3, f + 6);
    texcoords.push_back(f[6]);
    // Texture t is stored flipped: a file value of 0.2 becomes 0.8.
    texcoords.push_back(1.0f - f[7]);
    if (m->bone_count > 0) {
      size_t first = weights.size();
      double sum = 0;
      for (int b = 0; b < m->bone_count; b++) {
        float w;
        if (!scan_float(s, &w)) return false;
        weights.push_back(w);
        sum += w;
      }
      // Rescales the weights to sum to 1. For example, 3 and 1 become 0.75 and 0.25; when they sum
      // to 0, each bone gets 1 / bone_count.
      for (int b = 0; b < m->bone_count; b++) {
        float &w = weights[first + b];
        w = sum != 0 ? (float)(w / sum) : 1.0f / (float)m->bone_count;
      }
    }
  }
  for (int64_t i = 0; i < t * 3; i++) {
    int32_t index;
    if (data_scanf(s, "%d", &index) != 1) return false;
    // An index outside the vertices would write past the tangent sums.
    if (index < 0 || index >= v) return false;
    triangles.push_back(index);
  }
  m->positions = alloc_floats(v * 3);
  m->normals = alloc_floats(v * 3);
  m->tangents = alloc_floats(v * 3);
  m->texcoords = alloc_floats(v * 2);
  m->triangles = (int32_t *)calloc((size_t)(t > 0 ? t * 3 : 1), sizeof(int32_t));
  if (m->bone_count > 0) m->weights = alloc_floats(v * m->bone_count);
  // Returns false with some arrays possibly set; the caller's mesh_free_arrays releases them.
  if (!m->positions || !m->normals || !m->tangents || !m->texcoords || !m->triangles ||
      (m->bone_count > 0 && !m->weights))
    return false;
  if (v > 0) {
    memcpy(m->positions, positions.data(), sizeof(float) * positions.size());
    memcpy(m->normals, normals.data(), sizeof(float) * normals.size());
    memcpy(m->texcoords, texcoords.data(), sizeof(float) * texcoords.size());
    if (m->bone_count > 0) memcpy(m->weights, weights.data(), sizeof(float) * weights.size());
  }
  if (t > 0) memcpy(m->triangles, triangles.data(), sizeof(int32_t) * triangles.size());
  // Tangents come from the file pose, and only then are the rest copies made, so skinning starts
  // from complete positions, normals and tangents.
  model_compute_tangents(m);
  if (m->bone_count > 0) {
    m->rest_positions = alloc_floats(v * 3);
    m->rest_normals = alloc_floats(v * 3);
    m->rest_tangents = alloc_floats(v * 3);
    if (!m->rest_positions || !m->rest_normals || !m->rest_tangents) return false;
    memcpy(m->rest_positions, m->positions, sizeof(float) * (size_t)(v * 3));
    memcpy(m->rest_normals, m->normals, sizeof(float) * (size_t)(v * 3));
    memcpy(m->rest_tangents, m->tangents, sizeof(float) * (size_t)(v * 3));
  }
  return true;
}

// Header: shininess, environment intensity, specular rgb, vertex and triangle counts. Any
// non-finite float rejects the mesh.
static model_mesh *read_versioned_mesh(data_stream *s, int bones) {
  float shininess, intensity, r, g, b;
  int32_t vertices, triangles;
  if (data_scanf(s, "%f %f %f %f %f %d %d", &shininess, &intensity, &r, &g, &b, &vertices, &triangles) != 7)
    return nullptr;
  if (!std::isfinite(shininess) || !std::isfinite(intensity) || !std::isfinite(r) || !std::isfinite(g) ||
      !std::isfinite(b))
    return nullptr;
  model_mesh *m = (model_mesh *)calloc(1, sizeof(model_mesh));
  if (!m) return nullptr;
  m->shininess = shininess;
  m->specular[0] = r;
  m->specular[1] = g;
  m->specular[2] = b;
  // The file's intensity is kept only for an environment-mapped mesh (shininess exactly -1); a lit
  // mesh gets 1.
  m->specular[3] = mesh_is_env(m) ? intensity : 1.0f;
  m->vertex_count = vertices;
  m->triangle_count = triangles;
  // JM1 passes 0 here, so its meshes are rigid.
  m->bone_count = bones;
  if (!read_mesh_body(s, m)) {
    mesh_free_arrays(m);
    free(m);
    return nullptr;
  }
  return m;
}

// The legacy form has no material: the mesh gets shininess 32 and an all-ones specular.
static model_mesh *read_legacy(data_stream *s) {
  int32_t vertices, triangles;
  if (data_scanf(s, "%d %d", &vertices, &triangles) != 2) return nullptr;
  model_mesh *m = (model_mesh *)calloc(1, sizeof(model_mesh));
  if (!m) return nullptr;
  m->shininess = 32;
  for (float &c : m->specular) c = 1;
  m->vertex_count = vertices;
  m->triangle_count = triangles;
  if (!read_mesh_body(s, m)) {
    mesh_free_arrays(m);
    free(m);
    return nullptr;
  }
  return m;
}

model *model_read(const char *name) {
  data_stream *s = data_open(name, "rb");
  if (!s) return nullptr;
  int32_t version = 0;
  model_mesh *head = nullptr;
  // On a "JM" header only versions 1 and 2 read any mesh. Any other version leaves `head` null and
  // returns nullptr.
  if (data_scanf(s, "JM%d", &version) == 1) {
    int32_t bones = 0;
    bool ok = version == 1;
    if (version == 2) {
      char skeleton[1024];
      // Version 2 needs a bone count in 1..MODEL_BONES_MAX and a skeleton token of up to 1023
      // characters.
      ok = data_scanf(s, "%d %1023s", &bones, skeleton) == 2 && bones >= 1 && bones <= MODEL_BONES_MAX;
    }
    model_mesh **tail = &head;
    // Meshes are appended until one fails to read, end of file included. The meshes read before a
    // failure are kept.
    while (ok) {
      model_mesh *m = read_versioned_mesh(s, bones);
      if (!m) break;
      *tail = m;
      tail = &m->next;
    }
  } else {
    // The failed "JM" may have taken characters: the legacy form starts over.
    data_close(s);
    s = data_open(name, "rb");
    if (!s) return nullptr;
    head = read_legacy(s);
  }
  data_close(s);
  if (!head) return nullptr;
  // Name and has_env live on the first mesh only.
  head->name = strdup(name);
  for (model_mesh *m = head; m; m = m->next)
    if (mesh_is_env(m)) head->has_env = true;
  return head;
}

// The outer loop walks the LOD variants and the inner loop frees each variant's mesh list;
// `lod_next` is read before the base mesh is freed.
void model_free(model *m) {
  while (m) {
    model *variant = m->lod_next;
    while (m) {
      model_mesh *next = m->next;
      mesh_free_arrays(m);
      free(m);
      m = next;
    }
    m = variant;
  }
}

// --- geometry -----------------------------------------------------------------

static void sub3(const float *a, const float *b, float *out) {
  for (int k = 0; k < 3; k++) out[k] = a[k] - b[k];
}
static void cross3(const float *a, const float *b, float *out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
static float dot3(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Per triangle, solves for the direction of increasing texture s from the edges and UV
// differences, adds it to all three corners, and then normalises each vertex's sum.
void model_compute_tangents(model_mesh *m) {
  memset(m->tangents, 0, sizeof(float) * 3 * (size_t)m->vertex_count);
  for (int i = 0; i < m->triangle_count; i++) {
    const int32_t *tri = m->triangles + i * 3;
    const float *pa = m->positions + tri[0] * 3, *pb = m->positions + tri[1] * 3, *pc = m->positions + tri[2] * 3;
    const float *ta = m->texcoords + tri[0] * 2, *tb = m->texcoords + tri[1] * 2, *tc = m->texcoords + tri[2] * 2;
    float e1[3], e2[3], t[3];
    sub3(pb, pa, e1);
    sub3(pc, pa, e2);
    float s1 = tb[0] - ta[0], t1 = tb[1] - ta[1], s2 = tc[0] - ta[0], t2 = tc[1] - ta[1];
    float det = s1 * t2 - s2 * t1;
    // When the UV triangle is degenerate, the tangent follows the longer edge but is only TINY
    // long, so it barely moves the sum of neighbouring proper triangles. A zero-area triangle gets
    // (TINY, 0, 0).
    if (std::fabs(det) >= TINY) {
      float b[3], tb_cross[3], normal[3];
      for (int k = 0; k < 3; k++) {
        t[k] = (e1[k] * t2 - e2[k] * t1) / det;
        b[k] = (e2[k] * s1 - e1[k] * s2) / det;
      }
      cross3(t, b, tb_cross);
      cross3(e1, e2, normal);
      // Mirrored texture mappings get flipped tangents.
      if (!(dot3(tb_cross, normal) > 0))
        for (float &c : t) c = -c;
    } else {
      float l1 = std::sqrt(dot3(e1, e1)), l2 = std::sqrt(dot3(e2, e2));
      const float *e = l1 >= l2 ? e1 : e2;
      float l = l1 >= l2 ? l1 : l2;
      if (l > 0)
        for (int k = 0; k < 3; k++) t[k] = TINY * e[k] / l;
      else
        t[0] = TINY, t[1] = 0, t[2] = 0;
    }
    for (int c = 0; c < 3; c++)
      for (int k = 0; k < 3; k++) m->tangents[tri[c] * 3 + k] += t[k];
  }
  // A vertex no triangle uses keeps a zero tangent.
  for (int i = 0; i < m->vertex_count; i++) {
    float *t = m->tangents + i * 3;
    float l = std::sqrt(dot3(t, t));
    if (l > 0)
      for (int k = 0; k < 3; k++) t[k] /= l;
  }
}

// `m` is a column-major 3x3: m[0..2] is its first column.
static void rotate(const float *m, const float *v, float *out) {
  out[0] = m[0] * v[0] + m[3] * v[1] + m[6] * v[2];
  out[1] = m[1] * v[0] + m[4] * v[1] + m[7] * v[2];
  out[2] = m[2] * v[0] + m[5] * v[1] + m[8] * v[2];
}

void model_skin(model_mesh *mesh, const model_bones *bones) {
  // Does nothing without bone data or when the bone count differs from the mesh's; rigid meshes (0
  // bones) are left alone.
  if (!bones || !bones->data || bones->count != mesh->bone_count || mesh->bone_count <= 0) return;
  const int nb = mesh->bone_count;
  // Per bone once: M and the translation c - M o, so a vertex needs M p + t.
  float shift[MODEL_BONES_MAX][3];
  for (int b = 0; b < nb; b++) {
    const float *bone = bones->data + b * BONE_FLOATS;
    float r[3];
    // shift = c - M o. For example, with rest origin (1,0,0), identity rotation and current
    // position (1,2,0), shift is (0,2,0) and every vertex fully on that bone moves up 2.
    rotate(bone + 3, bone, r);
    for (int k = 0; k < 3; k++) shift[b][k] = bone[12 + k] - r[k];
  }
  for (int i = 0; i < mesh->vertex_count; i++) {
    const float *w = mesh->weights + i * nb;
    float p[3] = {0, 0, 0}, n[3] = {0, 0, 0}, t[3] = {0, 0, 0};
    const float *rp = mesh->rest_positions + i * 3, *rn = mesh->rest_normals + i * 3, *rt = mesh->rest_tangents + i * 3;
    for (int b = 0; b < nb; b++) {
      const float wb = w[b];
      // Zero, negative and NaN weights add nothing.
      if (!(wb > 0)) continue;
      const float *m = bones->data + b * BONE_FLOATS + 3;
      for (int k = 0; k < 3; k++) {
        p[k] += wb * (m[k] * rp[0] + m[3 + k] * rp[1] + m[6 + k] * rp[2] + shift[b][k]);
        n[k] += wb * (m[k] * rn[0] + m[3 + k] * rn[1] + m[6 + k] * rn[2]);
        t[k] += wb * (m[k] * rt[0] + m[3 + k] * rt[1] + m[6 + k] * rt[2]);
      }
    }
    // The blended normals and tangents are written without renormalising.
    memcpy(mesh->positions + i * 3, p, sizeof p);
    memcpy(mesh->normals + i * 3, n, sizeof n);
    memcpy(mesh->tangents + i * 3, t, sizeof t);
  }
}

void model_env_coords(model_mesh *mesh, const float mv[16], const float rows[9]) {
  const float TWO_PI = 6.283185307179586f;
  for (int i = 0; i < mesh->vertex_count; i++) {
    const float *p = mesh->positions + i * 3, *nn = mesh->normals + i * 3;
    float v[3], n[3];
    for (int k = 0; k < 3; k++) {
      // Eye-space position and normal from the column-major model-view; the normal ignores
      // translation.
      v[k] = mv[k] * p[0] + mv[4 + k] * p[1] + mv[8 + k] * p[2] + mv[12 + k];
      n[k] = mv[k] * nn[0] + mv[4 + k] * nn[1] + mv[8 + k] * nn[2];
    }
    float lv = std::sqrt(dot3(v, v)), ln = std::sqrt(dot3(n, n));
    if (lv > 0)
      for (float &c : v) c /= lv;
    if (ln > 0)
      for (float &c : n) c /= ln;
    float d = dot3(v, n), e[3], r[3];
    // Reflects the unit view direction about the unit normal: e = v - 2 (v·n) n.
    for (int k = 0; k < 3; k++) e[k] = v[k] - 2 * d * n[k];
    // Rotates by the camera's rows: component k is row k times e.
    for (int k = 0; k < 3; k++) r[k] = rows[k * 3] * e[0] + rows[k * 3 + 1] * e[1] + rows[k * 3 + 2] * e[2];
    float lr = std::sqrt(dot3(r, r));
    if (lr > 0)
      for (float &c : r) c /= lr;
    // A vertical reflection has no horizontal direction: take (1, 0).
    float h = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    float dx = h > 1e-6f ? r[0] / h : 1.0f, dz = h > 1e-6f ? r[2] / h : 0.0f;
    float y = r[1] < -1 ? -1 : (r[1] > 1 ? 1 : r[1]);
    // `a` is the angle from +y divided by 2π, between 0 and 0.5. For example, r = (1,0,0) gives a
    // = 0.25 and coordinates (0.75, 0.5); straight up maps to the centre (0.5, 0.5).
    float a = std::acos(y) / TWO_PI;
    mesh->texcoords[i * 2] = dx * a + 0.5f;
    mesh->texcoords[i * 2 + 1] = dz * a + 0.5f;
  }
}

// Writes the current pose's positions, normals and texture coordinates, with commas after every
// entry but the last. It stops writing at the first failed print and returns false.
bool model_write_pov(const model_mesh *m, data_stream *s) {
  if (!m || !s) return false;
  bool ok = data_printf(s, "mesh2 {\n") >= 0;
  const char *blocks[3] = {"\tvertex_vectors {\n", "\tnormal_vectors {\n", "\tuv_vectors {\n"};
  const float *arrays[3] = {m->positions, m->normals, m->texcoords};
  for (int b = 0; b < 3; b++) {
    ok = ok && data_printf(s, "%s\t\t%d\n", blocks[b], (int)m->vertex_count) >= 0;
    for (int i = 0; i < m->vertex_count && ok; i++) {
      const char *sep = i + 1 < m->vertex_count ? "," : "";
      if (b < 2) {
        const float *v = arrays[b] + i * 3;
        ok = data_printf(s, "\t\t<%f,%f,%f>%s\n", v[0], v[1], v[2], sep) >= 0;
      } else {
        const float *v = arrays[b] + i * 2;
        ok = data_printf(s, "\t\t<%f,%f>%s\n", v[0], v[1], sep) >= 0;
      }
    }
    ok = ok && data_printf(s, "\t}\n") >= 0;
  }
  ok = ok && data_printf(s, "\tface_indices {\n\t\t%d\n", (int)m->triangle_count) >= 0;
  for (int i = 0; i < m->triangle_count && ok; i++) {
    const int32_t *t = m->triangles + i * 3;
    ok = data_printf(s, "\t\t<%d,%d,%d>%s\n", (int)t[0], (int)t[1], (int)t[2], i + 1 < m->triangle_count ? "," : "") >= 0;
  }
  return ok && data_printf(s, "\t}\n}\n") >= 0;
}
