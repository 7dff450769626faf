/*
 * Gathers lit meshes into at most GROUP_MAX groups and draws each group with one call. Two meshes
 * share a group only when their texture, normal map, specular map, alpha test, shininess and
 * specular colour all match. Each add copies the mesh's vertices into its group's interleaved
 * array, placed by the matrix, and offsets its indices by the vertices already in the group.
 * model_batch_begin must come first, since adds to a closed batch are dropped. model_batch_end
 * draws and closes; when the table fills mid-batch it is drawn early and starts again.
 */
#include "render/model_batch.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "render/gl_caps.h"
#include "render/model.h"
#include "render/render_stats.h"
#include "render/shader_programs.h"
#include "render/texture.h"

namespace {

// Position, normal, texture coordinates, tangent.
enum { GROUP_MAX = 64, VERTEX_FLOATS = 11 };

// One draw's worth of geometry: the state key compared by find_group, plus the vertices and 32-bit
// indices gathered for it.
struct batch_group {
  uint32_t texture, normal_map, specular_map;
  float specular[4], shininess;
  bool alpha_test;
  std::vector<float> vertices;     // VERTEX_FLOATS each
  std::vector<uint32_t> indices;   // 3 a triangle
};

struct batch_record {
  bool open;
  int count;
  batch_group groups[GROUP_MAX];
};
// The single file-scope batch; `count` slots are in use and later slots keep their vectors for
// reuse.
batch_record batch;

// Linear search for the matching group; otherwise claims the next free slot. The specular colour
// is compared bitwise with memcmp, so only identical floats match. Returns nullptr only when all
// GROUP_MAX slots hold other keys.
batch_group *find_group(const model_mesh *mesh, const model_batch_maps &maps, bool alpha_test) {
  for (int i = 0; i < batch.count; i++) {
    batch_group &g = batch.groups[i];
    if (g.texture == maps.texture && g.normal_map == maps.normal_map && g.specular_map == maps.specular_map &&
        g.alpha_test == alpha_test && g.shininess == mesh->shininess &&
        memcmp(g.specular, mesh->specular, sizeof g.specular) == 0)
      return &g;
  }
  if (batch.count == GROUP_MAX) return nullptr;
  batch_group &g = batch.groups[batch.count++];
  g.texture = maps.texture, g.normal_map = maps.normal_map, g.specular_map = maps.specular_map;
  g.alpha_test = alpha_test;
  g.shininess = mesh->shininess;
  memcpy(g.specular, mesh->specular, sizeof g.specular);
  // draw_groups only resets `count`, so a reused slot still holds the previous batch's data;
  // clearing here drops it and keeps the capacity.
  g.vertices.clear();
  g.indices.clear();
  return &g;
}

void draw_groups() {
  // Saved so the alpha test each group sets can be put back after the last draw.
  const bool alpha_tested = glIsEnabled(GL_ALPHA_TEST);
  // The normal-mapped programs read the tangent from unit 1's coordinates.
  const bool tangents = gl_caps.shaders_active && gl_caps.texture_units >= 2 && gl_procs.glClientActiveTextureARB;
  glEnable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // Solid groups first: without the alpha test the depth test comes before shading.
  for (int cut = 0; cut < 2; cut++)
    for (int i = 0; i < batch.count; i++) {
      batch_group &g = batch.groups[i];
      // Pass 0 draws only solid groups and pass 1 only alpha-tested ones; empty groups issue no
      // call.
      if (g.alpha_test != (cut == 1) || g.indices.empty()) continue;
      if (g.alpha_test)
        glEnable(GL_ALPHA_TEST);
      else
        glDisable(GL_ALPHA_TEST);
      if (g.texture) bind_texture(g.texture);
      bind_lit_material(g.texture, g.normal_map, g.specular_map);
      glMaterialfv(GL_FRONT, GL_SPECULAR, g.specular);
      // Shininess below 0.125 is raised to it, so a stored 0 or -1 is drawn as 0.125.
      glMaterialf(GL_FRONT, GL_SHININESS, g.shininess > 0.125f ? g.shininess : 0.125f);
      const GLsizei stride = VERTEX_FLOATS * sizeof(float);
      glVertexPointer(3, GL_FLOAT, stride, g.vertices.data());
      glNormalPointer(GL_FLOAT, stride, g.vertices.data() + 3);
      glTexCoordPointer(2, GL_FLOAT, stride, g.vertices.data() + 6);
      // Tangents go to texture unit 1 as 3 coordinates from float 8 of each vertex; unit 0 is made
      // active again before the next draw.
      if (tangents) {
        gl_procs.glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_FLOAT, stride, g.vertices.data() + 8);
        gl_procs.glClientActiveTextureARB(GL_TEXTURE0_ARB);
      }
      glDrawElements(GL_TRIANGLES, (GLsizei)g.indices.size(), GL_UNSIGNED_INT, g.indices.data());
      render_stats.draw_calls++;
      render_stats.triangles += (int)(g.indices.size() / 3);
      render_stats.vertices += (int)(g.vertices.size() / VERTEX_FLOATS);
    }
  if (tangents) {
    gl_procs.glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_procs.glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  if (alpha_tested)
    glEnable(GL_ALPHA_TEST);
  else
    glDisable(GL_ALPHA_TEST);
  // Empties the table so the next add starts at slot 0; the vectors are cleared by find_group when
  // each slot is reused.
  batch.count = 0;
}

}  // namespace

void model_batch_begin() {
  batch.open = true;
  batch.count = 0;
}

bool model_batch_open() { return batch.open; }

void model_batch_add(const model_mesh *mesh, const float matrix[16], const model_batch_maps &maps, bool alpha_test) {
  // Outside a batch, or for a mesh with no triangles, nothing is gathered.
  if (!batch.open || mesh->triangle_count <= 0) return;
  batch_group *g = find_group(mesh, maps, alpha_test);
  if (!g) {
    // Full: what is gathered goes now and the table starts again.
    draw_groups();
    // After the flush `count` is 0, so this claims slot 0 and cannot return nullptr.
    g = find_group(mesh, maps, alpha_test);
  }
  // Index base for this mesh. For example, a group already holding two 100-vertex meshes gives
  // `first` 200, so the mesh's index 5 is stored as 205.
  const uint32_t first = (uint32_t)(g->vertices.size() / VERTEX_FLOATS);
  const size_t at = g->vertices.size();
  g->vertices.resize(at + (size_t)mesh->vertex_count * VERTEX_FLOATS);
  float *out = g->vertices.data() + at;
  for (int i = 0; i < mesh->vertex_count; i++, out += VERTEX_FLOATS) {
    const float *p = mesh->positions + i * 3, *n = mesh->normals + i * 3, *t = mesh->tangents + i * 3;
    if (matrix) {
      for (int k = 0; k < 3; k++) {
        // Column-major: rows k of the 3x3 part plus translation matrix[12..14]. Normals and
        // tangents take only the 3x3 and are not renormalised, which keeps their length only for a
        // rigid matrix.
        out[k] = matrix[k] * p[0] + matrix[4 + k] * p[1] + matrix[8 + k] * p[2] + matrix[12 + k];
        out[3 + k] = matrix[k] * n[0] + matrix[4 + k] * n[1] + matrix[8 + k] * n[2];
        out[8 + k] = matrix[k] * t[0] + matrix[4 + k] * t[1] + matrix[8 + k] * t[2];
      }
    } else {
      for (int k = 0; k < 3; k++) out[k] = p[k], out[3 + k] = n[k], out[8 + k] = t[k];
    }
    out[6] = mesh->texcoords[i * 2], out[7] = mesh->texcoords[i * 2 + 1];
  }
  const size_t from = g->indices.size();
  g->indices.resize(from + (size_t)mesh->triangle_count * 3);
  for (int i = 0; i < mesh->triangle_count * 3; i++) g->indices[from + i] = first + (uint32_t)mesh->triangles[i];
}

// A call without an open batch does nothing; otherwise it draws what remains and closes.
void model_batch_end() {
  if (!batch.open) return;
  draw_groups();
  batch.open = false;
}
