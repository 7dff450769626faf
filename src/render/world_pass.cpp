#include "render/world_pass.h"

#include <GL/gl.h>
#include <ode/ode.h>

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "base/run_options.h"
#include "config/settings.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/video.h"
#include "race/flaggers_update.h"
#include "render/billboard_draw.h"
#include "render/model_batch.h"
#include "render/bike_draw.h"
#include "render/bike_visuals.h"
#include "render/border_draw.h"
#include "render/camera.h"
#include "render/draw_shortcuts.h"
#include "render/flares.h"
#include "render/frame.h"
#include "render/gl_caps.h"
#include "render/ground.h"
#include "render/line_debug_draw.h"
#include "render/model.h"
#include "render/render_stats.h"
#include "render/scene_rig.h"
#include "render/shader_programs.h"
#include "render/texture.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "track/heightfield.h"
#include "track/lighting.h"
#include "track/statues.h"
#include "track/track_load.h"

bool world_ground_drawn;
draw_shortcuts_record draw_shortcuts = {true, true, true, true, true, true, true, true, true, true};

static const float CLEAR_COLOUR[3] = {0.196078f, 0.6f, 0.8f};

bool statue_in_detail(double d2, double model_detail) {
  if (model_detail > 10) return true;
  double limit = 20 * model_detail * model_detail;
  return d2 <= limit * limit;
}

// Draws the sky box; the side faces only down to `lowest` on the unit cube
// (-1: whole). A face cut across keeps its picture where it is: its texture
// coordinates are linear on it.
static void draw_sky(float lowest) {
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  bool textured = track_lighting.sky_loaded;
  for (int f = 0; f < SKY_FACE_COUNT && textured; f++) textured = track_lighting.sky[f] != 0;
  if (textured) {
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  } else {
    glDisable(GL_TEXTURE_2D);
    glColor3fv(CLEAR_COLOUR);
  }
  const float corner_st[4][2] = {{SKY_TEXEL_LOW, SKY_TEXEL_LOW},
                                 {SKY_TEXEL_LOW, SKY_TEXEL_HIGH},
                                 {SKY_TEXEL_HIGH, SKY_TEXEL_HIGH},
                                 {SKY_TEXEL_HIGH, SKY_TEXEL_LOW}};
  if (!(lowest > -1)) lowest = -1;
  for (int f = 0; f < SKY_FACE_COUNT; f++) {
    if (textured) bind_texture(track_lighting.sky[f]);
    glBegin(GL_QUADS);
    for (int c = 0; c < 4; c++) {
      const float *p = SKY_CORNERS[f][c];
      float y = p[1], t = corner_st[c][1];
      if (y < lowest) {
        // A bottom corner of a side face (its top is at +1) moved up.
        t = SKY_TEXEL_LOW + (SKY_TEXEL_HIGH - SKY_TEXEL_LOW) * (1 - lowest) / 2;
        y = lowest;
      }
      glTexCoord2f(corner_st[c][0], t);
      glVertex3f(p[0] * SKY_BOX_HALF_SIZE, y * SKY_BOX_HALF_SIZE, p[2] * SKY_BOX_HALF_SIZE);
    }
    glEnd();
    render_stats.draw_calls++;
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_CULL_FACE);
}

float sky_lowest_visible(const float camera[3], float ground_low, float ground_here, float extent) {
  // The skirt reaches 4,500 feet past the square and the far plane is 5,000
  // feet away: a ray meeting the lowest ground within 4,000 is covered. From
  // above the ground (a height field has no overhang) a ray meets its upper,
  // drawn face first; from below, its culled underside lets the sky through.
  const float REACH = 4000, MARGIN = 2;
  // Near the square's edge the skirt's coarse inner edge and the ground's
  // meet at angles too close to call: no cut there.
  const float EDGE = 100;
  if (!(camera[0] >= EDGE && camera[0] <= extent - EDGE && camera[2] >= EDGE && camera[2] <= extent - EDGE)) return -1;
  if (!(camera[1] > ground_here + MARGIN)) return -1;
  const float h = camera[1] - (ground_low - MARGIN);
  const float s = h / REACH;  // the sine of the shallowest covered ray's dip
  if (!(s < 0.5f)) return -1;
  // On a side face (distance 1, sideways up to 1) the dip's sine is below
  // -y / sqrt(2 + y^2); the cut is where that equals s.
  return -s * std::sqrt(2 / (1 - s * s));
}

// The highest ground sample within two spacings of (x, z): the ground as
// drawn near the camera lies below it.
static float ground_top_near(const heightfield &hf, float x, float z) {
  const int n = hf.samples_per_side;
  const int i0 = (int)std::floor(x / hf.spacing), j0 = (int)std::floor(z / hf.spacing);
  float top = -1e30f;
  for (int j = j0 - 2; j <= j0 + 3; j++)
    for (int i = i0 - 2; i <= i0 + 3; i++)
      if (i >= 0 && j >= 0 && i < n && j < n) top = std::fmax(top, sample_height(&hf, i, j));
  return top;
}

static void set_fog() {
  if (!(track_lighting.fog_density > 0)) {
    // The shader programs fog by gl_Fog.density whether or not GL_FOG is on;
    // GL's default of 1 would fog every model black within a few feet.
    glFogf(GL_FOG_DENSITY, 0);
    glDisable(GL_FOG);
    return;
  }
  const float c[4] = {track_lighting.fog_color[0], track_lighting.fog_color[1], track_lighting.fog_color[2], 1};
  glFogi(GL_FOG_MODE, GL_EXP);
  glFogf(GL_FOG_DENSITY, track_lighting.fog_density);
  glFogfv(GL_FOG_COLOR, c);
  glEnable(GL_FOG);
}

static void set_light() {
  const lighting_state &l = track_lighting;
  const float position[4] = {l.sun_vector[0], l.sun_vector[1], l.sun_vector[2], 0};
  const float ambient[4] = {l.ambient[0], l.ambient[1], l.ambient[2], 1};
  const float sun[4] = {l.sun_color[0], l.sun_color[1], l.sun_color[2], 1};
  // Alpha 0 here: the shader programs take a faded bike's alpha from the
  // material's ambient alpha times light 0's plus this.
  const float global[4] = {l.global_ambient[0], l.global_ambient[1], l.global_ambient[2], 0};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, sun);
  glLightfv(GL_LIGHT0, GL_SPECULAR, sun);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glEnable(GL_LIGHT0);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.75f);
}

// The first local player's bike, for the ghosts' fade.
static const bike *player_bike() {
  for (int s = 0; s < BIKE_SLOT_COUNT; s++)
    if (bike_slot_kind(s) == BIKE_LOCAL && bike_slot_bike(s)) return bike_slot_bike(s);
  return nullptr;
}

static float bike_fade(int slot, const world_view &view, const bike *player) {
  if (!view.ghosts || bike_slot_kind(slot) != BIKE_REMOTE || !player) return 1;
  const bike *b = bike_slot_bike(slot);
  const dReal *p = dBodyGetPosition(b->chassis), *q = dBodyGetPosition(player->chassis);
  double d2 = 0;
  for (int k = 0; k < 3; k++) d2 += (p[k] - q[k]) * (p[k] - q[k]);
  return ghost_fade((float)std::sqrt(d2), (float)settings.ghost_fade_distance.value);
}

// Opaque bikes go nearest first, so the depth test turns away the hidden
// parts of the bikes behind before they are shaded; the faded ones keep the
// slot order they blend in.
static void draw_bikes(const world_view &view, const float camera[3], const float rotation[9], bool faded_pass) {
  const bike *player = player_bike();
  int order[BIKE_SLOT_COUNT], count = 0;
  float fades[BIKE_SLOT_COUNT];
  double d2[BIKE_SLOT_COUNT];
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    const bike *b = bike_slot_bike(s);
    if (!b) continue;
    float fade = bike_fade(s, view, player);
    if (fade <= 0 || (fade < 1) != faded_pass) continue;
    const dReal *p = dBodyGetPosition(b->chassis);
    double d = 0;
    for (int k = 0; k < 3; k++) d += (p[k] - camera[k]) * (p[k] - camera[k]);
    fades[s] = fade, d2[s] = faded_pass || !draw_shortcuts.bikes_nearest_first ? 0 : d;
    int at = count++;
    while (at > 0 && d2[order[at - 1]] > d2[s]) order[at] = order[at - 1], at--;
    order[at] = s;
  }
  model_batch_begin();
  for (int i = 0; i < count; i++) {
    int s = order[i];
    int mode = s != view.viewed_slot ? BIKE_DRAW_NORMAL : view.first_person ? BIKE_DRAW_FIRST_PERSON : BIKE_DRAW_VIEWED;
    bike_draw(bike_slot_bike(s), mode, fades[s], rotation, track_lighting.sky_env);
  }
  model_batch_end();
}

void statue_matrix(const statue &st, float m[16]) {
  for (int col = 0; col < 3; col++) {
    for (int row = 0; row < 3; row++) m[col * 4 + row] = st.orientation[row * 3 + col];
    m[col * 4 + 3] = 0;
  }
  m[12] = st.x, m[13] = st.y, m[14] = st.z, m[15] = 1;
}

// Far enough, a statue with a facing distance turns upright towards the camera.
static void face_camera(statue &st, const float camera[3], double d2) {
  if (st.face_distance == 0) return;
  double t = (double)st.face_distance - run_opts.lod_bias, scale = run_opts.lod_scale;
  if (!(t * t < d2 * scale * scale)) return;
  float zx = camera[0] - st.x, zz = camera[2] - st.z;
  float l = std::sqrt(zx * zx + zz * zz);
  if (!(l > 1e-4f)) return;  // straight above: the orientation stays
  zx /= l, zz /= l;
  // Columns x, y, z: x = y cross z.
  const float o[9] = {zz, 0, zx, 0, 1, 0, -zx, 0, zz};
  for (int k = 0; k < 9; k++) st.orientation[k] = o[k];
}

// The farthest vertex of a model's meshes from its origin (rigid models: the
// rest pose), kept by model id.
static float model_radius(const model *m) {
  static std::unordered_map<uint32_t, float> known;
  auto found = known.find(m->id);
  if (found != known.end()) return found->second;
  float r2 = 0;
  for (const model_mesh *mesh = m; mesh; mesh = mesh->next)
    for (int v = 0; v < mesh->vertex_count; v++) {
      const float *q = mesh->positions + v * 3;
      r2 = std::fmax(r2, q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    }
  return known[m->id] = std::sqrt(r2);
}

// Statues up to this many lit triangles are gathered into the batch: turning
// them into world space costs less than their draw calls would.
static const int BATCHED_STATUE_TRIANGLES = 2048;

static int lit_triangles(const model *m) {
  int n = 0;
  for (const model_mesh *c = m; c && !mesh_is_env(c); c = c->next) n += c->triangle_count;
  return n;
}

// Columns of unit length at right angles: the normals turn as the positions
// do (a scaled statue keeps GL's own normal handling).
static bool rigid(const float o[9]) {
  for (int a = 0; a < 3; a++)
    for (int b = a; b < 3; b++) {
      float dot = o[a] * o[b] + o[3 + a] * o[3 + b] + o[6 + a] * o[6 + b];
      if (!(std::fabs(dot - (a == b ? 1.0f : 0.0f)) < 1e-3f)) return false;
    }
  return true;
}

static void draw_statues(const float camera[3], const float rotation[9]) {
  const float white[4] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT, GL_AMBIENT, white);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
  glEnable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  bool any_env = false;
  const bool alpha_tested = glIsEnabled(GL_ALPHA_TEST);
  for (int pass = 0; pass < 2; pass++) {
    if (pass == 0 && draw_shortcuts.small_models_batched) model_batch_begin();
    if (pass == 1) {
      model_batch_end();
      if (!any_env) break;
      glDisable(GL_LIGHTING);
      glBlendFunc(GL_ONE, GL_ONE);
      glDepthMask(GL_FALSE);
      bind_texture(track_lighting.sky_env);
    }
    for (int i = 0; i < statues.count; i++) {
      statue &st = statues.items[i];
      const model *m = model_by_id(st.model);
      if (!m || (pass == 1 && !m->has_env)) continue;
      double d2 = 0;
      const float p[3] = {st.x, st.y, st.z};
      for (int k = 0; k < 3; k++) d2 += (double)(p[k] - camera[k]) * (p[k] - camera[k]);
      if (!statue_in_detail(d2, settings.model_detail.value)) continue;
      if (pass == 0) face_camera(st, camera, d2);
      if (draw_shortcuts.statues_culled && !sphere_in_view(p, model_radius(m))) continue;
      float matrix[16];
      statue_matrix(st, matrix);
      if (pass == 0 && model_batch_open()) {
        // A small rigid statue joins the batch (its lit meshes; the
        // environment pass below still draws it whole).
        const model *chosen = model_choose_lod(m, p);
        if (lit_triangles(chosen) <= BATCHED_STATUE_TRIANGLES && rigid(st.orientation)) {
          const model_batch_maps maps = {st.texture, st.normal_map, st.spec_map};
          for (const model_mesh *c = chosen; c && !mesh_is_env(c); c = c->next)
            model_batch_add(c, matrix, maps, alpha_tested);
          any_env = any_env || m->has_env;
          continue;
        }
      }
      glPushMatrix();
      glMultMatrixf(matrix);
      if (pass == 0) {
        if (st.texture) bind_texture(st.texture);
        bind_lit_material(st.texture, st.normal_map, st.spec_map);
        model_draw_lit(m, p, nullptr);
        any_env = any_env || m->has_env;
      } else {
        bind_env_material(st.normal_map);
        model_draw_env(m, p, rotation, nullptr);
      }
      glPopMatrix();
    }
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
}

void world_pass(const float camera_position[3], const float camera_rotation[9], const world_view &view) {
  // 1. Statistics, flaggers and picture animations.
  render_stats_reset();
  shaders.shader_changes = 0;
  for (int k = 0; k < 3; k++) scene_camera.position[k] = camera_position[k];
  for (int k = 0; k < 9; k++) scene_camera.rotation[k] = camera_rotation[k];
  for (int k = 0; k < 3; k++) model_view.camera[k] = camera_position[k];
  update_flaggers(sim_tick);
  if (!render_ready()) return;
  update_texture_animations(sim_tick);

  // 2. The ground's update.
  const float forward[3] = {-camera_rotation[2], -camera_rotation[5], -camera_rotation[8]};
  if (world_ground_drawn) {
    ground_textures_update();
    ground_set_camera(camera_position, forward);
  }

  // 3. Projection and the camera's rotation.
  int width = projection.width, height = projection.height;
  set_projection(width, height);
  glMatrixMode(GL_MODELVIEW);
  float rotation[16] = {camera_rotation[0], camera_rotation[1], camera_rotation[2], 0,
                        camera_rotation[3], camera_rotation[4], camera_rotation[5], 0,
                        camera_rotation[6], camera_rotation[7], camera_rotation[8], 0,
                        0, 0, 0, 1};
  glLoadMatrixf(rotation);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glDisable(GL_ALPHA_TEST);

  // 4. The sky doubles as the clear. Over a ground it comes after it (step
  // 6), filling only the pixels the ground left: a sky drawn first would be
  // painted over for most of the view, and on a software rasteriser every
  // covered pixel costs as much as a shown one.
  const bool sky_after_ground = draw_shortcuts.sky_after_ground && !run_opts.flat_shading && world_ground_drawn;
  // Drawn after the ground, the sky can leave out what the ground covers.
  const bool cut_possible = sky_after_ground && draw_shortcuts.sky_cut_below_ground && ground.hf && terrain.loaded;
  const float sky_lowest =
      cut_possible ? sky_lowest_visible(camera_position, std::fmin(ground.low_y, terrain.min_height),
                                        ground_top_near(terrain, camera_position[0], camera_position[2]),
                                        terrain.extent)
                   : -1;

  if (run_opts.flat_shading) {
    glClearColor(CLEAR_COLOUR[0], CLEAR_COLOUR[1], CLEAR_COLOUR[2], 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (sky_after_ground) {
    glDepthMask(GL_TRUE);  // the clear and the ground's depth need it
    // With the sky cut below the ground, the odd pixel a crack between the
    // ground's pieces lets through takes the haze of the distance: cleared
    // with the depth, it costs nothing more.
    if (sky_lowest > -1) {
      const float *f = track_lighting.fog_color;
      glClearColor(f[0], f[1], f[2], 0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      glClear(GL_DEPTH_BUFFER_BIT);
    }
  } else {
    // Without a ground the view below the sky box would keep old pixels:
    // the fog colour stands in for the distant ground.
    const float *f = track_lighting.fog_color;
    glClearColor(f[0], f[1], f[2], 0);
    glClear(GL_COLOR_BUFFER_BIT);
    draw_sky(-1);
  }

  // 5. Fog, and the environment matrix of the shader programs.
  set_fog();
  if (gl_caps.shaders_active) set_env_matrix(camera_rotation);

  // 6. The ground.
  glDepthFunc(GL_LEQUAL);
  glTranslatef(-camera_position[0], -camera_position[1], -camera_position[2]);
  // Its fans are ordered far to near, so it draws with depth ALWAYS, leaving
  // its depth for everything drawn after it.
  if (world_ground_drawn) {
    glDepthFunc(GL_ALWAYS);
    // The ground beyond the square first: the terrain's fans then cover it.
    border_ground_draw(camera_position);
    ground_draw();
    glDepthFunc(GL_LEQUAL);
    border_fence_draw(camera_position);
  }
  if (sky_after_ground) {
    // At the far plane's depth, the sky passes only where the ground left the
    // cleared depth: the same pixels as the sky drawn first and painted over.
    glPushMatrix();
    glLoadMatrixf(rotation);
    glDepthRange(1, 1);
    draw_sky(sky_lowest);
    glDepthRange(0, 1);
    glPopMatrix();
    set_fog();
  }

  // 7. Light 0.
  set_light();

  // 8-9. Bikes, statues.
  draw_bikes(view, camera_position, camera_rotation, false);
  draw_statues(camera_position, camera_rotation);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_LIGHTING);

  // 10. Billboards and particles.
  select_program(PROGRAM_NONE);
  billboards_draw(camera_position, camera_rotation);

  // 11. Partly faded bikes.
  glEnable(GL_LIGHTING);
  draw_bikes(view, camera_position, camera_rotation, true);
  glDisable(GL_LIGHTING);

  // 12. Back to the fixed-function pipeline; the robots' lines.
  select_program(PROGRAM_NONE);
  if (debug_level >= 2) riding_lines_draw(camera_position);

  // 13. Lens flares, in view space.
  glDisable(GL_FOG);
  glLoadIdentity();
  glDepthFunc(GL_ALWAYS);
  flares_draw(camera_position, camera_rotation);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_TEXTURE_2D);
  render_stats.program_changes = shaders.shader_changes;
}

void world_warm_up_bikes() {
  if (!render_ready()) return;
  int width = 0, height = 0;
  if (!window_drawable_size(&width, &height) || width < 1 || height < 1) return;
  const double t0 = precise_seconds();
  // The full view's projection, so sizes on the screen come out as in a
  // frame, into a few pixels' viewport, so the drawing itself costs little:
  // what is built on first use (textures readied, the driver's programs for
  // each state) is built whatever the pixels.
  set_projection(width, height);
  glViewport(0, 0, 8, 8);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  set_fog();
  set_light();
  // Each bike from a distance in each of its size classes (the driver
  // readies a bike's pictures for each way they are drawn); its models'
  // every level of detail (2 to 512 feet) and the first-person rider once
  // for each set of models, which other bikes share.
  static const float SIZE_CLASSES[4] = {4, 24, 100, 400};
  int drawn = 0;
  const bike_visuals *done[BIKE_SLOT_COUNT];
  int done_count = 0;
  auto draw_from = [&](const bike *b, float d, int mode, float alpha) {
    const dReal *p = dBodyGetPosition(b->chassis);
    const float target[3] = {(float)p[0], (float)p[1], (float)p[2]};
    const float eye[3] = {target[0] + 0.6f * d, target[1] + 0.3f * d, target[2] + 0.74f * d};
    float rotation[9];
    if (!look_at_rotation(eye, target, rotation)) return;
    for (int k = 0; k < 3; k++) scene_camera.position[k] = model_view.camera[k] = eye[k];
    for (int k = 0; k < 9; k++) scene_camera.rotation[k] = rotation[k];
    if (gl_caps.shaders_active) set_env_matrix(rotation);
    const float m[16] = {rotation[0], rotation[1], rotation[2], 0, rotation[3], rotation[4], rotation[5], 0,
                         rotation[6], rotation[7], rotation[8], 0, 0, 0, 0, 1};
    glLoadMatrixf(m);
    glTranslatef(-eye[0], -eye[1], -eye[2]);
    glEnable(GL_LIGHTING);
    glEnable(GL_ALPHA_TEST);
    model_batch_begin();
    bike_draw(b, mode, alpha, rotation, track_lighting.sky_env);
    model_batch_end();
  };
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    const bike *b = bike_slot_bike(s);
    const bike_visuals *v = b ? (const bike_visuals *)b->visuals : nullptr;
    if (!v) continue;
    drawn++;
    bool known = false;
    for (int i = 0; i < done_count && !known; i++)
      known = memcmp(done[i]->models, v->models, sizeof v->models) == 0;
    if (known) {
      for (float d : SIZE_CLASSES) draw_from(b, d, BIKE_DRAW_NORMAL, 1);
      continue;
    }
    done[done_count++] = v;
    for (float d = 2; d <= 512; d *= 2) draw_from(b, d, BIKE_DRAW_NORMAL, 1);
    draw_from(b, 2, BIKE_DRAW_FIRST_PERSON, 1);
    // A faded bike's blending asks the driver for programs of its own.
    if (done_count == 1) {
      draw_from(b, 24, BIKE_DRAW_NORMAL, 0.5f);
      draw_from(b, 256, BIKE_DRAW_NORMAL, 0.5f);
    }
  }
  select_program(PROGRAM_NONE);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_TEXTURE_2D);
  // Then the whole field in one full-size frame, from behind and above its
  // middle: the rasteriser's working memory for a frame of forty bikes.
  set_projection(width, height);
  float middle[3] = {0, 0, 0}, heading[2] = {0, 0};
  for (int s = 0; s < BIKE_SLOT_COUNT; s++) {
    const bike *b = bike_slot_bike(s);
    if (!b || !b->visuals) continue;
    const dReal *p = dBodyGetPosition(b->chassis), *r = dBodyGetRotation(b->chassis);
    for (int k = 0; k < 3; k++) middle[k] += (float)p[k] / (float)drawn;
    heading[0] -= (float)r[2], heading[1] -= (float)r[10];
  }
  const float length = std::sqrt(heading[0] * heading[0] + heading[1] * heading[1]);
  float rotation[9];
  if (drawn && length > 0) {
    const float eye[3] = {middle[0] - 45 * heading[0] / length, middle[1] + 25, middle[2] - 45 * heading[1] / length};
    if (look_at_rotation(eye, middle, rotation)) world_pass(eye, rotation, {-1, false, true});
  }
  select_program(PROGRAM_NONE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (drawn)
    log_printf("%d bikes (%d sets of models) drawn once before the race in %.0f ms\n", drawn, done_count,
               1e3 * (precise_seconds() - t0));
}
