// What the GL driver offers, probed once after the context exists, and the
// extension entry points the renderer calls. Every optional path degrades to
// fixed-function GL 1.x: drawing code tests the flags here, never the driver.
// Fixed from start-up to exit. Main thread (the GL context's) only.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

struct gl_caps_record {
  const char *vendor, *renderer, *version, *extensions;  // "NULL" where the driver gives none
  bool has_generate_mipmap;     // present and ground_mipmaps Yes
  bool has_framebuffer_object;  // present and use_fbo Yes
  bool has_multitexture;
  bool has_vertex_shader;       // present and use_shader Yes
  bool shaders_active;          // all five programs built: the shader path
  bool shader_detected, fbo_detected;  // raw presence, before the settings
  int texture_units;            // 1 without multitexture
  // The pixels are drawn by the CPU (llvmpipe, softpipe, swrast): work queued
  // behind other work holds its memory until the driver next reuses it.
  bool software_rasteriser;
};
extern gl_caps_record gl_caps;

// The extension entry points, resolved by name (nullptr when unresolved).
struct gl_procs_table {
  PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
  PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;
  PFNGLMULTITEXCOORD3FVARBPROC glMultiTexCoord3fvARB;
  PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT;
  PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT;
  PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT;
  PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT;
  PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT;
  PFNGLGENERATEMIPMAPEXTPROC glGenerateMipmapEXT;
  PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB;
  PFNGLSHADERSOURCEARBPROC glShaderSourceARB;
  PFNGLCOMPILESHADERARBPROC glCompileShaderARB;
  PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB;
  PFNGLATTACHOBJECTARBPROC glAttachObjectARB;
  PFNGLLINKPROGRAMARBPROC glLinkProgramARB;
  PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB;
  PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB;
  PFNGLGETINFOLOGARBPROC glGetInfoLogARB;
  PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB;
  PFNGLUNIFORM1IARBPROC glUniform1iARB;
  PFNGLUNIFORMMATRIX3FVARBPROC glUniformMatrix3fvARB;
  PFNGLDETACHOBJECTARBPROC glDetachObjectARB;
  PFNGLDELETEOBJECTARBPROC glDeleteObjectARB;
  PFNGLFENCESYNCPROC glFenceSync;
  PFNGLCLIENTWAITSYNCPROC glClientWaitSync;
  PFNGLDELETESYNCPROC glDeleteSync;
};
extern gl_procs_table gl_procs;

// True when name is a whole word of the space-separated extension string; a
// name holding a space is never present.
bool gl_extension_present(const char *extensions, const char *name);

// Fills gl_caps from the current context, resolves the entry points, logs the
// identification strings, applies the ground_mipmaps / use_fbo / use_shader
// settings and builds the shader programs when they are wanted and possible.
void probe_gl_capabilities();

// The start-up GL state: clear colour (0.196078, 0.6, 0.8, 0) and a clear,
// back-face culling, pixel alignment 1, flat shading when asked ("--fugly").
void set_initial_gl_state(bool flat_shading);
