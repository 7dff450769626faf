/*
 * Tests extension-name matching on plain strings, and the renderer's start-up, shader programs and
 * material binding inside one offscreen GL window. gl_fixture opens that window once per suite.
 * Each test then calls render_startup itself, and TearDown shuts the renderer down, drops shader
 * source overrides and resets the log, so no state carries over. The drawing tests compare shader
 * output with fixed-function output, or decode texture coordinates from pixel colours. A final
 * test installs the headless video backend, where a window opens but the renderer does not start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "config/settings.h"
#include "platform/log.h"
#include "platform/video.h"
#include "render/frame.h"
#include "render/gl_caps.h"
#include "render/shader_programs.h"
#include "support/test_env.h"

namespace {

// A name matches only as a whole space-separated word. Prefixes, suffixes, names containing a
// space, an empty name and the literal string "NULL" as the list all fail.
TEST(gl_extension_present, whole_words_only) {
  const char *ext = "GL_ARB_multitexture GL_EXT_abgr GL_ARB_multitexture2 XGL_EXT_bgra GL_EXT_bgra_x GL_last";
  struct {
    const char *list, *name;
    bool present;
  } cases[] = {
      {ext, "GL_ARB_multitexture", true},   // at the start
      {ext, "GL_EXT_abgr", true},           // in the middle
      {ext, "GL_last", true},               // at the end
      {ext, "GL_ARB_multi", false},         // a prefix of a longer name
      {ext, "GL_EXT_bgra", false},          // only as a suffix or a prefix
      {ext, "texture2", false},             // the end of a word
      {ext, "GL_EXT_abgr GL_ARB", false},   // a name with a space
      {ext, "", false},
      {"NULL", "GL_ARB_multitexture", false},
      {"GL_ARB_multitexture2 GL_ARB_multitexture", "GL_ARB_multitexture", true},  // a later occurrence counts
  };
  // The last case shows that the search keeps going after a longer word merely begins with the
  // name.
  for (const auto &c : cases) EXPECT_EQ(gl_extension_present(c.list, c.name), c.present) << c.name;
}

// One offscreen window with a GL context for the whole program; each test
// starts the renderer afresh with its own log.
struct gl_fixture : ::testing::Test {
  temp_dir dir;
  std::string log_path;
  // This is set once per suite. SetUp asserts it, so each test fails early if the window could not
  // be opened.
  static bool window;

  static void SetUpTestSuite() {
    video_install(&sdl_video);
    window = window_open("Korvath", 64, 64, 32, false);
  }
  static void TearDownTestSuite() {
    window_close();
    video_install(nullptr);
  }
  void SetUp() override {
    ASSERT_TRUE(window);
    log_reset();
    log_path = dir.file("log.txt");
    // Each test's log goes to its own file through KOBA_LOGFILE, and log() reads that file back to
    // check what start-up wrote.
    setenv("KOBA_LOGFILE", log_path.c_str(), 1);
    // Defaults are restored because settings_switch_paths_off_but_detection_stays turns three
    // settings off.
    settings_defaults();
  }
  void TearDown() override {
    render_shutdown();
    // Slot 0 is skipped, matching the loop over slots 1.. in the first test. Clearing overrides
    // keeps one test's broken shader out of later tests.
    for (int i = 1; i < PROGRAM_SLOTS; i++) shader_source_override(i, nullptr, nullptr);
    log_reset();
    unsetenv("KOBA_LOGFILE");
  }
  std::string log() { return read_file(log_path); }
  // glReadPixels counts y from the bottom row of the window.
  static void pixel(int x, int y, unsigned char out[3]) {
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, out);
  }
};
bool gl_fixture::window;

// On this context every path is detected and enabled, and each program slot from 1 upward holds a
// linked program. The log records the unit count and the full extension string, and contains no
// "status for" lines. Pixel (10, 10) still shows the clear colour 50, 153, 204 that start-up
// leaves.
TEST_F(gl_fixture, finds_every_extension_and_builds_the_programs) {
  ASSERT_TRUE(render_startup(false));
  EXPECT_TRUE(gl_caps.has_generate_mipmap);
  EXPECT_TRUE(gl_caps.has_framebuffer_object);
  EXPECT_TRUE(gl_caps.has_multitexture);
  EXPECT_TRUE(gl_caps.has_vertex_shader);
  EXPECT_TRUE(gl_caps.shader_detected);
  EXPECT_TRUE(gl_caps.fbo_detected);
  EXPECT_EQ(gl_caps.texture_units, 8);
  EXPECT_TRUE(gl_caps.shaders_active);
  for (int i = 1; i < PROGRAM_SLOTS; i++) EXPECT_NE(shaders.slots[i].program, 0u) << i;
  std::string text = log();
  EXPECT_NE(text.find("] 8 texture units\n"), std::string::npos);
  EXPECT_NE(text.find("] GL_EXTENSIONS: " + std::string(gl_caps.extensions) + "\n"), std::string::npos);
  EXPECT_EQ(text.find("status for"), std::string::npos);  // clean compiles log nothing
  unsigned char c[3];
  pixel(10, 10, c);  // the start-up clear
  EXPECT_NEAR(c[0], 50, 1);
  EXPECT_NEAR(c[1], 153, 1);
  EXPECT_NEAR(c[2], 204, 1);
}

// The detected flags stay true, while the has_ flags and shaders_active follow the settings.
// Program slot 0 included, no program is built, so no compile status is logged.
TEST_F(gl_fixture, settings_switch_paths_off_but_detection_stays) {
  settings.use_shader.selected = 0;
  settings.use_fbo.selected = 0;
  settings.ground_mipmaps.selected = 0;
  ASSERT_TRUE(render_startup(false));
  EXPECT_FALSE(gl_caps.shaders_active);
  EXPECT_FALSE(gl_caps.has_vertex_shader);
  EXPECT_FALSE(gl_caps.has_framebuffer_object);
  EXPECT_FALSE(gl_caps.has_generate_mipmap);
  EXPECT_TRUE(gl_caps.shader_detected);
  EXPECT_TRUE(gl_caps.fbo_detected);
  for (int i = 0; i < PROGRAM_SLOTS; i++) EXPECT_EQ(shaders.slots[i].program, 0u);
  EXPECT_EQ(log().find("status"), std::string::npos);
}

// One failing fragment shader discards every program and shader object, not just norm_lit's, and
// shaders_active ends false. The log holds norm_lit's fragment status but no link status, and
// nothing mentions norm_env.
TEST_F(gl_fixture, a_broken_shader_logs_its_status_and_leaves_no_program) {
  shader_source_override(PROGRAM_NORM_LIT, nullptr, "void main() { gl_FragColor = undefined_thing; }\n");
  ASSERT_TRUE(render_startup(false));
  EXPECT_FALSE(gl_caps.shaders_active);
  for (int i = 0; i < PROGRAM_SLOTS; i++) {
    EXPECT_EQ(shaders.slots[i].program, 0u);
    EXPECT_EQ(shaders.slots[i].vertex_shader, 0u);
    EXPECT_EQ(shaders.slots[i].fragment_shader, 0u);
  }
  std::string text = log();
  EXPECT_NE(text.find("fragment shader status for norm_lit:\n"), std::string::npos);
  EXPECT_EQ(text.find("link status for norm_lit"), std::string::npos);
  EXPECT_EQ(text.find("norm_env"), std::string::npos);
}

// shader_changes counts real binds, so selecting 2 twice counts once. Selecting 6 and -1 leaves
// current at 2 and adds no change. Selecting 0 unbinds, and GL then reports program 0.
TEST_F(gl_fixture, select_program_binds_only_on_a_change) {
  ASSERT_TRUE(render_startup(false));
  shaders.shader_changes = 0;
  select_program(2);
  select_program(2);
  EXPECT_EQ(shaders.shader_changes, 1);
  GLint bound = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
  EXPECT_EQ((GLuint)bound, shaders.slots[2].program);
  select_program(6);
  select_program(-1);
  EXPECT_EQ(shaders.current, 2);
  EXPECT_EQ(shaders.shader_changes, 1);
  select_program(0);
  glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
  EXPECT_EQ(bound, 0);
}

// Enable state belongs to each texture unit, so the helper switches to that unit to read it, then
// goes back to unit 0 as the binders leave it.
bool unit_enabled(GLenum unit) {
  gl_procs.glActiveTextureARB(unit);
  bool on = glIsEnabled(GL_TEXTURE_2D);
  gl_procs.glActiveTextureARB(GL_TEXTURE0_ARB);
  return on;
}

// A normal map enables unit 1 and a specular map unit 2, but a specular map alone is ignored.
// After every call, unit 0 is active and holds the base texture.
TEST_F(gl_fixture, material_binders_choose_units_and_programs) {
  ASSERT_TRUE(render_startup(false));
  GLuint t[3];
  glGenTextures(3, t);
  struct {
    GLuint normal, specular;
    int program;
    bool unit1, unit2;
  } lit[] = {
      {0, 0, PROGRAM_LIT, false, false},
      {t[1], 0, PROGRAM_NORM_LIT, true, false},
      {0, t[2], PROGRAM_LIT, false, false},  // a specular map needs a normal map
      {t[1], t[2], PROGRAM_NORM_SPEC_LIT, true, true},
  };
  for (const auto &c : lit) {
    bind_lit_material(t[0], c.normal, c.specular);
    EXPECT_EQ(shaders.current, c.program) << c.normal << " " << c.specular;
    EXPECT_EQ(unit_enabled(GL_TEXTURE1_ARB), c.unit1);
    EXPECT_EQ(unit_enabled(GL_TEXTURE2_ARB), c.unit2);
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(active, (GLint)GL_TEXTURE0_ARB);
    EXPECT_EQ((GLuint)bound, t[0]);
  }
  bind_env_material(t[1]);
  EXPECT_EQ(shaders.current, PROGRAM_NORM_ENV);
  EXPECT_TRUE(unit_enabled(GL_TEXTURE1_ARB));
  bind_env_material(0);
  EXPECT_EQ(shaders.current, PROGRAM_ENV);
  EXPECT_FALSE(unit_enabled(GL_TEXTURE1_ARB));
  select_program(0);
  // Without shaders only the base texture is bound.
  gl_caps.shaders_active = false;
  bind_lit_material(t[2], t[1], t[0]);
  EXPECT_EQ(shaders.current, 0);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ((GLuint)bound, t[2]);
  bind_env_material(t[1]);
  EXPECT_EQ(shaders.current, 0);
  glDeleteTextures(3, t);
}

// A 4 x 4 white texture with nearest filtering, so it leaves the lit colour unchanged under
// GL_MODULATE.
GLuint white_texture() {
  GLuint t;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  unsigned char white[4 * 4 * 4];
  memset(white, 255, sizeof white);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return t;
}

// A lit, fogged quad ten feet ahead, drawn once by each pipeline.
void draw_lit_quad() {
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.1, 0.1, -0.1, 0.1, 0.1, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  glTexCoord2f(0.5f, 0.5f);
  glVertex3f(-20, -20, -10);
  glVertex3f(20, -20, -10);
  glVertex3f(20, 20, -10);
  glVertex3f(-20, 20, -10);
  glEnd();
}

// The same quad is drawn first with fixed-function state, then through bind_lit_material's
// program. The two centre pixels must agree within 2 levels per channel.
TEST_F(gl_fixture, lit_program_matches_fixed_function_light_and_fog) {
  ASSERT_TRUE(render_startup(false));
  ASSERT_TRUE(gl_caps.shaders_active);
  GLuint tex = white_texture();
  glDisable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  float sun[4] = {0.3f, 0.4f, 0.866f, 0};
  float diffuse[4] = {0.8f, 0.7f, 0.6f, 1}, ambient[4] = {0.2f, 0.25f, 0.3f, 1}, black[4] = {0, 0, 0, 1};
  float model_ambient[4] = {0.1f, 0.1f, 0.1f, 1};
  float m_diffuse[4] = {0.9f, 0.8f, 0.5f, 1}, m_ambient[4] = {0.7f, 0.6f, 0.9f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, sun);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_SPECULAR, black);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model_ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m_diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m_ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 10);
  float fog[4] = {0.9f, 0.2f, 0.4f, 1};
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_EXP);
  glFogf(GL_FOG_DENSITY, 0.05f);
  glFogfv(GL_FOG_COLOR, fog);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  draw_lit_quad();
  unsigned char fixed[3], shaded[3];
  pixel(32, 32, fixed);
  bind_lit_material(tex, 0, 0);
  draw_lit_quad();
  pixel(32, 32, shaded);
  select_program(0);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(shaded[i], fixed[i], 2) << i;
  // A red level above 40 rules out both draws matching only because nothing was drawn.
  EXPECT_GT(fixed[0], 40);  // something lit was drawn

  glDisable(GL_FOG);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glDeleteTextures(1, &tex);
}

// Texel (x, y) of a 64 x 64 map holds (4x, 4y): the read colour tells where
// the lookup landed.
GLuint position_texture() {
  static unsigned char rgb[64 * 64 * 3];
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      rgb[(y * 64 + x) * 3] = (unsigned char)(x * 4);
      rgb[(y * 64 + x) * 3 + 1] = (unsigned char)(y * 4);
      rgb[(y * 64 + x) * 3 + 2] = 0;
    }
  GLuint t;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return t;
}

// A small quad straight ahead whose normal reflects the view ray into the
// given eye direction; returns where the lookup landed (u, v).
void env_lookup(float nx, float ny, float nz, float *u, float *v) {
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-0.02, 0.02, -0.02, 0.02, 0.5, 2);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(1, 1, 1);
  glBegin(GL_QUADS);
  glNormal3f(nx, ny, nz);
  glVertex3f(-0.01f, -0.01f, -1);
  glVertex3f(0.01f, -0.01f, -1);
  glVertex3f(0.01f, 0.01f, -1);
  glVertex3f(-0.01f, 0.01f, -1);
  glEnd();
  unsigned char c[3];
  gl_fixture::pixel(32, 32, c);
  *u = (c[0] / 4 + 0.5f) / 64;
  *v = (c[1] / 4 + 0.5f) / 64;
}

TEST_F(gl_fixture, environment_lookup_turns_with_the_camera) {
  ASSERT_TRUE(render_startup(false));
  ASSERT_TRUE(gl_caps.shaders_active);
  GLuint tex = position_texture();
  glDisable(GL_CULL_FACE);
  glClearColor(0, 0, 0, 0);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The camera's rotation turned 90 degrees about y: its rows carry eye +x to
  // world +z. Loaded untransposed, eye +x would land on world -z instead.
  const float turned[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  struct {
    const float *rows;
    float nx, ny, nz;  // reflects the view ray up (0,1,1) or along eye +x (1,0,1)
    float u, v;
  } cases[] = {
      {identity, 0, 1, 1, 0.5f, 0.5f},
      {identity, 1, 0, 1, 0.75f, 0.5f},
      {turned, 0, 1, 1, 0.5f, 0.5f},
      {turned, 1, 0, 1, 0.5f, 0.75f},
  };
  for (const auto &c : cases) {
    // set_env_matrix leaves no program selected, and bind_env_material(0) then picks PROGRAM_ENV
    // without a normal map. The tolerance is 1.5 texels.
    set_env_matrix(c.rows);
    EXPECT_EQ(shaders.current, 0);
    glBindTexture(GL_TEXTURE_2D, tex);
    bind_env_material(0);
    float u, v;
    env_lookup(c.nx, c.ny, c.nz, &u, &v);
    select_program(0);
    EXPECT_NEAR(u, c.u, 1.5f / 64) << c.nx << c.ny << (c.rows == turned);
    EXPECT_NEAR(v, c.v, 1.5f / 64) << c.nx << c.ny << (c.rows == turned);
  }
  glEnable(GL_CULL_FACE);
  glDeleteTextures(1, &tex);
}

// With no track loaded, frame_draw_view(0) draws only the clear, so the corners and centre all
// show the start-up colour.
TEST_F(gl_fixture, without_a_track_the_view_clears_to_the_start_up_colour) {
  ASSERT_TRUE(render_startup(false));
  frame_set_viewport(64, 64);
  frame_draw_view(0);
  unsigned char rgb[64 * 64 * 3];
  ASSERT_TRUE(frame_read_rgb(rgb, 64, 64));
  for (int i : {0, 64 * 32 + 32, 64 * 64 - 1}) {
    EXPECT_NEAR(rgb[i * 3], 50, 1);
    EXPECT_NEAR(rgb[i * 3 + 1], 153, 1);
    EXPECT_NEAR(rgb[i * 3 + 2], 204, 1);
  }
}

// The headless backend opens a window without a GL context, so render_startup fails and
// render_ready stays false.
TEST(render_headless, no_context_means_no_renderer) {
  video_install(&headless_video);
  ASSERT_TRUE(window_open("Korvath", 64, 64, 32, false));
  EXPECT_FALSE(render_startup(false));
  EXPECT_FALSE(render_ready());
  window_close();
  video_install(nullptr);
}

}  // namespace
