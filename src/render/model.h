// The model manager: ".jm" meshes (JM1 rigid, JM2 skinned, and the legacy
// single mesh) read through the data layer, kept in a cache by file name with
// their "_lod" variants, and drawn in a lit pass and an environment pass at
// the level of detail the camera distance asks for.
//
// Promises: a model is the first mesh of its list and carries the name and
// the cache bookkeeping; variants hang on the base model's `lod_next` chain in
// ascending threshold and are deleted with it. Every index of a loaded mesh
// is inside its vertex range, counts are bounded (MODEL_COUNT_MAX,
// MODEL_BONES_MAX) and every number is finite. A model's `id` is never reused,
// so holders keep the id and look the model up again (it may have been
// deleted). Main thread (GL context) only.
#pragma once
#include <cstdint>

struct data_stream;

enum {
  MODEL_COUNT_MAX = 1 << 20,  // vertices or triangles of one mesh
  MODEL_BONES_MAX = 64,
};

struct model_mesh {
  model_mesh *next;         // next mesh of the same model
  int32_t generation;       // first mesh only
  bool has_env;             // first mesh only: some mesh is environment-mapped
  uint32_t display_list;    // 0: drawn from the arrays
  int32_t vertex_count, triangle_count;
  int32_t bone_count;       // 0 for rigid meshes
  float specular[4];        // rgb, then 1 (lit) or the environment intensity
  float shininess;          // exactly -1 marks an environment-mapped mesh
  float *positions, *normals, *tangents;  // 3 per vertex, current pose
  float *rest_positions, *rest_normals, *rest_tangents;  // skinned meshes only
  float *texcoords;         // 2 per vertex, t flipped
  float *weights;           // bone_count per vertex, summing to 1
  int32_t *triangles;       // 3 indices each
  float lod_threshold;      // 2^x for a variant, 0 for the base model
  model_mesh *lod_next;     // next coarser variant (first mesh only)
  char *name;               // first mesh only
  uint32_t id;              // first mesh only, never reused
};
typedef model_mesh model;

inline bool mesh_is_env(const model_mesh *m) { return m->shininess == -1.0f; }

// Per bone: rest origin (3), rotation m0..m8 (9), current position (3).
enum { BONE_FLOATS = 15 };
struct model_bones {
  int32_t count;
  const float *data;  // count * BONE_FLOATS floats
};

// Where the world pass put the camera; the level-of-detail distance is
// measured from here.
struct model_view_record {
  float camera[3];
};
extern model_view_record model_view;

struct model_manager {
  model **entries;
  int32_t count, capacity;
  int32_t model_generation;
  uint32_t next_id;
  bool gl;  // a GL context exists: display lists may be compiled
};
extern model_manager models;

// From the cache or loaded (nullptr on failure). "@" names also get their
// "_lod" variants.
model *model_get(const char *name);
// The cached model with this id, or nullptr.
model *model_by_id(uint32_t id);
const char *model_name(const model *m);

// Reads one ".jm" file; nullptr when it can't be opened, has a bad version or
// is left with no mesh. No GL: display lists are compiled by model_get.
model *model_read(const char *name);
void model_free(model *m);  // the whole chain, its variants and display lists

// The variant the camera's distance to `position` selects.
const model *model_choose_lod(const model *m, const float position[3]);
// The last variant of the chain (the model itself when it has none).
const model *model_coarsest(const model *m);
// The `level`th variant down the chain (0 the model itself), or the
// coarsest when the chain is shorter.
const model *model_variant_at(const model *m, int level);
// Whichever of two variants of one chain is coarser (later in it).
const model *model_coarser(const model *a, const model *b);
void model_draw_lit(const model *m, const float position[3], const model_bones *bones);
// `camera_rotation`: the camera's 3x3 rotation as rows.
void model_draw_env(const model *m, const float position[3], const float camera_rotation[9], const model_bones *bones);
// The same passes for a variant already chosen (no distance rule).
void model_draw_lit_variant(const model *variant, const model_bones *bones);
void model_draw_env_variant(const model *variant, const float camera_rotation[9], const model_bones *bones);

// Skins one mesh from its rest pose; a different bone count leaves it alone.
void model_skin(model_mesh *mesh, const model_bones *bones);
// Environment texture coordinates on the processor: eye-space positions and
// normals (from `modelview`, column-major) reflected and turned by the camera rotation.
void model_env_coords(model_mesh *mesh, const float modelview[16], const float camera_rotation[9]);
void model_compute_tangents(model_mesh *mesh);

// POV-Ray "mesh2" text of one mesh.
bool model_write_pov(const model_mesh *mesh, data_stream *s);

void model_new_generation();
void delete_stale_models();
void models_release_all();
