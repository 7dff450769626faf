// The rider's models read back through the game's own model reader: the
// rig's bone count and skeleton name at every level of detail, weights on at
// most the two bones of a joint, unit normals, faces turned outwards; the
// hands round the grips and the soles on the pegs in the rest pose; the
// first-person body clear of the eye; the helmet round the eye points; the
// plate across the back; the bikes' plate numbers readable from outside; and
// the triangle budget with the bike.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/data.h"
#include "jm_write.h"
#include "kit_pictures.h"
#include "render/model.h"
#include "render/scene_rig.h"
#include "rider_rig.h"
#include "sim/bike_spec.h"
#include "support/test_env.h"

namespace {

struct rider_files : ::testing::Test {
  temp_dir dir;
  scoped_env xdg{"XDG_DATA_HOME", dir.path.c_str()};
  scoped_env home{"KV_HOME", dir.path.c_str()};
  void SetUp() override {
    ASSERT_TRUE(rider_models_write(dir.path + "/"));
    ASSERT_TRUE(bike_models_write(dir.path + "/"));
    ASSERT_TRUE(wheels_models_write(dir.path + "/"));
    data_reset();
  }
  void TearDown() override { data_reset(); }
};

struct box3 {
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  void add(const float *p) {
    for (int k = 0; k < 3; k++) lo[k] = std::fmin(lo[k], p[k]), hi[k] = std::fmax(hi[k], p[k]);
  }
  bool holds(const float p[3], float margin = 0) const {
    for (int k = 0; k < 3; k++)
      if (p[k] < lo[k] - margin || p[k] > hi[k] + margin) return false;
    return true;
  }
};

int triangles(const model *m) {
  int n = 0;
  for (const model_mesh *k = m; k; k = k->next) n += k->triangle_count;
  return n;
}

// Finite, unit normals, every face winding counter-clockwise seen from where
// its normals point; no environment mesh before a lit one.
void check_meshes(const model *m, const std::string &name) {
  SCOPED_TRACE(name);
  bool env = false;
  for (const model_mesh *k = m; k; k = k->next) {
    EXPECT_FALSE(env && !mesh_is_env(k)) << "environment meshes come last";
    env = env || mesh_is_env(k);
    for (int v = 0; v < k->vertex_count; v++) {
      const float *n = k->normals + v * 3;
      EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-3f) << "vertex " << v;
    }
    int wrong = 0;
    for (int t = 0; t < k->triangle_count; t++) {
      const int32_t *i = k->triangles + t * 3;
      const float *a = k->positions + i[0] * 3, *b = k->positions + i[1] * 3, *c = k->positions + i[2] * 3;
      float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      float f[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      float s = 0;
      for (int q = 0; q < 3; q++)
        for (int k3 = 0; k3 < 3; k3++) s += f[k3] * k->normals[i[q] * 3 + k3];
      wrong += !(s > 0);
    }
    EXPECT_EQ(wrong, 0) << "faces turned inwards";
  }
}

// The rest pose's joints, in the rider body's frame.
struct rest {
  float grip[2][3], peg[2][3], elbow[2][3], knee[2][3];
  rest() {
    const bike_spec *s = bike_spec_at(0);
    for (int side = 0; side < 2; side++) {
      for (int k = 0; k < 3; k++) {
        grip[side][k] = s->fork_upper_position[k] + s->grip_points[side][k] - s->rider_position[k];
        peg[side][k] = s->chassis_position[k] + s->peg_points[side][k] - s->rider_position[k];
      }
      rider_rest_joints(s->hand_points[side], grip[side], s->hip_points[side], peg[side], side, s->upper_arm_length,
                        s->forearm_length, s->thigh_length, s->shin_length, elbow[side], knee[side]);
    }
  }
};

// The nearest distance from p to the segment a-b.
float segment_distance(const float p[3], const float a[3], const float b[3]) {
  float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2], t = (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / dd;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  float e[3] = {w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]};
  return std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
}

TEST_F(rider_files, bodies_carry_the_rig_at_every_level) {
  const bike_spec *s = bike_spec_at(0);
  const char *names[] = {s->rider_body_model, "@rider_body_lod5.jm", "@rider_body_lod7.jm", "@rider_body_lod9.jm",
                         s->rider_body_fp_model};
  int counts[5];
  for (int n = 0; n < 5; n++) {
    SCOPED_TRACE(names[n]);
    std::string text = read_file(dir.path + "/" + std::string(names[n] + 1));
    EXPECT_EQ(text.rfind("JM2\n" + std::to_string(RIDER_BONE_COUNT) + " " RIDER_SKELETON_NAME "\n", 0), 0u);
    model *m = model_read(names[n]);
    ASSERT_TRUE(m);
    check_meshes(m, names[n]);
    counts[n] = triangles(m);
    int split = 0;
    for (const model_mesh *k = m; k; k = k->next) {
      EXPECT_EQ(k->bone_count, RIDER_BONE_COUNT);
      for (int v = 0; v < k->vertex_count; v++) {
        // Every vertex follows one bone, or shares itself between the two
        // of a joint; none is left to follow every bone equally.
        const float *w = k->weights + v * k->bone_count;
        float top = 0, sum = 0;
        int used = 0;
        for (int b = 0; b < k->bone_count; b++) top = std::fmax(top, w[b]), sum += w[b], used += w[b] > 0;
        EXPECT_NEAR(sum, 1, 1e-4f);
        EXPECT_GE(top, 0.5f) << "vertex " << v;
        EXPECT_LE(used, 2) << "vertex " << v;
        split += used == 2;
      }
    }
    EXPECT_GT(split, 0) << "elbows and knees bend smoothly";
    model_free(m);
  }
  EXPECT_LT(counts[1], counts[0]);
  EXPECT_LT(counts[2], counts[1]);
  EXPECT_LT(counts[3], counts[2]);
  EXPECT_LT(counts[4], counts[0]) << "the first-person body has no neck";
}

// In the rest pose each glove closes round its grip and each sole rests on
// its peg: the rig's points lie inside the parts that follow the forearm and
// the shin of the same side (the elbow and knee rings included).
TEST_F(rider_files, hands_hold_the_grips_and_feet_stand_on_the_pegs) {
  rest r;
  for (const char *name : {"@rider_body.jm", "@rider_body_lod7.jm", "@rider_body_fp.jm"}) {
    SCOPED_TRACE(name);
    model *m = model_read(name);
    ASSERT_TRUE(m);
    box3 fore[2], shin[2];
    for (const model_mesh *k = m; k; k = k->next)
      for (int v = 0; v < k->vertex_count; v++) {
        const float *w = k->weights + v * k->bone_count;
        for (int side = 0; side < 2; side++) {
          if (w[BONE_FOREARM_L + side] > 0) fore[side].add(k->positions + v * 3);
          if (w[BONE_SHIN_L + side] > 0) shin[side].add(k->positions + v * 3);
        }
      }
    for (int side = 0; side < 2; side++) {
      SCOPED_TRACE(side ? "right" : "left");
      EXPECT_TRUE(fore[side].holds(r.grip[side]));
      EXPECT_TRUE(shin[side].holds(r.peg[side]));
      EXPECT_NEAR(shin[side].lo[1], r.peg[side][1], 0.1f) << "the sole is at the peg";
      EXPECT_EQ(fore[side].hi[0] < 0, side == 0) << "each side's hand on its own side";
      // The forearm reaches back to the elbow the rig rests it at, the shin
      // to the knee.
      EXPECT_TRUE(fore[side].holds(r.elbow[side]));
      EXPECT_TRUE(shin[side].holds(r.knee[side]));
    }
    model_free(m);
  }
}

// Nothing of the first-person body comes near the eye: checked at each
// vertex, edge middle and face centre of every triangle.
TEST_F(rider_files, first_person_body_keeps_clear_of_the_eye) {
  model *m = model_read("@rider_body_fp.jm");
  ASSERT_TRUE(m);
  float nearest = 1e9f;
  for (const model_mesh *k = m; k; k = k->next)
    for (int t = 0; t < k->triangle_count; t++) {
      const float *p[3];
      for (int c = 0; c < 3; c++) p[c] = k->positions + k->triangles[t * 3 + c] * 3;
      for (int a = 0; a < 3; a++)
        for (int b = a; b < 3; b++) {
          float q[3];
          for (int c = 0; c < 3; c++) q[c] = (p[a][c] + p[b][c]) / 2;
          nearest = std::fmin(nearest, segment_distance(q, EYE_POINTS[0], EYE_POINTS[1]));
        }
      float centre[3];
      for (int c = 0; c < 3; c++) centre[c] = (p[0][c] + p[1][c] + p[2][c]) / 3;
      nearest = std::fmin(nearest, segment_distance(centre, EYE_POINTS[0], EYE_POINTS[1]));
    }
  EXPECT_GE(nearest, RIDER_FP_EYE_CLEARANCE);
  model_free(m);
}

// The helmet (rigid) surrounds the eye points and the top of the body's neck;
// the plate (rigid) faces backwards over the whole number picture.
TEST_F(rider_files, helmet_and_plate_sit_on_the_rider) {
  for (const char *name : {"@rider_head.jm", "@rider_head_lod5.jm", "@rider_head_lod7.jm", "@rider_head_lod9.jm"}) {
    SCOPED_TRACE(name);
    std::string text = read_file(dir.path + "/" + std::string(name + 1));
    EXPECT_EQ(text.rfind("JM1\n", 0), 0u);
    model *m = model_read(name);
    ASSERT_TRUE(m);
    check_meshes(m, name);
    box3 b;
    for (const model_mesh *k = m; k; k = k->next)
      for (int v = 0; v < k->vertex_count; v++) b.add(k->positions + v * 3);
    EXPECT_TRUE(b.holds(EYE_POINTS[0]));
    EXPECT_TRUE(b.holds(RIDER_NECK[1]));
    EXPECT_LT(b.hi[1] - b.lo[1], 1.3f) << "a helmet, not a hat stand";
    model_free(m);
  }
  model *plate = model_read("@rider_plate.jm");
  ASSERT_TRUE(plate);
  check_meshes(plate, "@rider_plate.jm");
  float s_lo = 1, s_hi = 0, t_lo = 1, t_hi = 0, top_t = 0, top_y = -1e9f;
  for (int v = 0; v < plate->vertex_count; v++) {
    EXPECT_GT(plate->normals[v * 3 + 2], 0.3f) << "faces backwards";
    const float *st = plate->texcoords + v * 2;
    s_lo = std::fmin(s_lo, st[0]), s_hi = std::fmax(s_hi, st[0]);
    t_lo = std::fmin(t_lo, st[1]), t_hi = std::fmax(t_hi, st[1]);
    if (plate->positions[v * 3 + 1] > top_y) top_y = plate->positions[v * 3 + 1], top_t = st[1];
    // Seen from behind, the picture's left edge is on the rider's left.
    if (st[0] == 0) {
      EXPECT_LT(plate->positions[v * 3], 0);
    }
  }
  EXPECT_EQ(s_lo, 0);
  EXPECT_EQ(s_hi, 1);
  EXPECT_EQ(t_lo, 0);
  EXPECT_EQ(t_hi, 1);
  EXPECT_EQ(top_t, 0) << "the picture's top row towards the shoulders";
  model_free(plate);
}

// The bikes' number plates: each square carries the whole number picture,
// faces out of the bike and reads upright and unmirrored from in front.
TEST_F(rider_files, plate_numbers_read_from_outside) {
  struct plate {
    const char *name;
    float out[3];  // the way each square faces, or 0 for "left or right"
  } plates[] = {{"@crf250_side_plates.jm", {0, 0, 0}}, {"@kx125_front_plate.jm", {0, 0, -1}}};
  for (const plate &p : plates) {
    SCOPED_TRACE(p.name);
    model *m = model_read(p.name);
    ASSERT_TRUE(m);
    check_meshes(m, p.name);
    int squares = 0;
    for (const model_mesh *k = m; k; k = k->next)
      for (int q = 0; q + 3 < k->vertex_count; q += 4, squares++) {
        // Corners by picture position: top-left, top-right, bottom-left.
        const float *tl = nullptr, *tr = nullptr, *bl = nullptr;
        for (int v = q; v < q + 4; v++) {
          const float *st = k->texcoords + v * 2, *pos = k->positions + v * 3;
          EXPECT_TRUE((st[0] == 0 || st[0] == 1) && (st[1] == 0 || st[1] == 1)) << "the whole picture";
          if (st[0] == 0 && st[1] == 0) tl = pos;
          if (st[0] == 1 && st[1] == 0) tr = pos;
          if (st[0] == 0 && st[1] == 1) bl = pos;
        }
        ASSERT_TRUE(tl && tr && bl);
        const float *n = k->normals + q * 3;
        float right[3], up[3], c[3];
        for (int a = 0; a < 3; a++) right[a] = tr[a] - tl[a], up[a] = tl[a] - bl[a];
        c[0] = right[1] * up[2] - right[2] * up[1], c[1] = right[2] * up[0] - right[0] * up[2],
        c[2] = right[0] * up[1] - right[1] * up[0];
        EXPECT_GT(c[0] * n[0] + c[1] * n[1] + c[2] * n[2], 0) << "unmirrored seen from in front";
        EXPECT_GT(up[1], 0.8f * std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2])) << "upright";
        if (p.out[2] != 0) {
          EXPECT_LT(n[2], -0.9f) << "facing forward";
        } else {
          EXPECT_GT(std::fabs(n[0]), 0.99f);
          EXPECT_GT(tl[0] * n[0], 0.4f) << "on the outside of its side";
        }
      }
    EXPECT_EQ(squares, p.out[2] != 0 ? 1 : 2);
    model_free(m);
  }
}

// Bike and rider within the budget at full detail; the middle levels of the
// rider each well below the one before; the far level, bike, rider and
// wheels together, well under the level before it: forty of them fill the
// start.
TEST_F(rider_files, bike_and_rider_stay_within_the_triangle_budget) {
  int once = 0;
  for (const char *name : {"@front_wheel.jm", "@rear_wheel.jm", "@rider_plate.jm"}) {
    model *m = model_read(name);
    ASSERT_TRUE(m) << name;
    once += triangles(m);
    model_free(m);
  }
  const char *bike_parts[] = {"_frame", "_fork_upper", "_fork_lower", "_swingarm", "_side_plates", "_front_plate"};
  int riders[MODEL_LODS], wholes[MODEL_LODS];
  for (int lod = 0; lod < MODEL_LODS; lod++) {
    const char *suffix = kit_lod_suffix(lod);
    int rider = 0, bike = 0;
    for (const char *base : {"@rider_body", "@rider_head"}) {
      model *m = model_read((std::string(base) + suffix + ".jm").c_str());
      ASSERT_TRUE(m);
      rider += triangles(m);
      model_free(m);
    }
    for (const char *part : bike_parts) {
      model *m = model_read((std::string("@crf250") + part + suffix + ".jm").c_str());
      ASSERT_TRUE(m);
      bike += triangles(m);
      model_free(m);
    }
    int wheels = 0;
    for (bool front : {true, false}) {
      model *m = model_read(wheel_model_name(front, lod));
      ASSERT_TRUE(m);
      wheels += triangles(m);
      model_free(m);
    }
    printf("level %d: rider %d + bike parts %d + wheels %d (full-detail wheels and back plate %d) triangles\n", lod,
           rider, bike, wheels, once);
    riders[lod] = rider, wholes[lod] = rider + bike + wheels;
    if (lod == 0) {
      EXPECT_LE(rider + bike + once, 6000);
    } else if (lod < MODEL_LODS - 1) {
      EXPECT_LE(riders[lod], riders[lod - 1] * 6 / 10);
    } else {
      EXPECT_LT(riders[lod], riders[lod - 1]);
      EXPECT_LE(wholes[lod], 700);
      EXPECT_LE(wholes[lod], wholes[lod - 1] * 6 / 10);
    }
  }
}

}  // namespace
