// The world pass: everything of the scene drawn from one camera, in a fixed
// order: statistics, flaggers and picture animations; the ground's update;
// projection and camera rotation; the sky box as the clear; fog; the ground
// (with the ground beyond the square under it and the fence at its edge);
// light 0; bikes; statues; billboards and particles; faded bikes; the
// robots' lines ("--super-debug"); lens flares. Over a ground the sky comes
// right after it, into the pixels it left (render/draw_shortcuts.h).
//
// The ground (render/ground.h) is updated and drawn while `world_ground_drawn`
// is set. Any camera works (the editor's too). The pass owns the
// statistics record and keeps the camera in `scene_camera`; statues that
// turned to face the camera keep their orientation. Without GL only the
// flaggers, statistics and camera record are updated. Main thread only.
#pragma once

// Set with the renderer's other context state by render_startup and cleared
// by render_shutdown; a caller that draws without a ground (the turntable,
// tests of the other steps) clears it.
extern bool world_ground_drawn;

// What the main loop tells the pass beyond the camera.
struct world_view {
  int viewed_slot;    // -1: none
  bool first_person;  // the viewed slot's bike is drawn in first-person mode
  bool ghosts;        // offline: remote slots are ghosts faded near the player
};

void world_pass(const float camera_position[3], const float camera_rotation[9], const world_view &view);

// Draws every bike in the field once from each distance its look changes
// at, into a few pixels, then the whole field in one full-size frame, and
// clears the picture: the first frames with the field in view would
// otherwise ready its textures and models, have the driver build its
// programs for them and grow the rasteriser's working memory, a stall and a
// rise in memory in the middle of the race. Before the race's first frame;
// nothing without GL or a window.
void world_warm_up_bikes();

struct statue;
// The statue's placement as a column-major GL matrix.
void statue_matrix(const statue &st, float m[16]);
// Whether a statue at squared distance d2 is drawn at `model_detail`.
bool statue_in_detail(double d2, double model_detail);
// Where the sky drawn after the ground can show at all, as a height on the
// sky box's side faces (unit cube): a view ray dipping below it meets the
// ground (lowest at `ground_low`) or the skirt around it within the far
// plane, so the box below it is covered. -1 when that can't be promised: the
// camera outside the square of side `extent` or within 100 feet of its edge,
// not above the ground near it (highest at `ground_here`) or too high above
// it.
float sky_lowest_visible(const float camera[3], float ground_low, float ground_here, float extent);
