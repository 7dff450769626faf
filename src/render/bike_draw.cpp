#include "render/bike_draw.h"

#include <GL/gl.h>
#include <ode/ode.h>

#include <cmath>

#include "config/settings.h"
#include "render/model_batch.h"
#include "render/bike_visuals.h"
#include "render/camera.h"
#include "render/draw_shortcuts.h"
#include "render/render_stats.h"
#include "render/shader_programs.h"
#include "render/texture.h"
#include "sim/bike.h"
#include "sim/crash.h"
#include "sim/world.h"

static_assert((int)RIG_PART_COUNT == (int)BIKE_MODEL_COUNT, "one rig entry per model part");
static_assert((int)RIG_RIDER_BODY_PART == (int)BIKE_MODEL_RIDER_BODY, "rider body part");
static_assert((int)RIG_RIDER_BODY_FP_PART == (int)BIKE_MODEL_RIDER_BODY_FP, "first-person rider body part");
static_assert((int)RIG_RIDER == (int)BODY_RIDER && (int)RIG_SWINGARM == (int)BODY_SWINGARM, "body order");
static_assert((int)RIG_HELMET == (int)BIKE_TEXTURE_HELMET && (int)RIG_NUMBER_PLATE == (int)BIKE_TEXTURE_COUNT,
              "texture order");

float ghost_fade(float d, float g) {
  if (!(g > 0)) return 1;
  float f = (d - g / 2) / (g / 2);
  if (!(f > 0)) return f != f ? 1 : 0;
  return f < 1 ? f : 1;
}

// --- rider rig ------------------------------------------------------------------------

namespace {

struct frame3 {
  float r[9];  // row by row
  float p[3];
};

frame3 body_frame(dBodyID body) {
  frame3 f;
  const dReal *r = dBodyGetRotation(body), *p = dBodyGetPosition(body);
  for (int row = 0; row < 3; row++)
    for (int col = 0; col < 3; col++) f.r[row * 3 + col] = (float)r[row * 4 + col];
  for (int k = 0; k < 3; k++) f.p[k] = (float)p[k];
  return f;
}

void apply(const frame3 &f, const float q[3], float out[3]) {
  for (int k = 0; k < 3; k++) out[k] = f.r[k * 3] * q[0] + f.r[k * 3 + 1] * q[1] + f.r[k * 3 + 2] * q[2] + f.p[k];
}
void turn(const float r[9], const float q[3], float out[3]) {
  for (int k = 0; k < 3; k++) out[k] = r[k * 3] * q[0] + r[k * 3 + 1] * q[1] + r[k * 3 + 2] * q[2];
}

// The shortest rotation taking direction a onto direction b (row by row).
void align(const float a_in[3], const float b_in[3], float out[9]) {
  float a[3] = {a_in[0], a_in[1], a_in[2]}, b[3] = {b_in[0], b_in[1], b_in[2]};
  float la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  for (int k = 0; k < 9; k++) out[k] = k % 4 == 0 ? 1.0f : 0.0f;
  if (!(la > 1e-6f) || !(lb > 1e-6f)) return;
  for (int k = 0; k < 3; k++) a[k] /= la, b[k] /= lb;
  float v[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  float c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  if (c < -0.9999f) {
    // Half a turn about any perpendicular.
    float e[3] = {std::fabs(a[0]) < 0.9f ? 1.0f : 0.0f, std::fabs(a[0]) < 0.9f ? 0.0f : 1.0f, 0};
    float w[3] = {a[1] * e[2] - a[2] * e[1], a[2] * e[0] - a[0] * e[2], a[0] * e[1] - a[1] * e[0]};
    float lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    for (int k = 0; k < 3; k++) w[k] /= lw;
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) out[i * 3 + j] = 2 * w[i] * w[j] - (i == j ? 1.0f : 0.0f);
    return;
  }
  float k = 1 / (1 + c);
  float vx[9] = {0, -v[2], v[1], v[2], 0, -v[0], -v[1], v[0], 0};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      float sq = 0;
      for (int m = 0; m < 3; m++) sq += vx[i * 3 + m] * vx[m * 3 + j];
      out[i * 3 + j] += vx[i * 3 + j] + sq * k;
    }
}

void multiply(const float a[9], const float b[9], float out[9]) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) out[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
}

void set_bone(float *bone, const float origin[3], const float m[9], const float at[3]) {
  for (int k = 0; k < 3; k++) bone[k] = origin[k];
  for (int row = 0; row < 3; row++)
    for (int col = 0; col < 3; col++) bone[3 + col * 3 + row] = m[row * 3 + col];  // columns
  for (int k = 0; k < 3; k++) bone[12 + k] = at[k];
}

// A limb bone from rest (o0 -> e0, rider frame) to now (o -> e, world).
void limb_bone(float *bone, const frame3 &rider, const float o0[3], const float e0[3], const float o[3],
               const float e[3]) {
  float rest[3] = {e0[0] - o0[0], e0[1] - o0[1], e0[2] - o0[2]}, rest_world[3];
  turn(rider.r, rest, rest_world);
  float now[3] = {e[0] - o[0], e[1] - o[1], e[2] - o[2]};
  float a[9], m[9];
  align(rest_world, now, a);
  multiply(a, rider.r, m);
  set_bone(bone, o0, m, o);
}

}  // namespace

void rider_bones(const bike *b, float last_axes[4][3], float bones[RIDER_BONE_COUNT * BONE_FLOATS]) {
  const bike_spec &s = b->spec;
  frame3 rider = body_frame(b->rider), fork = body_frame(b->fork_upper);
  const float zero[3] = {0, 0, 0};
  set_bone(bones + BONE_TORSO * BONE_FLOATS, zero, rider.r, rider.p);
  set_bone(bones + BONE_HEAD * BONE_FLOATS, zero, rider.r, rider.p);
  float feet[2][3], weight[2];
  rider_foot_points(b, feet[0], &weight[0], feet[1], &weight[1]);
  for (int side = 0; side < 2; side++) {
    // Rest pose in the rider's frame: the grip and peg as assembled.
    float grip0[3], peg0[3], elbow_pole0[3], knee_pole0[3];
    for (int k = 0; k < 3; k++) {
      grip0[k] = s.fork_upper_position[k] + s.grip_points[side][k] - s.rider_position[k];
      peg0[k] = s.chassis_position[k] + s.peg_points[side][k] - s.rider_position[k];
    }
    rig_pole(s.hand_points[side], ELBOW_POLE, side, elbow_pole0);
    rig_pole(s.hip_points[side], KNEE_POLE, side, knee_pole0);
    float elbow0[3], knee0[3];
    rider_rest_joints(s.hand_points[side], grip0, s.hip_points[side], peg0, side, s.upper_arm_length,
                      s.forearm_length, s.thigh_length, s.shin_length, elbow0, knee0);

    float shoulder[3], hip[3], grip[3], elbow_pole[3], knee_pole[3], elbow[3], knee[3];
    apply(rider, s.hand_points[side], shoulder);
    apply(rider, s.hip_points[side], hip);
    apply(fork, s.grip_points[side], grip);
    apply(rider, elbow_pole0, elbow_pole);
    apply(rider, knee_pole0, knee_pole);
    limb_ik(shoulder, grip, elbow_pole, s.upper_arm_length, s.forearm_length, last_axes[side], elbow);
    limb_ik(hip, feet[side], knee_pole, s.thigh_length, s.shin_length, last_axes[2 + side], knee);
    // The hand and foot lie at the end of their bones' reach.
    limb_bone(bones + (BONE_UPPER_ARM_L + side) * BONE_FLOATS, rider, s.hand_points[side], elbow0, shoulder, elbow);
    limb_bone(bones + (BONE_FOREARM_L + side) * BONE_FLOATS, rider, elbow0, grip0, elbow, grip);
    limb_bone(bones + (BONE_THIGH_L + side) * BONE_FLOATS, rider, s.hip_points[side], knee0, hip, knee);
    limb_bone(bones + (BONE_SHIN_L + side) * BONE_FLOATS, rider, knee0, peg0, knee, feet[side]);
  }
}

// --- drawing ----------------------------------------------------------------------------

static void body_matrix(dBodyID body, float m[16]) {
  const dReal *r = dBodyGetRotation(body), *p = dBodyGetPosition(body);
  for (int col = 0; col < 3; col++) {
    for (int row = 0; row < 3; row++) m[col * 4 + row] = (float)r[row * 4 + col];
    m[col * 4 + 3] = 0;
  }
  for (int k = 0; k < 3; k++) m[12 + k] = (float)p[k];
  m[15] = 1;
}

static void set_fade(float alpha) {
  // Fixed-function alpha comes from the diffuse material, the shader
  // programs' from the ambient term: both carry the fade.
  const float ambient[4] = {1, 1, 1, alpha}, diffuse[4] = {1, 1, 1, alpha};
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
}

static float rider_last_axes[BIKE_SLOT_COUNT][4][3];

// A sphere around the bike and its rider wherever the crash has thrown him:
// the chassis in the middle, out to the farthest body and a limb's reach.
static void bike_bounds(const bike *b, float centre[3], float *radius) {
  const dReal *c = dBodyGetPosition(b->chassis);
  for (int k = 0; k < 3; k++) centre[k] = (float)c[k];
  float reach = 0;
  const dBodyID bodies[3] = {b->front_wheel, b->rear_wheel, b->rider};
  for (dBodyID body : bodies) {
    if (!body) continue;
    const dReal *p = dBodyGetPosition(body);
    float d2 = 0;
    for (int k = 0; k < 3; k++) d2 += ((float)p[k] - centre[k]) * ((float)p[k] - centre[k]);
    reach = std::fmax(reach, std::sqrt(d2));
  }
  *radius = reach + 5;
}

// Parts whose pictures have see-through texels drawn away by the alpha
// test: the spokes and brake disc, and the numbers.
static bool part_has_cut_outs(int k) {
  return k == BIKE_MODEL_FRONT_WHEEL || k == BIKE_MODEL_REAR_WHEEL || k == BIKE_MODEL_SIDE_PLATES ||
         k == BIKE_MODEL_FRONT_PLATE || k == BIKE_MODEL_RIDER_PLATE;
}

// A bike and its rider span about this many feet, nose to tail.
static const float BIKE_SPAN = 7;

float bike_screen_span(const float centre[3]) {
  const float *r = scene_camera.rotation, *eye = scene_camera.position;
  float depth = 0;
  for (int k = 0; k < 3; k++) depth -= (centre[k] - eye[k]) * r[k * 3 + 2];
  if (!(depth > 0.25f) || !(projection.tan_y > 0)) return 1e9f;
  return BIKE_SPAN * (float)projection.height / (2 * projection.tan_y * depth);
}

void bike_draw(const bike *b, int mode, float alpha, const float camera_rotation[9], uint32_t sky_env) {
  const bike_visuals *v = (const bike_visuals *)b->visuals;
  if (!v) return;
  float centre[3], radius;
  bike_bounds(b, centre, &radius);
  if (draw_shortcuts.bikes_culled && !sphere_in_view(centre, radius)) {
    // The limbs' bend memory still follows the ride, so the rider looks the
    // same when he comes back into view as if he had been drawn throughout.
    float scratch[RIDER_BONE_COUNT * BONE_FLOATS];
    rider_bones(b, rider_last_axes[b->slot >= 0 && b->slot < BIKE_SLOT_COUNT ? b->slot : 0], scratch);
    return;
  }
  render_stats.bikes++;
  bool first_person = mode == BIKE_DRAW_FIRST_PERSON;
  bool hide_rider = first_person && settings.hide_rider.selected == 1;
  // Small on the screen, a bike's triangles each cover a pixel or less: the
  // coarsest models and the plain lit program draw the same few pixels for
  // a fraction of the work. Not much larger, its first coarser variant
  // still shows every shape a part has; the wheels' roundness gives first.
  const float span = mode == BIKE_DRAW_NORMAL ? bike_screen_span(centre) : 1e9f;
  bool plain = draw_shortcuts.small_bikes_plain && span < SMALL_BIKE_PIXELS;
  const bool by_size = draw_shortcuts.bikes_detail_by_size;
  auto variant = [&](const model *m, const float at[3], bool wheel) {
    if (plain) return model_coarsest(m);
    const model *chosen = model_choose_lod(m, at);
    if (by_size && span < (wheel ? MIDDLE_WHEEL_PIXELS : MIDDLE_BIKE_PIXELS))
      chosen = model_coarser(chosen, model_variant_at(m, 1));
    return chosen;
  };
  set_fade(alpha);
  if (alpha < 1) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  }
  glEnable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Each part's variant, chosen once for both passes at its body's place.
  const model *parts[RIG_PART_COUNT] = {};
  float matrices[RIG_PART_COUNT][16];
  bool any_env = false;
  for (int k = 0; k < RIG_PART_COUNT; k++) {
    const rig_part &p = RIG_PARTS[k];
    if (p.rider && hide_rider) continue;
    if (k == RIG_RIDER_BODY_PART || k == RIG_RIDER_BODY_FP_PART) continue;
    if (first_person && k == BIKE_MODEL_RIDER_HEAD) continue;
    const model *m = model_by_id(v->models[k]);
    if (!m) continue;
    body_matrix(bike_body(b, p.body), matrices[k]);
    parts[k] = variant(m, matrices[k] + 12, k == BIKE_MODEL_FRONT_WHEEL || k == BIKE_MODEL_REAR_WHEEL);
    any_env = any_env || parts[k]->has_env;
  }
  // The rider: one skinned model, the first-person one without a head.
  const model *rider = nullptr;
  if (!hide_rider) {
    rider = model_by_id(v->models[first_person ? RIG_RIDER_BODY_FP_PART : RIG_RIDER_BODY_PART]);
    if (!rider && first_person) rider = model_by_id(v->models[RIG_RIDER_BODY_PART]);
    if (rider && rider->bone_count != RIDER_BONE_COUNT) rider = nullptr;
  }
  float bone_data[RIDER_BONE_COUNT * BONE_FLOATS];
  model_bones bones = {RIDER_BONE_COUNT, bone_data};
  if (rider) {
    int slot = b->slot >= 0 && b->slot < BIKE_SLOT_COUNT ? b->slot : 0;
    rider_bones(b, rider_last_axes[slot], bone_data);
    rider = variant(rider, bone_data + 12, false);
    // Every variant keeps the rig's bones; one that doesn't can't be posed.
    if (rider->bone_count != RIDER_BONE_COUNT) rider = nullptr;
    any_env = any_env || (rider && rider->has_env);
  }

  // A small opaque bike joins the open batch: its coarse models' triangles
  // cost less to turn into world space here than the draw calls and state
  // changes of its parts would cost the driver.
  const bool alpha_tested = glIsEnabled(GL_ALPHA_TEST);
  if (mode == BIKE_DRAW_NORMAL && span < MIDDLE_BIKE_PIXELS && alpha >= 1 && !any_env &&
      draw_shortcuts.small_models_batched && model_batch_open()) {
    const bool solids_untested = draw_shortcuts.bike_solids_untested && alpha_tested;
    for (int k = 0; k < RIG_PART_COUNT; k++) {
      const model *m = parts[k];
      if (!m) continue;
      const rig_part &p = RIG_PARTS[k];
      const bool plate = p.texture == RIG_NUMBER_PLATE;
      const model_batch_maps maps = {plate ? v->number_plate : v->textures[p.texture],
                                    plate || plain ? 0 : v->normal_maps[p.texture],
                                    plate || plain ? 0 : v->spec_maps[p.texture]};
      const bool tested = alpha_tested && (!solids_untested || part_has_cut_outs(k));
      for (const model_mesh *c = m; c && !mesh_is_env(c); c = c->next) model_batch_add(c, matrices[k], maps, tested);
    }
    const model_batch_maps gear = {v->textures[RIG_GEAR], plain ? 0 : v->normal_maps[RIG_GEAR],
                                  plain ? 0 : v->spec_maps[RIG_GEAR]};
    for (const model_mesh *c = rider; c && !mesh_is_env(c); c = c->next) {
      model_mesh *mesh = const_cast<model_mesh *>(c);
      model_skin(mesh, &bones);
      model_batch_add(mesh, nullptr, gear, alpha_tested && !solids_untested);
    }
    return;
  }

  // One piece of a pass: a part, or the rider at RIG_RIDER_BODY_PART.
  auto draw_piece = [&](int k, int pass) {
    if (k == RIG_RIDER_BODY_PART) {
      if (!rider || (pass == 1 && !rider->has_env)) return;
      uint32_t normal = plain ? 0 : v->normal_maps[RIG_GEAR], spec = plain ? 0 : v->spec_maps[RIG_GEAR];
      if (pass == 0) {
        if (v->textures[RIG_GEAR]) bind_texture(v->textures[RIG_GEAR]);
        bind_lit_material(v->textures[RIG_GEAR], normal, spec);
        model_draw_lit_variant(rider, &bones);
      } else {
        bind_env_material(normal);
        model_draw_env_variant(rider, camera_rotation, &bones);
      }
      return;
    }
    const model *m = parts[k];
    if (!m || (pass == 1 && !m->has_env)) return;
    const rig_part &p = RIG_PARTS[k];
    uint32_t texture = p.texture == RIG_NUMBER_PLATE ? v->number_plate : v->textures[p.texture];
    uint32_t normal = p.texture == RIG_NUMBER_PLATE || plain ? 0 : v->normal_maps[p.texture];
    uint32_t spec = p.texture == RIG_NUMBER_PLATE || plain ? 0 : v->spec_maps[p.texture];
    glPushMatrix();
    glMultMatrixf(matrices[k]);
    if (pass == 0) {
      if (texture) bind_texture(texture);
      bind_lit_material(texture, normal, spec);
      model_draw_lit_variant(m, nullptr);
    } else {
      bind_env_material(normal);
      model_draw_env_variant(m, camera_rotation, nullptr);
    }
    glPopMatrix();
  };
  // The parts in rig order, then the rider. Opaque, the lit pass can go the
  // rider first (he stands in front of most of the bike), then the solid
  // parts without the alpha test, which keeps the rasteriser from testing
  // depth before shading, and last the parts with cut-outs under it.
  int order[RIG_PART_COUNT], count = 0, solid_order[RIG_PART_COUNT], solid_count = 0;
  for (int k = 0; k < RIG_PART_COUNT; k++)
    if (k != RIG_RIDER_BODY_PART) order[count++] = k;
  order[count++] = RIG_RIDER_BODY_PART;
  const bool solids_first = draw_shortcuts.bike_solids_untested && alpha >= 1 && alpha_tested;
  solid_order[solid_count++] = RIG_RIDER_BODY_PART;
  for (int cut = 0; cut < 2; cut++)
    for (int k = 0; k < RIG_PART_COUNT; k++)
      if (k != RIG_RIDER_BODY_PART && part_has_cut_outs(k) == (cut == 1)) solid_order[solid_count++] = k;

  for (int pass = 0; pass < (any_env ? 2 : 1); pass++) {
    if (pass == 1) {
      glDisable(GL_LIGHTING);
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      glDepthMask(GL_FALSE);
      bind_texture(sky_env);
    }
    if (pass == 0 && solids_first) {
      for (int i = 0; i < solid_count; i++) {
        const int k = solid_order[i];
        if (part_has_cut_outs(k))
          glEnable(GL_ALPHA_TEST);
        else
          glDisable(GL_ALPHA_TEST);
        draw_piece(k, pass);
      }
      glEnable(GL_ALPHA_TEST);
    } else {
      for (int i = 0; i < count; i++) draw_piece(order[i], pass);
    }
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glEnable(GL_LIGHTING);
  set_fade(1);
}
