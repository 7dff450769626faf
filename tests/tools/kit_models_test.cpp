// The kit's statue models read back with a small ".jm" parser: a well-formed
// JM1 header, indices in range, finite values, unit normals, counter-clockwise
// faces; each covers its collision shape and stays within its triangle budget.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "datakit.h"
#include "jm_write.h"
#include "kit_names.h"
#include "kit_pictures.h"
#include "sim/bike_spec.h"
#include "support/test_env.h"

namespace {

struct parsed_mesh {
  float shininess;
  std::vector<float> v;  // 8 per vertex
  std::vector<int> tri;
};

// Parses version 1 as the model reader does: meshes until a header fails.
bool parse_jm1(const std::string &text, std::vector<parsed_mesh> *out) {
  std::istringstream in(text);
  std::string magic;
  if (!(in >> magic) || magic != "JM1") return false;
  for (;;) {
    parsed_mesh m;
    float intensity, r, g, b;
    int nv, nt;
    if (!(in >> m.shininess >> intensity >> r >> g >> b >> nv >> nt)) break;
    m.v.resize((size_t)nv * 8);
    for (float &f : m.v)
      if (!(in >> f)) return false;
    m.tri.resize((size_t)nt * 3);
    for (int &i : m.tri)
      if (!(in >> i)) return false;
    out->push_back(std::move(m));
  }
  return !out->empty();
}

// Every mesh: finite values, unit normals, indices in range, faces
// counter-clockwise (their normal agrees with the vertex normals); the
// environment meshes last. Returns the model's triangle count and bounds.
int check_meshes(const std::vector<parsed_mesh> &meshes, float lo[3], float hi[3]) {
  for (int c = 0; c < 3; c++) lo[c] = 1e9f, hi[c] = -1e9f;
  int triangles = 0;
  bool env_seen = false;
  for (const parsed_mesh &m : meshes) {
    if (m.shininess == -1) env_seen = true;
    EXPECT_FALSE(env_seen && m.shininess != -1) << "environment meshes come last";
    int nv = (int)m.v.size() / 8;
    for (int k = 0; k < nv; k++) {
      const float *v = &m.v[(size_t)k * 8];
      for (int c = 0; c < 8; c++) EXPECT_TRUE(std::isfinite(v[c]));
      EXPECT_NEAR(std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5]), 1.0f, 1e-3f);
      for (int c = 0; c < 3; c++) lo[c] = std::fmin(lo[c], v[c]), hi[c] = std::fmax(hi[c], v[c]);
    }
    for (size_t t = 0; t < m.tri.size(); t += 3) {
      bool in_range = true;
      for (int c = 0; c < 3; c++) in_range = in_range && m.tri[t + c] >= 0 && m.tri[t + c] < nv;
      EXPECT_TRUE(in_range) << "triangle " << t / 3;
      if (!in_range) continue;
      const float *a = &m.v[(size_t)m.tri[t] * 8], *b = &m.v[(size_t)m.tri[t + 1] * 8], *c = &m.v[(size_t)m.tri[t + 2] * 8];
      float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      float area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      EXPECT_GT(area, 1e-7f) << "degenerate triangle " << t / 3;
      float an[3] = {a[3] + b[3] + c[3], a[4] + b[4] + c[4], a[5] + b[5] + c[5]};
      EXPECT_GT(n[0] * an[0] + n[1] * an[1] + n[2] * an[2], 0) << "triangle " << t / 3;
    }
    triangles += (int)m.tri.size() / 3;
  }
  return triangles;
}

}  // namespace

// Wheels: the tyre's outer radius is the bike's major + minor tyre radius, the
// axle along x, centred on the origin, at every level of detail; each coarser
// level has fewer triangles.
TEST(KitModels, WheelsMatchTheirTyres) {
  temp_dir dir;
  scoped_env home("XDG_DATA_HOME", dir.path.c_str());
  ASSERT_TRUE(wheels_models_write(dir.path + "/"));
  const bike_spec *s = bike_spec_at(0);
  for (bool front : {true, false}) {
    int finer = 1 << 30;
    for (int lod = 0; lod < WHEEL_LODS; lod++) {
      SCOPED_TRACE(wheel_model_name(front, lod));
      std::vector<parsed_mesh> meshes;
      ASSERT_TRUE(parse_jm1(read_file(kit_file(dir.path + "/", wheel_model_name(front, lod))), &meshes));
      float lo[3], hi[3];
      int triangles = check_meshes(meshes, lo, hi);
      float outer = front ? s->front_major_radius + s->front_minor_radius : s->rear_major_radius + s->rear_minor_radius;
      EXPECT_NEAR(hi[1], outer, 0.02f);
      EXPECT_NEAR(-lo[2], outer, 0.02f);
      EXPECT_LT(hi[0], 0.5f);  // narrow along the axle
      EXPECT_LE(triangles, 1200);
      EXPECT_LT(triangles, finer);
      finer = triangles;
    }
  }
}

TEST(KitModels, StatuesAreWellFormedAndCoverTheirShapes) {
  temp_dir dir;
  scoped_env home("XDG_DATA_HOME", dir.path.c_str());
  ASSERT_TRUE(statues_models_write(dir.path + "/"));
  std::vector<shape_asset> shapes;
  shapes_generate(&shapes);
  struct pair {
    const char *model, *shape;
  } pairs[] = {{KIT_STARTGATE_MODEL, KIT_STARTGATE_SHAPE},
               {KIT_HAYBALE_MODEL, KIT_HAYBALE_SHAPE},
               {KIT_TYRESTACK_MODEL, KIT_TYRESTACK_SHAPE},
               {KIT_ARCH_MODEL, KIT_ARCH_SHAPE}};
  for (const pair &p : pairs) {
    SCOPED_TRACE(p.model);
    std::vector<parsed_mesh> meshes;
    ASSERT_TRUE(parse_jm1(read_file(kit_file(dir.path + "/", p.model)), &meshes));
    float lo[3], hi[3];
    int triangles = check_meshes(meshes, lo, hi);
    EXPECT_LE(triangles, 500);
    for (const shape_asset &s : shapes) {
      if (std::string(s.file) != p.shape) continue;
      for (const collision_sphere &c : s.spheres)
        for (int k = 0; k < 3; k++) {
          EXPECT_GE(c.centre[k], lo[k] - 1e-3f) << "sphere outside on axis " << k;
          EXPECT_LE(c.centre[k], hi[k] + 1e-3f) << "sphere outside on axis " << k;
        }
    }
  }
}

// Bike parts: well formed at every level of detail, within the triangle
// budget with both wheels, coarser levels cheaper; the bars reach the grips
// and the frame carries the pegs at their points.
TEST(KitModels, BikePartsAreWellFormedAndMeetAtTheirPoints) {
  temp_dir dir;
  scoped_env home("XDG_DATA_HOME", dir.path.c_str());
  ASSERT_TRUE(wheels_models_write(dir.path + "/"));
  ASSERT_TRUE(bike_models_write(dir.path + "/"));
  const bike_spec *s = bike_spec_at(0);
  auto load = [&](const std::string &name, float lo[3], float hi[3]) {
    std::vector<parsed_mesh> meshes;
    EXPECT_TRUE(parse_jm1(read_file(kit_file(dir.path + "/", name.c_str())), &meshes)) << name;
    return check_meshes(meshes, lo, hi);
  };
  float lo[3], hi[3];
  int wheels = load("@front_wheel.jm", lo, hi) + load("@rear_wheel.jm", lo, hi);
  const char *suffixes[] = {"_frame", "_fork_upper", "_fork_lower", "_swingarm", "_side_plates", "_front_plate"};
  for (const char *prefix : {"crf250", "kx125", "125sx", "yz250f_se"}) {
    SCOPED_TRACE(prefix);
    int total[MODEL_LODS] = {};
    for (int lod = 0; lod < MODEL_LODS; lod++)
      for (const char *part : suffixes) {
        std::string name = std::string("@") + prefix + part + kit_lod_suffix(lod) + ".jm";
        SCOPED_TRACE(name);
        total[lod] += load(name, lo, hi);
        if (lod == 0 && std::string(part) == "_fork_upper") {
          // The bars end at the grips (fork-upper frame).
          EXPECT_NEAR(hi[0], s->grip_points[1][0] + 0.02f, 0.08f);
          EXPECT_NEAR(lo[0], -s->grip_points[1][0] - 0.02f, 0.08f);
          EXPECT_NEAR(hi[1], s->grip_points[1][1] + 0.075f, 0.08f);
        }
        if (lod == 0 && std::string(part) == "_frame") {
          // The pegs reach out to the peg points (chassis frame).
          EXPECT_GE(hi[0], s->peg_points[1][0] - 0.05f);
          EXPECT_LE(lo[0], -s->peg_points[1][0] + 0.05f);
        }
      }
    EXPECT_LE(total[0] + wheels, 6000);
    for (int lod = 1; lod < MODEL_LODS; lod++) EXPECT_LT(total[lod], total[lod - 1]) << "level " << lod;
  }
}
