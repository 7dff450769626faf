/*
 * Builds the five GLSL programs from shared source pieces through the ARB shader-object calls,
 * keeps their handles in `shaders`, and switches between them. build_shader_programs compiles and
 * links every slot; on any failure it deletes them all and leaves fixed function in use. The
 * material binders choose a program from the maps that are present and bind those maps to units 1
 * and 2, leaving unit 0 active for the base texture. Index 0 means no program.
 */
#include "render/shader_programs.h"

#include <cstdlib>
#include <string>

#include "platform/log.h"
#include "render/gl_caps.h"

// Starts with empty slots, slot 0 current, and the env matrix locations not yet looked up.
shader_state shaders = {{}, 0, 0, {-1, -1}};

// Shared pieces. Eye space throughout; light 0 is a directional sun.
static const char LIT_VERTEX_HEAD[] =
    "varying vec3 normal, light, viewer;\n"
    "varying vec4 diffuse, ambient;\n";
// The light position is used as a direction (w ignored). Ambient alpha, capped at 1, becomes the
// output alpha in the fog piece.
static const char LIT_VERTEX_BODY[] =
    "  normal = normalize(gl_NormalMatrix * gl_Normal);\n"
    "  light = normalize(gl_LightSource[0].position.xyz);\n"
    "  vec4 eye = gl_ModelViewMatrix * gl_Vertex;\n"
    "  viewer = eye.xyz / eye.w;\n"
    "  diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;\n"
    "  ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient +\n"
    "            gl_LightModel.ambient * gl_FrontMaterial.ambient;\n"
    "  ambient.a = min(ambient.a, 1.0);\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "  gl_Position = ftransform();\n";
// The tangent comes in as texture coordinate set 1.
static const char TANGENT_VERTEX[] = "  tangent = normalize(gl_NormalMatrix * gl_MultiTexCoord1.xyz);\n";

// Removes the normal's component from the tangent and completes the basis with the bitangent. It
// then maps the normal-map texel from 0..1 to -1..1 before rotating it into eye space.
static const char NORMAL_MAP[] =
    "  vec3 t = normalize(tangent - n * dot(n, tangent));\n"
    "  vec3 b = cross(n, t);\n"
    "  vec3 s = texture2D(nmap, gl_TexCoord[0].st).xyz * 2.0 - 1.0;\n"
    "  n = normalize(mat3(t, b, n) * s);\n";

// Light from behind the surface gives neither diffuse nor specular. The ambient-plus-diffuse sum
// is modulated by the base texture before specular is added, so highlights stay untinted.
static const char LIT_FRAGMENT_LIGHT[] =
    "  float ndl = dot(n, light);\n"
    "  float rdl = max(dot(reflect(normalize(viewer), n), light), 0.0);\n"
    "  if (ndl < 0.0) { ndl = 0.0; rdl = 0.0; }\n"
    "  vec4 base = texture2D(tex, gl_TexCoord[0].st);\n"
    "  vec4 colour = ambient;\n"
    "  colour.rgb += diffuse.rgb * ndl;\n"
    "  colour *= base;\n";
static const char LIT_SPECULAR[] =
    "  colour.rgb += gl_FrontMaterial.specular.rgb * gl_LightSource[0].specular.rgb *\n"
    "                pow(rdl, gl_FrontMaterial.shininess);\n";
// An alpha of 1.0 in the specular map means "the material's own shininess".
static const char MAP_SPECULAR[] =
    "  vec4 sm = texture2D(smap, gl_TexCoord[0].st);\n"
    "  float e = sm.a * 128.0 + 0.125;\n"
    "  if (e >= 127.875) e = gl_FrontMaterial.shininess;\n"
    "  colour.rgb += sm.rgb * gl_LightSource[0].specular.rgb * pow(rdl, e);\n";
// Per-pixel exponential fog, as GL_EXP computes it.
static const char LIT_FOG[] =
    "  float z = gl_FragCoord.z / gl_FragCoord.w;\n"
    "  float f = clamp(exp2(-1.4426950408889634 * gl_Fog.density * z), 0.0, 1.0);\n"
    "  colour.rgb = mix(gl_Fog.color.rgb, colour.rgb, f);\n"
    "  colour.a = ambient.a * base.a;\n"
    "  gl_FragColor = colour;\n";

// The environment programs take the vertex colour rather than material lighting.
static const char ENV_VERTEX_HEAD[] = "varying vec3 normal, viewer;\nvarying vec4 colour;\n";
static const char ENV_VERTEX_BODY[] =
    "  normal = normalize(gl_NormalMatrix * gl_Normal);\n"
    "  vec4 eye = gl_ModelViewMatrix * gl_Vertex;\n"
    "  viewer = eye.xyz / eye.w;\n"
    "  colour = gl_Color;\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "  gl_Position = ftransform();\n";
// An angular map centred on world +y; its edge circle is straight down.
static const char ENV_LOOKUP[] =
    "  vec3 v = normalize(envmat * reflect(normalize(viewer), n));\n"
    "  float r = length(v.xz);\n"
    "  vec2 d = r > 1e-6 ? v.xz / r : vec2(1.0, 0.0);\n"
    "  vec2 uv = d * acos(clamp(v.y, -1.0, 1.0)) * 0.15915494309189535 + 0.5;\n"
    "  gl_FragColor = texture2D(tex, uv) * colour;\n";

struct program_source {
  const char *name;
  std::string vertex, fragment;
};

// The tangent varying is declared only for the normal-mapped programs.
static std::string lit_vertex(bool tangent) {
  std::string s = LIT_VERTEX_HEAD;
  if (tangent) s += "varying vec3 tangent;\n";
  s += "void main() {\n";
  s += LIT_VERTEX_BODY;
  if (tangent) s += TANGENT_VERTEX;
  return s + "}\n";
}

// Repeats the vertex head so the varyings match by name. The specular-map piece replaces the
// material specular term rather than adding to it.
static std::string lit_fragment(bool normal_map, bool specular_map) {
  std::string s = "uniform sampler2D tex;\n";
  if (normal_map) s += "uniform sampler2D nmap;\nvarying vec3 tangent;\n";
  if (specular_map) s += "uniform sampler2D smap;\n";
  s += LIT_VERTEX_HEAD;
  s += "void main() {\n  vec3 n = normalize(normal);\n";
  if (normal_map) s += NORMAL_MAP;
  s += LIT_FRAGMENT_LIGHT;
  s += specular_map ? MAP_SPECULAR : LIT_SPECULAR;
  s += LIT_FOG;
  return s + "}\n";
}

static std::string env_vertex(bool tangent) {
  std::string s = ENV_VERTEX_HEAD;
  if (tangent) s += "varying vec3 tangent;\n";
  s += "void main() {\n";
  s += ENV_VERTEX_BODY;
  if (tangent) s += TANGENT_VERTEX;
  return s + "}\n";
}

// The env programs are unlit: only the normal, optionally bumped, steers the reflection lookup.
static std::string env_fragment(bool normal_map) {
  std::string s = "uniform sampler2D tex;\nuniform mat3 envmat;\n";
  if (normal_map) s += "uniform sampler2D nmap;\nvarying vec3 tangent;\n";
  s += ENV_VERTEX_HEAD;
  s += "void main() {\n  vec3 n = normalize(normal);\n";
  if (normal_map) s += NORMAL_MAP;
  s += ENV_LOOKUP;
  return s + "}\n";
}

// Slot 0 has no source and is never built, so its program handle stays 0 and selecting it returns
// to fixed function.
static const char *const PROGRAM_NAMES[PROGRAM_SLOTS] = {"", "lit", "env", "norm_lit", "norm_env", "norm_spec_lit"};
static const char *override_vertex[PROGRAM_SLOTS], *override_fragment[PROGRAM_SLOTS];

// Only the pointers are kept, so the strings must outlive the next build. Slot 0 cannot be
// overridden, and nullptr restores the built-in stage.
void shader_source_override(int index, const char *vertex, const char *fragment) {
  if (index < 1 || index >= PROGRAM_SLOTS) return;
  override_vertex[index] = vertex;
  override_fragment[index] = fragment;
}

// The default case assembles the normal- and specular-mapped lit pair. An override replaces its
// stage after assembly, so it ignores the pieces entirely.
static program_source source_for(int index) {
  program_source p{PROGRAM_NAMES[index], {}, {}};
  switch (index) {
    case PROGRAM_LIT: p.vertex = lit_vertex(false), p.fragment = lit_fragment(false, false); break;
    case PROGRAM_ENV: p.vertex = env_vertex(false), p.fragment = env_fragment(false); break;
    case PROGRAM_NORM_LIT: p.vertex = lit_vertex(true), p.fragment = lit_fragment(true, false); break;
    case PROGRAM_NORM_ENV: p.vertex = env_vertex(true), p.fragment = env_fragment(true); break;
    default: p.vertex = lit_vertex(true), p.fragment = lit_fragment(true, true); break;
  }
  if (override_vertex[index]) p.vertex = override_vertex[index];
  if (override_fragment[index]) p.fragment = override_fragment[index];
  return p;
}

// Logs the object's information log when it has one ("%s for %s:\n%s\n").
static void log_status(GLhandleARB object, const char *what, const char *name) {
  GLint length = 0;
  gl_procs.glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
  if (length < 1) return;
  char *text = (char *)malloc((size_t)length + 1);
  if (!text) return;
  GLsizei got = 0;
  gl_procs.glGetInfoLogARB(object, length, &got, text);
  // Terminates at the returned count, never past the buffer.
  text[got < length ? got : length] = 0;
  log_printf("%s for %s:\n%s\n", what, name, text);
  free(text);
}

// The log is printed before the status check, so warnings also show for shaders that compile.
static bool compile(GLhandleARB shader, const std::string &source, const char *what, const char *name) {
  const GLcharARB *text = source.c_str();
  gl_procs.glShaderSourceARB(shader, 1, &text, nullptr);
  gl_procs.glCompileShaderARB(shader);
  log_status(shader, what, name);
  GLint ok = 0;
  gl_procs.glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &ok);
  return ok != 0;
}

// Shader handles are stored in the slot as soon as they are created, so after a failed compile or
// link the caller's delete_shader_programs frees them.
static bool build_one(int index) {
  program_source src = source_for(index);
  shader_slot &slot = shaders.slots[index];
  slot.vertex_shader = gl_procs.glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
  slot.fragment_shader = gl_procs.glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
  if (!compile(slot.vertex_shader, src.vertex, "vertex shader status", src.name)) return false;
  if (!compile(slot.fragment_shader, src.fragment, "fragment shader status", src.name)) return false;
  slot.program = gl_procs.glCreateProgramObjectARB();
  gl_procs.glAttachObjectARB(slot.program, slot.vertex_shader);
  gl_procs.glAttachObjectARB(slot.program, slot.fragment_shader);
  gl_procs.glLinkProgramARB(slot.program);
  log_status(slot.program, "link status", src.name);
  GLint ok = 0;
  gl_procs.glGetObjectParameterivARB(slot.program, GL_OBJECT_LINK_STATUS_ARB, &ok);
  return ok != 0;
}

// All of these entry points must be loaded before any program is built or any GL object is
// deleted.
static bool procs_ready() {
  const gl_procs_table &g = gl_procs;
  return g.glCreateShaderObjectARB && g.glShaderSourceARB && g.glCompileShaderARB && g.glCreateProgramObjectARB &&
         g.glAttachObjectARB && g.glLinkProgramARB && g.glUseProgramObjectARB && g.glGetObjectParameterivARB &&
         g.glGetInfoLogARB && g.glGetUniformLocationARB && g.glUniform1iARB && g.glUniformMatrix3fvARB &&
         g.glDetachObjectARB && g.glDeleteObjectARB;
}

void delete_shader_programs() {
  if (procs_ready()) {
    if (shaders.current != 0) gl_procs.glUseProgramObjectARB(0);
    for (shader_slot &s : shaders.slots) {
      if (s.program && s.vertex_shader) gl_procs.glDetachObjectARB(s.program, s.vertex_shader);
      if (s.program && s.fragment_shader) gl_procs.glDetachObjectARB(s.program, s.fragment_shader);
      if (s.vertex_shader) gl_procs.glDeleteObjectARB(s.vertex_shader);
      if (s.fragment_shader) gl_procs.glDeleteObjectARB(s.fragment_shader);
      if (s.program) gl_procs.glDeleteObjectARB(s.program);
    }
  }
  // Reset even when the entry points are missing, so the state never points at old handles.
  for (shader_slot &s : shaders.slots) s = {};
  shaders.current = 0;
  shaders.env_location[0] = shaders.env_location[1] = -1;
}

// A uniform can only be set on the program in use, so this selects the program, sets the unit, and
// leaves program 0 selected.
static void set_sampler(int index, const char *name, int unit) {
  select_program(index);
  GLint at = gl_procs.glGetUniformLocationARB(shaders.slots[index].program, name);
  if (at != -1) gl_procs.glUniform1iARB(at, unit);
  select_program(0);
}

bool build_shader_programs() {
  delete_shader_programs();
  if (!gl_caps.has_vertex_shader || !procs_ready()) return false;
  for (int i = 1; i < PROGRAM_SLOTS; i++) {
    // One failure deletes every program, so either all five slots are built or none are.
    if (!build_one(i)) {
      delete_shader_programs();
      return false;
    }
  }
  // `tex` is not set and so stays on unit 0, the sampler default. Normal maps read unit 1 and
  // specular maps unit 2, matching bind_lit_material.
  set_sampler(PROGRAM_NORM_LIT, "nmap", 1);
  set_sampler(PROGRAM_NORM_ENV, "nmap", 1);
  set_sampler(PROGRAM_NORM_SPEC_LIT, "nmap", 1);
  set_sampler(PROGRAM_NORM_SPEC_LIT, "smap", 2);
  return true;
}

void select_program(int index) {
  // Out-of-range indices and the current index are ignored, so shader_changes counts only real
  // switches. The index is recorded even if the entry point is missing.
  if (index < 0 || index >= PROGRAM_SLOTS || index == shaders.current) return;
  if (gl_procs.glUseProgramObjectARB) gl_procs.glUseProgramObjectARB(shaders.slots[index].program);
  shaders.current = index;
  shaders.shader_changes++;
}

// Transposes row-major input into GL's column-major layout: rows[1], the first row's second entry,
// lands in columns[3].
void set_env_matrix(const float rows[9]) {
  // GL wants columns; the caller gives the rows of the view rotation.
  float columns[9];
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) columns[c * 3 + r] = rows[r * 3 + c];
  static const int PROGRAMS[2] = {PROGRAM_ENV, PROGRAM_NORM_ENV};
  for (int k = 0; k < 2; k++) {
    int index = PROGRAMS[k];
    if (!shaders.slots[index].program) continue;
    select_program(index);
    // The location is looked up once per program and cached. -1 means either not yet looked up or
    // absent, so an absent uniform is searched for on every call.
    if (shaders.env_location[k] == -1)
      shaders.env_location[k] = gl_procs.glGetUniformLocationARB(shaders.slots[index].program, "envmat");
    if (shaders.env_location[k] != -1) gl_procs.glUniformMatrix3fvARB(shaders.env_location[k], 1, GL_FALSE, columns);
  }
  select_program(0);
}

// Binds a map on a unit and enables 2D texturing there, or disables it.
static void unit_map(GLenum unit, uint32_t texture) {
  // Leaves this unit active, so callers switch back to unit 0 afterwards.
  gl_procs.glActiveTextureARB(unit);
  if (texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
}

void bind_lit_material(uint32_t base, uint32_t normal_map, uint32_t specular_map) {
  // Without shaders only the base texture is bound, on whatever unit is active.
  if (!gl_caps.shaders_active) {
    glBindTexture(GL_TEXTURE_2D, base);
    return;
  }
  // A specular map only counts with a normal map.
  unit_map(GL_TEXTURE2_ARB, normal_map && specular_map ? specular_map : 0);
  unit_map(GL_TEXTURE1_ARB, normal_map);
  // Units 2 and 1 are set first; reactivating unit 0 here makes the base bind below land there.
  gl_procs.glActiveTextureARB(GL_TEXTURE0_ARB);
  if (normal_map && specular_map)
    select_program(PROGRAM_NORM_SPEC_LIT);
  else if (normal_map)
    select_program(PROGRAM_NORM_LIT);
  else
    select_program(PROGRAM_LIT);
  glBindTexture(GL_TEXTURE_2D, base);
}

void bind_env_material(uint32_t normal_map) {
  // Binds no base texture; the environment picture is the caller's to bind on unit 0.
  if (!gl_caps.shaders_active) return;
  unit_map(GL_TEXTURE1_ARB, normal_map);
  gl_procs.glActiveTextureARB(GL_TEXTURE0_ARB);
  select_program(normal_map ? PROGRAM_NORM_ENV : PROGRAM_ENV);
}
