// Models: the ".jm" forms and their checks, tangents, variants and the
// level-of-detail walk, and pixels drawn by both passes in every draw path.
#include <GL/gl.h>
#include <zlib.h>

#include <cmath>
#include <cstring>

#include "asset_fixture.h"
#include "render/gl_caps.h"
#include "render/model.h"
#include "render/render_stats.h"
#include "render/texture.h"

namespace {

using model_files = asset_fixture;

// A unit quad in x, y facing +z: two triangles, texture corners 0..1.
std::string quad_vertices(float size = 1, float z = 0) {
  char text[512];
  snprintf(text, sizeof text,
           "%g %g %g 0 0 1 0 0\n%g %g %g 0 0 1 1 0\n%g %g %g 0 0 1 1 1\n%g %g %g 0 0 1 0 1\n", -size, -size, z,
           size, -size, z, size, size, z, -size, size, z);
  return text;
}
const char QUAD_TRIANGLES[] = "0 1 2 0 2 3\n";

std::string lit_mesh(float size = 1, float z = 0) {
  return "10 0 1 1 1 4 2\n" + quad_vertices(size, z) + QUAD_TRIANGLES;
}
std::string env_mesh(float size = 1, float z = 0) {
  return "-1 0.5 1 0.8 0.6 4 2\n" + quad_vertices(size, z) + QUAD_TRIANGLES;
}

int mesh_count(const model *m) {
  int n = 0;
  for (const model_mesh *k = m; k; k = k->next) n++;
  return n;
}

TEST_F(model_files, the_three_forms_and_their_faults) {
  struct {
    const char *name;
    std::string text;
    int meshes;  // 0: the load fails
  } cases[] = {
      {"legacy.jm", "4 2\n" + quad_vertices() + QUAD_TRIANGLES, 1},
      {"three.jm", "JM1\n" + lit_mesh() + env_mesh() + lit_mesh(), 3},
      {"skinned.jm", "JM2 2 rider\n10 0 1 1 1 1 0\n0 0 0 0 1 0 0 0 0 0\n", 1},
      {"bad_index.jm", "JM1\n" + lit_mesh() + "10 0 1 1 1 4 2\n" + quad_vertices() + "0 1 2 0 2 4\n", 1},
      {"negative_index.jm", "4 2\n" + quad_vertices() + "0 1 -1 0 2 3\n", 0},
      {"no_bones.jm", "JM2 0 rider\n" + lit_mesh(), 0},
      {"many_bones.jm", "JM2 65 rider\n" + lit_mesh(), 0},
      {"infinite.jm", "JM1\n" + lit_mesh() + "10 0 1 1 1 1 0\n1e999 0 0 0 0 1 0 0\n", 1},
      {"negative_count.jm", "JM1\n10 0 1 1 1 -4 2\n", 0},
      {"huge_count.jm", "JM1\n10 0 1 1 1 2000000 0\n", 0},
      {"version.jm", "JM3\n" + lit_mesh(), 0},
      {"truncated.jm", "JM1\n" + lit_mesh() + "10 0 1 1 1 4 2\n0 0 0\n", 1},
  };
  for (const auto &c : cases) write_file(dir.file(c.name), c.text);
  start(false);
  for (const auto &c : cases) {
    model *m = model_get(("@" + std::string(c.name)).c_str());
    EXPECT_EQ(mesh_count(m), c.meshes) << c.name;
  }
  model *legacy = model_get("@legacy.jm");
  EXPECT_EQ(legacy->shininess, 32.0f);
  EXPECT_EQ(legacy->specular[3], 1.0f);
  EXPECT_FLOAT_EQ(legacy->texcoords[1], 1.0f);  // t flipped
  EXPECT_NE(legacy->display_list, 0u);
  model *three = model_get("@three.jm");
  EXPECT_TRUE(three->has_env);
  EXPECT_TRUE(mesh_is_env(three->next));
  EXPECT_FLOAT_EQ(three->next->specular[3], 0.5f);
  EXPECT_EQ(three->next->display_list, 0u);  // no shaders: coordinates every frame
  EXPECT_NE(three->next->next->display_list, 0u);
  model *skinned = model_get("@skinned.jm");
  EXPECT_EQ(skinned->bone_count, 2);
  EXPECT_FLOAT_EQ(skinned->weights[0], 0.5f);  // all-zero weights follow each bone equally
  EXPECT_FLOAT_EQ(skinned->weights[1], 0.5f);
  EXPECT_EQ(skinned->display_list, 0u);
  // The lit pass stops at the first environment mesh.
  render_stats_reset();
  float at[3] = {0, 0, 0};
  model_draw_lit(three, at, nullptr);
  EXPECT_EQ(render_stats.triangles, 2);
  EXPECT_EQ(render_stats.vertices, 4);
  EXPECT_STREQ(model_name(three), "@three.jm");
  EXPECT_EQ(model_by_id(three->id), three);
}

TEST_F(model_files, tangents_plain_mirrored_and_degenerate) {
  const char *plain = "0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n1 1 0 0 0 1 1 1\n0 1 0 0 0 1 0 1\n";
  const char *mirror = "0 0 0 0 0 1 1 0\n1 0 0 0 0 1 0 0\n1 1 0 0 0 1 0 1\n0 1 0 0 0 1 1 1\n";
  const char *flat = "0 0 0 0 0 1 0.5 0.5\n1 0 0 0 0 1 0.5 0.5\n1 1 0 0 0 1 0.5 0.5\n0 1 0 0 0 1 0.5 0.5\n";
  struct {
    const char *name, *vertices;
    float tangent[3];
  } cases[] = {
      // With t flipped on reading, the plain mapping's T x B points against
      // the face normal, so T turns round; the mirrored one keeps its sign.
      {"plain.jm", plain, {-1, 0, 0}},
      {"mirror.jm", mirror, {-1, 0, 0}},
      // No texture area: the longer edge's direction, the diagonal here.
      {"flat.jm", flat, {0.70710678f, 0.70710678f, 0}},
  };
  for (const auto &c : cases) write_file(dir.file(c.name), std::string("4 2\n") + c.vertices + QUAD_TRIANGLES);
  start(false);
  for (const auto &c : cases) {
    model *m = model_get(("@" + std::string(c.name)).c_str());
    ASSERT_NE(m, nullptr) << c.name;
    for (int v = 0; v < 4; v++)
      for (int k = 0; k < 3; k++) EXPECT_NEAR(m->tangents[v * 3 + k], c.tangent[k], 1e-5) << c.name << " " << v;
  }
}

void write_gz(const std::string &path, const std::string &text) {
  gzFile f = gzopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  gzwrite(f, text.data(), (unsigned)text.size());
  gzclose(f);
}

std::string triangles_model(int n) {
  std::string text = "JM1\n10 0 1 1 1 3 " + std::to_string(n) + "\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n";
  for (int k = 0; k < n; k++) text += "0 1 2\n";
  return text;
}

TEST_F(model_files, variants_by_distance_scale_and_bias) {
  write_file(dir.file("car.jm"), triangles_model(8));
  write_file(dir.file("car_lod5.jm"), triangles_model(4));
  write_gz(dir.file("car_lod5.jm.gz"), triangles_model(4));  // the same variant
  write_gz(dir.file("car_lod7.jm.gz"), triangles_model(2));
  write_file(dir.file("car_lodx.jm"), triangles_model(3));
  write_file(dir.file("car_lodinf.jm"), triangles_model(3));
  start(false);
  model_new_generation();  // a track's model, not a permanent one
  model *car = model_get("@car.jm");
  ASSERT_NE(car, nullptr);
  ASSERT_NE(car->lod_next, nullptr);
  EXPECT_FLOAT_EQ(car->lod_next->lod_threshold, 32);
  ASSERT_NE(car->lod_next->lod_next, nullptr);
  EXPECT_FLOAT_EQ(car->lod_next->lod_next->lod_threshold, 128);
  EXPECT_EQ(car->lod_next->lod_next->lod_next, nullptr);
  EXPECT_EQ(models.count, 1);  // variants live on the chain, not in the cache
  struct {
    float scale, bias, distance;
    int triangles;
  } cases[] = {
      {1, 0, 31, 8}, {1, 0, 33, 4}, {1, 0, 127, 4}, {1, 0, 129, 2},
      {2, 10, 10, 8}, {2, 10, 12, 4}, {2, 10, 58, 4}, {2, 10, 60, 2},
      {1, 40, 0, 4},  // a threshold at or below the bias is always taken
  };
  model_view = {};
  for (const auto &c : cases) {
    run_opts.lod_scale = c.scale;
    run_opts.lod_bias = c.bias;
    float at[3] = {0, 0, c.distance};
    render_stats_reset();
    model_draw_lit(car, at, nullptr);
    EXPECT_EQ(render_stats.triangles, c.triangles) << c.scale << " " << c.bias << " " << c.distance;
  }
  // Down the chain by steps, held at its end; the coarser of two variants
  // whichever way round they come.
  const model *lod5 = car->lod_next, *lod7 = lod5->lod_next;
  const model *steps[] = {car, lod5, lod7, lod7};
  for (int level = -1; level < 4; level++) EXPECT_EQ(model_variant_at(car, level), steps[level < 0 ? 0 : level]) << level;
  EXPECT_EQ(model_coarser(car, lod5), lod5);
  EXPECT_EQ(model_coarser(lod7, lod5), lod7);
  EXPECT_EQ(model_coarser(lod5, lod5), lod5);
  // Deleted with the base model when a track no longer uses it.
  debug_level = 1;
  model_new_generation();
  delete_stale_models();
  EXPECT_EQ(models.count, 0);
  EXPECT_EQ(count_posted("deleting model @car.jm"), 1);
}

// Draws with identity matrices onto the 64x64 window, no lighting.
void plain_state() {
  glViewport(0, 0, 64, 64);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glColor4f(1, 1, 1, 1);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

TEST_F(model_files, environment_mesh_is_tinted_and_skipped_by_the_lit_pass) {
  write_file(dir.file("env.jm"), "JM1\n" + env_mesh());
  start(false);
  model *m = model_get("@env.jm");
  ASSERT_NE(m, nullptr);
  unsigned char white[3] = {255, 255, 255};
  uint32_t tex = create_texture(white, 1, 1, 3, false, false);
  plain_state();
  glEnable(GL_TEXTURE_2D);
  bind_texture(tex);
  float at[3] = {0, 0, 0}, rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  model_draw_lit(m, at, nullptr);
  unsigned char c[3];
  pixel(32, 32, c);
  EXPECT_EQ(c[0], 0);
  model_draw_env(m, at, rotation, nullptr);
  pixel(32, 32, c);
  EXPECT_NEAR(c[0], 128, 2);
  EXPECT_NEAR(c[1], 102, 2);
  EXPECT_NEAR(c[2], 77, 2);
  // Facing the camera straight on, the reflection is vertical in view space
  // turned by the identity: coordinates stay finite and inside the map.
  for (int v = 0; v < 4 * 2; v++) {
    EXPECT_TRUE(std::isfinite(m->texcoords[v]));
    EXPECT_GE(m->texcoords[v], 0.0f);
    EXPECT_LE(m->texcoords[v], 1.0f);
  }
  glDisable(GL_TEXTURE_2D);
  GLuint id = tex;
  glDeleteTextures(1, &id);
}

// Every prefix of a good two-mesh skinned file: a clean failure or fewer
// meshes, never an index outside the vertices read.
TEST_F(model_files, truncated_files_end_cleanly) {
  const std::string whole = "JM2 2 rig\n10 0 1 1 1 3 1\n0 0 0 0 1 0 0 0 1 0\n1 0 0 0 1 0 1 0 0 1\n"
                            "0 1 0 0 1 0 0 1 1 1\n0 1 2\n-1 0.5 1 1 1 3 1\n0 0 0 0 1 0 0 0 1 0\n"
                            "1 0 0 0 1 0 1 0 0 1\n0 1 0 0 1 0 0 1 1 1\n2 1 0\n";
  for (size_t n = 0; n <= whole.size(); n++) write_file(dir.file("cut" + std::to_string(n) + ".jm"), whole.substr(0, n));
  data_reset();
  for (size_t n = 0; n <= whole.size(); n++) {
    model *m = model_read(("@cut" + std::to_string(n) + ".jm").c_str());
    for (const model_mesh *k = m; k; k = k->next)
      for (int i = 0; i < k->triangle_count * 3; i++) {
        EXPECT_GE(k->triangles[i], 0);
        EXPECT_LT(k->triangles[i], k->vertex_count);
      }
    if (n == whole.size()) {
      EXPECT_EQ(mesh_count(m), 2);
    }
    model_free(m);
  }
}

TEST(model_env_coords, a_vertical_reflection_points_along_x) {
  // Straight up and reflected straight down: no horizontal part to normalise.
  float position[3] = {0, 1, 0}, normal[3] = {0, 1, 0}, texcoords[2] = {-5, -5};
  model_mesh mesh = {};
  mesh.vertex_count = 1;
  mesh.positions = position;
  mesh.normals = normal;
  mesh.texcoords = texcoords;
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  model_env_coords(&mesh, identity, rows);
  EXPECT_FLOAT_EQ(texcoords[0], 1.0f);  // the map's rim, along +x
  EXPECT_FLOAT_EQ(texcoords[1], 0.5f);
}

TEST_F(model_files, display_list_arrays_and_immediate_mode_draw_the_same_pixels) {
  write_file(dir.file("quad.jm"), "JM1\n" + lit_mesh(0.5f));
  start(false);
  model *m = model_get("@quad.jm");
  ASSERT_NE(m->display_list, 0u);
  // 2x2 texture: red, green / blue, white, sampled nearest.
  unsigned char rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128};
  uint32_t tex = create_texture(rgb, 2, 2, 3, false, false);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  const int points[][2] = {{20, 20}, {44, 20}, {20, 44}, {44, 44}, {5, 5}, {60, 32}};
  std::vector<unsigned char> seen[3];
  uint32_t list = m->display_list;
  for (int way = 0; way < 3; way++) {
    m->display_list = way == 0 ? list : 0;
    run_opts.no_vertex_arrays = way == 2;
    plain_state();
    glEnable(GL_TEXTURE_2D);
    float at[3] = {0, 0, 0};
    model_draw_lit(m, at, nullptr);
    glDisable(GL_TEXTURE_2D);
    for (const auto &p : points) {
      unsigned char c[3];
      pixel(p[0], p[1], c);
      seen[way].insert(seen[way].end(), c, c + 3);
    }
  }
  m->display_list = list;
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  // t is flipped on reading: the bottom left shows the texture's second row
  // (blue), the top right its first (green); outside the quad stays black.
  const std::vector<unsigned char> corners(seen[0].begin(), seen[0].begin() + 15);
  const std::vector<unsigned char> want = {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0};
  EXPECT_EQ(corners, want);
  GLuint id = tex;
  glDeleteTextures(1, &id);
}

TEST_F(model_files, skinning_follows_the_bones_by_weight) {
  // Vertex 0 on bone 0 only, vertex 1 shared; normals up.
  write_file(dir.file("arm.jm"),
             "JM2 2 arm\n10 0 1 1 1 3 1\n"
             "1 0 0 0 1 0 0 0 1 0\n"
             "0 0 1 0 1 0 0 0 1 1\n"
             "0 1 0 0 1 0 0 0 0 1\n"
             "0 1 2\n");
  start(false);
  model *m = model_get("@arm.jm");
  ASSERT_NE(m, nullptr);
  // Bone 0 turned 90 degrees about y (x -> -z, z -> x); bone 1 raised by 2.
  float bones[2 * BONE_FLOATS] = {0, 0, 0, 0, 0, -1, 0, 1, 0, 1, 0, 0, 0, 0, 0,
                                  0, 0, 0, 1, 0, 0,  0, 1, 0, 0, 0, 1, 0, 2, 0};
  model_bones wrong = {3, bones};
  float at[3] = {0, 0, 0};
  model_draw_lit(m, at, &wrong);  // another bone count: the pose stays
  EXPECT_FLOAT_EQ(m->positions[0], 1);
  model_bones right = {2, bones};
  model_draw_lit(m, at, &right);
  const float want[3][3] = {{0, 0, -1}, {0.5f, 1, 0.5f}, {0, 3, 0}};
  for (int v = 0; v < 3; v++)
    for (int k = 0; k < 3; k++) EXPECT_NEAR(m->positions[v * 3 + k], want[v][k], 1e-6) << v << " " << k;
  EXPECT_NEAR(m->normals[1], 1, 1e-6);
  // The rest pose is kept: skinning again gives the same.
  model_skin(m, &right);
  EXPECT_NEAR(m->positions[2], -1, 1e-6);
}

TEST_F(model_files, pov_export_writes_mesh2) {
  write_file(dir.file("tri.jm"), "3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n");
  start(false);
  model *m = model_get("@tri.jm");
  ASSERT_NE(m, nullptr);
  std::string path = dir.file("out.pov");
  data_stream *s = data_open(path.c_str(), "wb");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(model_write_pov(m, s));
  data_close(s);
  EXPECT_EQ(read_file(path),
            "mesh2 {\n"
            "\tvertex_vectors {\n\t\t3\n\t\t<0.000000,0.000000,0.000000>,\n\t\t<1.000000,0.000000,0.000000>,\n"
            "\t\t<0.000000,1.000000,0.000000>\n\t}\n"
            "\tnormal_vectors {\n\t\t3\n\t\t<0.000000,0.000000,1.000000>,\n\t\t<0.000000,0.000000,1.000000>,\n"
            "\t\t<0.000000,0.000000,1.000000>\n\t}\n"
            "\tuv_vectors {\n\t\t3\n\t\t<0.000000,1.000000>,\n\t\t<1.000000,1.000000>,\n\t\t<0.000000,0.000000>\n\t}\n"
            "\tface_indices {\n\t\t1\n\t\t<0,1,2>\n\t}\n"
            "}\n");
}

}  // namespace
