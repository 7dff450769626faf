/*
 * Caches loaded models by name and draws them in a lit pass and an environment pass. model_get
 * loads a model once and gives it an id. It compiles display lists for the model's rigid meshes,
 * and for "@" names it links the "_lod" variants found in the data list onto the lod_next chain,
 * in ascending threshold order. Drawing picks a variant by scaled camera distance. It then draws
 * the meshes before the first environment mesh as lit, and the environment meshes separately. Each
 * lookup stamps the model with the current generation, and delete_stale_models frees the models
 * not touched since the last model_new_generation.
 */
#include "render/model.h"

#include <GL/gl.h>
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/alloc.h"
#include "base/message_log.h"
#include "base/run_options.h"
#include "data/data.h"
#include "platform/log.h"
#include "render/gl_caps.h"
#include "render/render_stats.h"

model_manager models;
// model_view.camera is the position that model_choose_lod measures distances from.
model_view_record model_view;

// --- drawing one mesh ---------------------------------------------------------

static bool tangents_wanted() { return gl_caps.shaders_active && gl_caps.texture_units >= 2; }

static void draw_immediate(const model_mesh *m) {
  bool tangents = tangents_wanted() && gl_procs.glMultiTexCoord3fvARB;
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < m->triangle_count * 3; i++) {
    int v = m->triangles[i];
    // Tangents travel as a three-component coordinate on texture unit 1, ahead of the vertex that
    // uses them.
    if (tangents) gl_procs.glMultiTexCoord3fvARB(GL_TEXTURE1_ARB, m->tangents + v * 3);
    glNormal3fv(m->normals + v * 3);
    glTexCoord2fv(m->texcoords + v * 2);
    glVertex3fv(m->positions + v * 3);
  }
  glEnd();
}

static void draw_arrays(const model_mesh *m) {
  bool tangents = tangents_wanted() && gl_procs.glClientActiveTextureARB;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, m->positions);
  glNormalPointer(GL_FLOAT, 0, m->normals);
  glTexCoordPointer(2, GL_FLOAT, 0, m->texcoords);
  if (tangents) {
    // The tangent array is bound to unit 1 as the client-active unit. Setting unit 0 back
    // afterwards makes the following disable and later texcoord pointers apply to unit 0.
    gl_procs.glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, GL_FLOAT, 0, m->tangents);
  }
  glDrawElements(GL_TRIANGLES, m->triangle_count * 3, GL_UNSIGNED_INT, m->triangles);
  if (tangents) {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_procs.glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

static void draw_mesh(const model_mesh *m) {
  render_stats.triangles += m->triangle_count;
  render_stats.vertices += m->vertex_count;
  render_stats.draw_calls++;
  // A compiled list is used first. Otherwise the no_vertex_arrays option chooses immediate mode
  // over client arrays.
  if (m->display_list)
    glCallList(m->display_list);
  else if (run_opts.no_vertex_arrays)
    draw_immediate(m);
  else
    draw_arrays(m);
}

// Rigid meshes become lists; without shaders an environment mesh gets new
// coordinates every frame, so it stays with its arrays.
static void compile_lists(model *m) {
  // Without models.gl, every mesh keeps drawing from its arrays.
  if (!models.gl) return;
  for (model_mesh *mesh = m; mesh; mesh = mesh->next) {
    // Skinned meshes (bone_count != 0) have their vertices rewritten by model_skin, so a compiled
    // list would hold stale geometry.
    if (mesh->bone_count != 0 || (!gl_caps.shaders_active && mesh_is_env(mesh))) continue;
    GLuint list = glGenLists(1);
    // If no list name is returned, the mesh stays on the array path.
    if (!list) continue;
    glNewList(list, GL_COMPILE);
    draw_immediate(mesh);
    glEndList();
    mesh->display_list = list;
  }
}

static void delete_lists(model *m) {
  // Walks every variant of the lod_next chain and every mesh of each, so the variants of a base
  // model lose their lists too.
  for (model *v = m; v; v = v->lod_next)
    for (model_mesh *mesh = v; mesh; mesh = mesh->next)
      if (mesh->display_list) {
        glDeleteLists(mesh->display_list, 1);
        mesh->display_list = 0;
      }
}

// --- cache ---------------------------------------------------------------------

model *model_by_id(uint32_t id) {
  // next_id is pre-incremented, so no model gets id 0 and it means "none".
  if (id == 0) return nullptr;
  for (int i = 0; i < models.count; i++)
    if (models.entries[i]->id == id) return models.entries[i];
  return nullptr;
}

const char *model_name(const model *m) { return m ? m->name : nullptr; }

// The "_lod" number: a decimal floating-point number of at least one digit
// (sign, digits, point, exponent), as the scanner reads floats; no "inf" or "nan".
static bool lod_number(const char *p, double *out) {
  const char *q = p;
  if (*q == '+' || *q == '-') q++;
  bool digits = false;
  while (isdigit((unsigned char)*q)) q++, digits = true;
  if (*q == '.') {
    q++;
    while (isdigit((unsigned char)*q)) q++, digits = true;
  }
  // A lone sign or point has no digits and is rejected.
  if (!digits) return false;
  if (*q == 'e' || *q == 'E') {
    const char *e = q + 1;
    if (*e == '+' || *e == '-') e++;
    // An "e" without digits after it is left out of the number, so "2e" reads as 2.
    if (isdigit((unsigned char)*e)) {
      while (isdigit((unsigned char)*e)) e++;
      q = e;
    }
  }
  char text[64];
  size_t n = (size_t)(q - p);
  // A number of 64 characters or more is rejected rather than truncated.
  if (n >= sizeof text) return false;
  memcpy(text, p, n);
  text[n] = 0;
  *out = strtod(text, nullptr);
  return true;
}

static void add_variants(model *base) {
  const char *plain = base->name + 1;  // without "@"
  const char *dot = strrchr(plain, '.');
  // The prefix is the name up to its last dot. For "@bike.obj", an entry such as "bike_lod1.5.obj"
  // matches, and its number reads as 1.5 because parsing stops at ".obj".
  size_t prefix = dot ? (size_t)(dot - plain) : strlen(plain);
  const char *const *list = data_list();
  for (int i = 0; list && list[i]; i++) {
    const char *entry = list[i];
    if (strncmp(entry, plain, prefix) != 0 || strncmp(entry + prefix, "_lod", 4) != 0) continue;
    double x;
    if (!lod_number(entry + prefix + 4, &x)) continue;
    char name[1100];
    int n = snprintf(name, sizeof name, "@%s", entry);
    if (n <= 0 || n >= (int)sizeof name) continue;
    if (n > 3 && strcmp(name + n - 3, ".gz") == 0) name[n - 3] = 0;
    // A name listed plain and as ".gz" is one variant.
    bool known = false;
    for (model *v = base->lod_next; v; v = v->lod_next)
      if (strcmp(v->name, name) == 0) known = true;
    if (known) continue;
    model *variant = model_read(name);
    if (!variant) continue;
    // The threshold is 2^x; "_lod3" gives 8 and "_lod1.5" gives about 2.83.
    variant->lod_threshold = (float)std::pow(2.0, x);
    compile_lists(variant);
    model **at = &base->lod_next;
    while (*at && (*at)->lod_threshold <= variant->lod_threshold) at = &(*at)->lod_next;
    variant->lod_next = *at;
    *at = variant;
  }
}

model *model_get(const char *name) {
  if (!name || !*name) return nullptr;
  for (int i = 0; i < models.count; i++) {
    model *m = models.entries[i];
    // Names are matched without regard to case. A match whose case differs still returns the
    // cached model, after a warning.
    if (strcasecmp(m->name, name) != 0) continue;
    if (strcmp(m->name, name) != 0) post_messagef("Warning: case mismatch on '%.900s'", name);
    m->generation = models.model_generation;
    return m;
  }
  model *m = model_read(name);
  if (!m) return nullptr;
  grow_array(&models.entries, &models.capacity, models.count);
  m->generation = models.model_generation;
  // Ids start at 1.
  m->id = ++models.next_id;
  compile_lists(m);
  // Variants only hang off their base and are not put in entries, so model_by_id and model_get
  // find base models only.
  if (name[0] == '@') add_variants(m);
  models.entries[models.count++] = m;
  return m;
}

// --- level of detail and the two passes ------------------------------------------

const model *model_choose_lod(const model *m, const float position[3]) {
  if (!m) return nullptr;
  double d2 = 0;
  for (int k = 0; k < 3; k++) {
    double d = (double)model_view.camera[k] - position[k];
    d2 += d * d;
  }
  double scale = run_opts.lod_scale;
  // lod_scale multiplies the distance, so d2 takes its square.
  d2 *= scale * scale;
  while (const model *v = m->lod_next) {
    double t = (double)v->lod_threshold - run_opts.lod_bias;
    // A variant is taken once the scaled distance reaches its threshold minus lod_bias. With a
    // threshold of 8 and a bias of 0, that happens from a distance of 8. A bias at or above the
    // threshold (t <= 0) always takes it. Because the chain is ascending, the walk stops at the
    // first variant not reached.
    if (!(t <= 0 || d2 >= t * t)) break;
    m = v;
  }
  return m;
}

const model *model_coarsest(const model *m) {
  while (m && m->lod_next) m = m->lod_next;
  return m;
}

const model *model_variant_at(const model *m, int level) {
  // Level 0 is the base model, and levels past the chain's end stop at the coarsest variant.
  for (; m && m->lod_next && level > 0; level--) m = m->lod_next;
  return m;
}

const model *model_coarser(const model *a, const model *b) {
  // Returns b only when it is a itself or a variant further down a's chain; otherwise it returns
  // a.
  for (const model *v = a; v; v = v->lod_next)
    if (v == b) return b;
  return a;
}

void model_draw_lit(const model *m, const float position[3], const model_bones *bones) {
  model_draw_lit_variant(model_choose_lod(m, position), bones);
}

void model_draw_lit_variant(const model *chosen, const model_bones *bones) {
  for (const model_mesh *c = chosen; c; c = c->next) {
    // Lit meshes come first in the mesh list, so the lit pass stops at the first environment mesh.
    if (mesh_is_env(c)) break;
    model_mesh *mesh = const_cast<model_mesh *>(c);
    glMaterialfv(GL_FRONT, GL_SPECULAR, mesh->specular);
    // Shininess is kept at 0.125 or more.
    glMaterialf(GL_FRONT, GL_SHININESS, mesh->shininess > 0.125f ? mesh->shininess : 0.125f);
    if (bones) model_skin(mesh, bones);
    draw_mesh(mesh);
  }
}

void model_draw_env(const model *m, const float position[3], const float camera_rotation[9],
                    const model_bones *bones) {
  model_draw_env_variant(model_choose_lod(m, position), camera_rotation, bones);
}

void model_draw_env_variant(const model *chosen, const float camera_rotation[9], const model_bones *bones) {
  if (!chosen || !chosen->has_env) return;
  for (const model_mesh *c = chosen; c; c = c->next) {
    if (!mesh_is_env(c)) continue;
    model_mesh *mesh = const_cast<model_mesh *>(c);
    if (bones) model_skin(mesh, bones);
    // Without shaders, the environment coordinates are computed on the CPU from the current model
    // view and the camera rotation, every frame.
    if (!gl_caps.shaders_active) {
      float mv[16];
      glGetFloatv(GL_MODELVIEW_MATRIX, mv);
      model_env_coords(mesh, mv, camera_rotation);
    }
    // The specular alpha scales the specular colour that tints the environment mesh.
    float i = mesh->specular[3];
    glColor4f(mesh->specular[0] * i, mesh->specular[1] * i, mesh->specular[2] * i, 1.0f);
    draw_mesh(mesh);
  }
}

// --- generations ---------------------------------------------------------------

void model_new_generation() { models.model_generation++; }

void delete_stale_models() {
  for (int i = models.count - 1; i >= 0; i--) {
    model *m = models.entries[i];
    // A generation of 0 is never deleted. Walking backwards lets the memmove below shift entries
    // without skipping any.
    if (m->generation == 0 || m->generation == models.model_generation) continue;
    if (debug_level >= 1) post_messagef("deleting model %.900s", m->name);
    delete_lists(m);
    model_free(m);
    memmove(&models.entries[i], &models.entries[i + 1], sizeof(model *) * (size_t)(models.count - i - 1));
    models.count--;
  }
}

void models_release_all() {
  for (int i = 0; i < models.count; i++) {
    // Lists are only deleted while models.gl is set, since that is the only case in which
    // compile_lists made them.
    if (models.gl) delete_lists(models.entries[i]);
    model_free(models.entries[i]);
  }
  free(models.entries);
  // Resetting the whole manager also resets next_id and the generation, so ids count from 1 again.
  models = model_manager{};
}
