// The rider's build, as the generator makes it: the figure's proportions in
// the rider body's frame (feet, origin at the body's rest position, facing
// -z, x to the rider's right). The joints themselves (shoulders, hips, grips,
// pegs) come from the bike's table entry (sim/bike_spec) and the rest pose from the shared
// rig (render/scene_rig.h); these constants only say how thick the figure is
// around them. Shared by the rider model writer and its tests.
#pragma once

#include <string>
#include <vector>

struct jm_mesh;

// The torso's spine runs from the middle of the hips to the middle of the
// shoulders; sections along it as (fraction of the spine, half width, half
// depth).
struct rider_section {
  float f, half_width, half_depth;
};
constexpr rider_section RIDER_TORSO[] = {
    {-0.2f, 0.27f, 0.22f},  // seat of the pants
    {-0.06f, 0.36f, 0.29f}, {0.08f, 0.38f, 0.30f},  // hips
    {0.30f, 0.34f, 0.27f},                           // waist (the jersey starts here)
    {0.55f, 0.41f, 0.32f},  {0.80f, 0.47f, 0.33f},   // chest
    {0.98f, 0.42f, 0.26f},                           // shoulder line
    {1.10f, 0.30f, 0.20f},                           // shoulder tops
};
constexpr int RIDER_TORSO_SECTIONS = (int)(sizeof RIDER_TORSO / sizeof RIDER_TORSO[0]);
constexpr int RIDER_WAIST_SECTION = 3;
// The neck rises from inside the shoulder tops into the helmet: two rings,
// each a centre and a radius. The first-person body has none.
constexpr float RIDER_NECK[2][4] = {{0, 0.74f, -0.74f, 0.2f}, {0, 0.98f, -0.6f, 0.16f}};

// Limb radii: at the shoulder, the elbow and the wrist; at the hip, the knee,
// the boot top and the ankle.
constexpr float RIDER_ARM_RADII[3] = {0.17f, 0.135f, 0.105f};
constexpr float RIDER_LEG_RADII[4] = {0.25f, 0.19f, 0.215f, 0.18f};
// The glove: this far back along the forearm from the grip, and its radius.
constexpr float RIDER_GLOVE_LENGTH = 0.3f, RIDER_GLOVE_RADIUS = 0.12f;
// The boot top lies this fraction down the shin; the ankle this far (feet)
// above the sole, which rests on the peg. The foot: toe ahead of the peg,
// heel behind it, its width and height.
constexpr float RIDER_BOOT_TOP = 0.45f, RIDER_ANKLE_HEIGHT = 0.3f;
constexpr float RIDER_TOE = 0.5f, RIDER_HEEL = 0.3f, RIDER_FOOT_WIDTH = 0.32f, RIDER_FOOT_HEIGHT = 0.32f;

// The helmet: an ellipsoid shell round the head, with goggles across the
// front at eye level, a chin bar below them and a peak above.
constexpr float HELMET_CENTRE[3] = {0, 1.2f, -0.5f};
constexpr float HELMET_RADII[3] = {0.42f, 0.45f, 0.5f};

// The number on the rider's back: a square this wide at this fraction of the
// spine, standing this far off the jersey.
constexpr float RIDER_PLATE_SIZE = 0.62f, RIDER_PLATE_AT = 0.62f, RIDER_PLATE_GAP = 0.02f;

// Nothing of the first-person body comes this close to the eye points.
constexpr float RIDER_FP_EYE_CLEARANCE = 0.3f;

// The rider's models: body, first-person body, head (helmet) and back plate,
// each at level of detail 0, 1 ("_lod5"), 2 ("_lod7") or 3 ("_lod9") where it
// has them.
enum rider_model_kind { RIDER_BODY, RIDER_BODY_FP, RIDER_HEAD, RIDER_PLATE, RIDER_MODEL_KINDS };
// The meshes of one model and its data name; the bone count is
// RIDER_BONE_COUNT for the bodies, 0 (rigid) otherwise. False where the model
// has no such level.
bool rider_models(int kind, int lod, std::string *name, std::vector<jm_mesh> *out, int *bone_count);
bool rider_models_write(const std::string &root);
