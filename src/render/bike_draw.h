// Drawing one bike and its rider at their physics bodies: each part's model
// in a lit pass and an environment pass, and the skinned rider whose arms
// reach the grips and legs the foot points by two-bone inverse kinematics.
// The rider is drawn only when its model loaded with the rig's bone count.
//
// Called by the world pass with the view set up and light 0 on. Main thread
// (GL context) only; rider_bones and ghost_fade make no GL call.
#pragma once
#include <cstdint>

#include "render/model.h"
#include "render/scene_rig.h"

struct bike;

enum bike_draw_mode { BIKE_DRAW_NORMAL, BIKE_DRAW_VIEWED, BIKE_DRAW_FIRST_PERSON };

// Below this span on the screen (pixels, nose to tail) a bike other than the
// viewed one draws plain: coarsest models, no normal or specular maps.
constexpr float SMALL_BIKE_PIXELS = 48;
// Below these spans its wheels, and its other parts, take at least their
// first coarser variant ("_lod5"), maps kept.
constexpr float MIDDLE_WHEEL_PIXELS = 80, MIDDLE_BIKE_PIXELS = 192;
// The span on the screen of a bike centred at `centre`, from the camera and
// projection of the frame being drawn; huge at or behind the eye.
float bike_screen_span(const float centre[3]);

// `alpha` below 1 draws the bike faded (blended, without depth writes);
// `camera_rotation` as in render/camera.h; `sky_env` the environment picture.
void bike_draw(const bike *b, int mode, float alpha, const float camera_rotation[9], uint32_t sky_env);

// The rider's bones (RIDER_BONE_COUNT x BONE_FLOATS) in world coordinates for
// a model made in the rider body's rest frame. `last_axes` keeps each limb's
// last direction (4 x 3 floats, zero-filled at first) for zero reach.
void rider_bones(const bike *b, float last_axes[4][3], float bones[RIDER_BONE_COUNT * BONE_FLOATS]);

// A ghost's fade at distance d from the player's bike with the "Ghost Fade
// Distance" g: 1 (whole) for g <= 0 and from g on, 0 within g / 2.
float ghost_fade(float d, float g);
