// What the drawing of bikes and the sky shares with the data generator, so
// that the models and pictures it makes fit how the game places them: the sky
// box faces, the first-person eye points, which body and texture each bike
// part is drawn with, and the rider rig (bones, the points they hang from,
// the poles that bend elbows and knees) with its two-bone solver.
//
// Plain constants and inline math; no state, no GL, no other header of the
// game, so the generator can include it. Coordinates are a body's own frame
// (feet, the bike facing -z, x to the rider's right).
#pragma once

#include <cmath>

// --- sky box -------------------------------------------------------------------
// Faces in the lighting file's order: north (-z), east (+x), south (+z), west
// (-x), up (+y). Each face's corners on the unit cube, in the order top-left,
// bottom-left, bottom-right, top-right as seen from inside; the picture's top
// row is its top edge. The upper face has its top edge to the north (and so
// west on its right).
enum { SKY_FACE_COUNT = 5 };
constexpr float SKY_BOX_HALF_SIZE = 2886;
constexpr float SKY_CORNERS[SKY_FACE_COUNT][4][3] = {
    {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}},  // north: right is east
    {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},      // east: right is south
    {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},      // south: right is west
    {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},  // west: right is north
    {{1, 1, -1}, {1, 1, 1}, {-1, 1, 1}, {-1, 1, -1}},      // up: top north, right west
};
// A one-texel inset of a 128-texel picture, so neighbouring faces meet.
constexpr float SKY_TEXEL_LOW = 1.0f / 128, SKY_TEXEL_HIGH = 127.0f / 128;

// --- first-person eye ------------------------------------------------------------
// Two points on the rider body; the eye lies between them at the fraction
// `first_person_height` from the first.
constexpr float EYE_POINTS[2][3] = {{0, 1.2f, -0.72f}, {0, 1.5f, -0.52f}};

// --- bike parts --------------------------------------------------------------------
// Bodies in the simulation's order (chassis, front wheel, rear wheel, fork
// upper, fork lower, swing arm, rider) and textures in the visuals' order
// (graphics, wheels, riding gear, helmet), with one more: the number plate.
enum rig_body { RIG_CHASSIS, RIG_FRONT_WHEEL, RIG_REAR_WHEEL, RIG_FORK_UPPER, RIG_FORK_LOWER, RIG_SWINGARM, RIG_RIDER };
enum rig_texture { RIG_GRAPHICS, RIG_WHEELS, RIG_GEAR, RIG_HELMET, RIG_NUMBER_PLATE };
// Model parts in the visuals' order (frame, fork upper, fork lower, swing
// arm, front wheel, rear wheel, rider head, rider body, rider body in first
// person, side plates, front plate, rider plate).
enum { RIG_PART_COUNT = 12, RIG_RIDER_BODY_PART = 7, RIG_RIDER_BODY_FP_PART = 8 };
struct rig_part {
  int body, texture;
  bool rider;  // part of the rider: hidden with him
};
constexpr rig_part RIG_PARTS[RIG_PART_COUNT] = {
    {RIG_CHASSIS, RIG_GRAPHICS, false},     {RIG_FORK_UPPER, RIG_GRAPHICS, false},
    {RIG_FORK_LOWER, RIG_GRAPHICS, false},  {RIG_SWINGARM, RIG_GRAPHICS, false},
    {RIG_FRONT_WHEEL, RIG_WHEELS, false},   {RIG_REAR_WHEEL, RIG_WHEELS, false},
    {RIG_RIDER, RIG_HELMET, true},          {RIG_RIDER, RIG_GEAR, true},
    {RIG_RIDER, RIG_GEAR, true},            {RIG_CHASSIS, RIG_NUMBER_PLATE, false},
    {RIG_FORK_UPPER, RIG_NUMBER_PLATE, false}, {RIG_RIDER, RIG_NUMBER_PLATE, true},
};

// --- rider rig ---------------------------------------------------------------------
// The skinned rider's bones. The torso and head follow the rider body; an
// upper arm hangs from the body's hand point (the shoulder), a forearm from
// the elbow, a thigh from the hip point, a shin from the knee. Index 0 of a
// pair is the left side.
constexpr int BONE_TORSO = 0, BONE_HEAD = 1, BONE_UPPER_ARM_L = 2, BONE_UPPER_ARM_R = 3, BONE_FOREARM_L = 4,
              BONE_FOREARM_R = 5, BONE_THIGH_L = 6, BONE_THIGH_R = 7, BONE_SHIN_L = 8, BONE_SHIN_R = 9,
              RIDER_BONE_COUNT = 10;
// Poles, from the shoulder or hip in the rider body's frame, for the left
// side (the right mirrors x): elbows bend out, down and back, knees out, up
// and forward.
constexpr float ELBOW_POLE[3] = {-1.0f, -1.0f, 1.0f};
constexpr float KNEE_POLE[3] = {-0.6f, 0.5f, -2.0f};
constexpr float IK_EPSILON = 1e-4f;
// The skeleton name a rider model's "JM2" header carries.
#define RIDER_SKELETON_NAME "kv_rider"

// The pole of a limb whose root (shoulder or hip) is at `root`, side 0 left
// or 1 right: `pole` (ELBOW_POLE or KNEE_POLE) added, x mirrored on the right.
inline void rig_pole(const float root[3], const float pole[3], int side, float out[3]) {
  out[0] = root[0] + (side == 0 ? pole[0] : -pole[0]);
  out[1] = root[1] + pole[1];
  out[2] = root[2] + pole[2];
}

// Two-bone inverse kinematics: the joint between a bone of length a from the
// root and a bone of length b to the target, bent towards the pole. The reach
// is kept within [|a - b| + e, 0.95 (a + b)]; at zero reach the direction
// `last_axis` (unit, updated) stands in, and a pole on the axis takes any
// perpendicular. Writes the joint; every output is finite for finite input.
inline void limb_ik(const float root[3], const float target[3], const float pole[3], float a, float b,
                    float last_axis[3], float joint[3]) {
  float d[3] = {target[0] - root[0], target[1] - root[1], target[2] - root[2]};
  float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  float u[3];
  if (len > IK_EPSILON) {
    for (int k = 0; k < 3; k++) u[k] = d[k] / len;
    for (int k = 0; k < 3; k++) last_axis[k] = u[k];
  } else {
    for (int k = 0; k < 3; k++) u[k] = last_axis[k];
  }
  float lo = std::fabs(a - b) + IK_EPSILON, hi = 0.95f * (a + b);
  float f = len < lo ? lo : len > hi ? hi : len;
  if (hi < lo) f = hi;
  float g = (a * a + f * f - b * b) / (2 * f);
  float h2 = a * a - g * g;
  float h = std::sqrt(h2 > 0 ? h2 : 0);
  float p[3] = {pole[0] - root[0], pole[1] - root[1], pole[2] - root[2]};
  float along = p[0] * u[0] + p[1] * u[1] + p[2] * u[2];
  float w[3] = {p[0] - along * u[0], p[1] - along * u[1], p[2] - along * u[2]};
  float wl = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  if (!(wl > IK_EPSILON * (1 + std::fabs(along)))) {
    // Any perpendicular: the axis crossed with its least-aligned world axis.
    float e[3] = {0, 0, 0};
    int m = std::fabs(u[0]) < std::fabs(u[1]) ? (std::fabs(u[0]) < std::fabs(u[2]) ? 0 : 2)
                                               : (std::fabs(u[1]) < std::fabs(u[2]) ? 1 : 2);
    e[m] = 1;
    w[0] = u[1] * e[2] - u[2] * e[1];
    w[1] = u[2] * e[0] - u[0] * e[2];
    w[2] = u[0] * e[1] - u[1] * e[0];
    wl = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  }
  for (int k = 0; k < 3; k++) joint[k] = root[k] + u[k] * g + w[k] / wl * h;
}

// The rider's rest pose in the rider body's frame, for side 0 (left) or 1:
// the elbow where the arm from the shoulder reaches the grip, and the knee
// where the leg from the hip reaches the peg, with the bike at rest. The
// model generator builds the rider in this pose and the drawing takes it as
// the limbs' rest origins, so both call this one function.
inline void rider_rest_joints(const float shoulder[3], const float grip[3], const float hip[3], const float peg[3],
                              int side, float upper_arm, float forearm, float thigh, float shin, float elbow[3],
                              float knee[3]) {
  float elbow_pole[3], knee_pole[3];
  rig_pole(shoulder, ELBOW_POLE, side, elbow_pole);
  rig_pole(hip, KNEE_POLE, side, knee_pole);
  float arm_axis[3] = {0, 0, -1}, leg_axis[3] = {0, -1, 0};
  limb_ik(shoulder, grip, elbow_pole, upper_arm, forearm, arm_axis, elbow);
  limb_ik(hip, peg, knee_pole, thigh, shin, leg_axis, knee);
}
