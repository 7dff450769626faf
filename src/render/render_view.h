// What the application hands the renderer each frame: the camera pose, the
// slot viewed, the viewport and the view mode. The renderer draws from this
// record only and never reads the application's camera or loop state.
// Main thread only.
#pragma once

#include "render/camera.h"

struct render_view {
  camera_record camera;  // pose (position, rotation) and velocity
  int viewed_slot;       // -1: no bike viewed
  int viewport[2];       // width, height in pixels
  int view_mode;         // the application's view mode, passed through to the HUD
  bool first_person;     // the viewed slot's bike is drawn in first-person mode
  bool ghosts;           // offline: remote slots are ghosts faded near the player
};

// The projection for the viewport, the world pass from the camera, and the
// camera kept in `scene_camera` for the engine sound's listener.
void render_draw_view(const render_view &view);
