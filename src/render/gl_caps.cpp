/*
 * Probes the GL context once it exists: its strings, whether it is a software rasteriser, its
 * extensions and texture units, and the entry points of gl_procs by name. Each optional path needs
 * both the driver's extension and its setting selected as 1, while the *_detected fields keep the
 * driver side alone. Shader programs are built last, and shaders_active holds whether that worked.
 * set_initial_gl_state then sets the clear colour, culling, pixel alignment and shading model.
 */
#include "render/gl_caps.h"

#include <cstddef>
#include <cstring>

#include "config/settings.h"
#include "platform/log.h"
#include "platform/video.h"
#include "render/shader_programs.h"

gl_caps_record gl_caps;
gl_procs_table gl_procs;

bool gl_extension_present(const char *extensions, const char *name) {
  // An empty name or one holding a space cannot be a single token, so it is refused.
  if (!extensions || !name || !*name || strchr(name, ' ')) return false;
  size_t n = strlen(name);
  // A hit counts only as a whole space-separated token: GL_EXT_framebuffer inside
  // GL_EXT_framebuffer_object fails the end check and the search moves on one byte.
  for (const char *p = strstr(extensions, name); p; p = strstr(p + 1, name)) {
    bool starts = p == extensions || p[-1] == ' ';
    bool ends = p[n] == ' ' || p[n] == 0;
    if (starts && ends) return true;
  }
  return false;
}

static const char *gl_text(GLenum which) {
  const GLubyte *s = glGetString(which);
  // glGetString can return null; "NULL" keeps strstr and the log from receiving a null pointer.
  return s ? (const char *)s : "NULL";
}

// Each entry pairs a procedure's name with the offset of its pointer in gl_procs, so one loop
// fills the whole table.
#define GL_PROC_ENTRY(fn) {#fn, offsetof(gl_procs_table, fn)}
static const struct {
  const char *name;
  size_t offset;
} GL_PROC_NAMES[] = {
    GL_PROC_ENTRY(glActiveTextureARB),       GL_PROC_ENTRY(glClientActiveTextureARB),
    GL_PROC_ENTRY(glMultiTexCoord3fvARB),    GL_PROC_ENTRY(glGenFramebuffersEXT),
    GL_PROC_ENTRY(glBindFramebufferEXT),     GL_PROC_ENTRY(glFramebufferTexture2DEXT),
    GL_PROC_ENTRY(glCheckFramebufferStatusEXT), GL_PROC_ENTRY(glDeleteFramebuffersEXT),
    GL_PROC_ENTRY(glGenerateMipmapEXT),      GL_PROC_ENTRY(glCreateShaderObjectARB),
    GL_PROC_ENTRY(glShaderSourceARB),        GL_PROC_ENTRY(glCompileShaderARB),
    GL_PROC_ENTRY(glCreateProgramObjectARB), GL_PROC_ENTRY(glAttachObjectARB),
    GL_PROC_ENTRY(glLinkProgramARB),         GL_PROC_ENTRY(glUseProgramObjectARB),
    GL_PROC_ENTRY(glGetObjectParameterivARB), GL_PROC_ENTRY(glGetInfoLogARB),
    GL_PROC_ENTRY(glGetUniformLocationARB),  GL_PROC_ENTRY(glUniform1iARB),
    GL_PROC_ENTRY(glUniformMatrix3fvARB),    GL_PROC_ENTRY(glDetachObjectARB),
    GL_PROC_ENTRY(glDeleteObjectARB),        GL_PROC_ENTRY(glFenceSync),
    GL_PROC_ENTRY(glClientWaitSync),         GL_PROC_ENTRY(glDeleteSync),
};

static void resolve_procs() {
  // Zeroed first: a procedure the platform does not return stays null, which callers such as
  // frame_limit_queue test before use.
  memset(&gl_procs, 0, sizeof gl_procs);
  for (const auto &e : GL_PROC_NAMES) {
    void *p = gl_proc_address(e.name);
    // memcpy stores the looked-up address into the field at that offset without casting between
    // object and function pointers.
    memcpy((char *)&gl_procs + e.offset, &p, sizeof p);
  }
}

void probe_gl_capabilities() {
  gl_caps = {};
  gl_caps.vendor = gl_text(GL_VENDOR);
  gl_caps.renderer = gl_text(GL_RENDERER);
  gl_caps.version = gl_text(GL_VERSION);
  gl_caps.extensions = gl_text(GL_EXTENSIONS);
  static const char *const software_names[] = {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"};
  // A renderer string holding any of these names marks a software rasteriser, which
  // frame_limit_queue needs before pacing frames.
  for (const char *name : software_names)
    if (strstr(gl_caps.renderer, name)) gl_caps.software_rasteriser = true;
  const char *ext = gl_caps.extensions;
  bool mipmap = gl_extension_present(ext, "GL_SGIS_generate_mipmap");
  bool fbo = gl_extension_present(ext, "GL_EXT_framebuffer_object");
  gl_caps.has_multitexture = gl_extension_present(ext, "GL_ARB_multitexture");
  bool fragment = gl_extension_present(ext, "GL_ARB_fragment_shader");
  bool vertex = gl_extension_present(ext, "GL_ARB_vertex_shader");
  // One unit unless multitexture is present; then the driver's count is taken.
  gl_caps.texture_units = 1;
  if (gl_caps.has_multitexture) {
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    log_printf("%d texture units\n", (int)units);
    gl_caps.texture_units = units;
  }
  // Resolved before build_shader_programs runs at the end of the probe.
  resolve_procs();
  log_printf("GL_VENDOR: %s\n", gl_caps.vendor);
  log_printf("GL_RENDERER: %s\n", gl_caps.renderer);
  log_printf("GL_VERSION: %s\n", gl_caps.version);
  log_printf("GL_EXTENSIONS: %s\n", gl_caps.extensions);
  gl_caps.shader_detected = fragment;
  gl_caps.fbo_detected = fbo;

  // The has_* flags also need the setting; fbo_detected and shader_detected record the driver
  // alone.
  gl_caps.has_generate_mipmap = mipmap && settings.ground_mipmaps.selected == 1;
  gl_caps.has_framebuffer_object = fbo && settings.use_fbo.selected == 1;
  bool want_shaders = settings.use_shader.selected == 1;
  gl_caps.has_vertex_shader = vertex && want_shaders;
  gl_caps.shaders_active = false;
  // Shaders go on only when wanted, the fragment-shader extension is present and the build
  // succeeds.
  if (want_shaders && fragment) gl_caps.shaders_active = build_shader_programs();
}

void set_initial_gl_state(bool flat_shading) {
  glClearColor(0.196078f, 0.6f, 0.8f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_CULL_FACE);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Unpack alignment 1 lets uploads read rows of any width without padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glShadeModel(flat_shading ? GL_FLAT : GL_SMOOTH);
}
