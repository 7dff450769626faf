// The five GLSL programs and the small services the drawing code uses to
// switch between them. Slot 0 is the fixed-function pipeline; slots 1..5 are
// "lit", "env", "norm_lit", "norm_env", "norm_spec_lit". The programs read
// the fixed-function light 0, material, light-model and fog state, so drawing
// code sets those as for fixed-function GL. Main thread (GL context) only.
#pragma once

#include <cstdint>

enum {
  PROGRAM_NONE = 0,
  PROGRAM_LIT = 1,
  PROGRAM_ENV = 2,
  PROGRAM_NORM_LIT = 3,
  PROGRAM_NORM_ENV = 4,
  PROGRAM_NORM_SPEC_LIT = 5,
  PROGRAM_SLOTS = 6,
};

struct shader_slot {
  uint32_t program, vertex_shader, fragment_shader;  // 0 when not built
};

struct shader_state {
  shader_slot slots[PROGRAM_SLOTS];
  int current;             // the bound slot, 0 at start
  int32_t shader_changes;  // program switches; the world pass resets it per frame
  int env_location[2];     // envmat in programs 2 and 4, -1 until looked up
};
extern shader_state shaders;

// Builds programs 1..5 in order, stopping at the first failure, which deletes
// every object built; logs the driver's status text. Needs the vertex-shader
// extension. False: the renderer stays on the fixed-function path.
bool build_shader_programs();
// Deletes every program and shader object; slot 0 current.
void delete_shader_programs();
// Makes a slot current; an index outside 0..5 is ignored. Binds and counts
// only on a change.
void select_program(int index);
// Loads the camera's 3x3 rotation (rows) into envmat of programs 2 and 4, then
// selects program 0.
void set_env_matrix(const float rows[9]);
// Binds a lit material's texture units and selects "lit", "norm_lit" or
// "norm_spec_lit"; without shaders only binds the base texture.
void bind_lit_material(uint32_t base, uint32_t normal_map, uint32_t specular_map);
// Binds an environment material's normal map on unit 1 and selects "env" or
// "norm_env"; nothing without shaders.
void bind_env_material(uint32_t normal_map);

// Tests replace one program's source (nullptr restores the built-in one).
void shader_source_override(int index, const char *vertex, const char *fragment);
