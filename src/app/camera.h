// The player's camera: the view modes and their key cycle, the orbit and
// trackside cameras and their controls, and the camera chosen for the view
// mode each frame, handed to the renderer as a `render_view`.
//
// `app_camera` holds what the cameras keep between ticks; the view mode and
// the viewed slot stay in the main loop's record and are passed in. Main
// thread only.
#pragma once
#include "render/render_view.h"

enum view_mode_t { VIEW_RIDE = 0, VIEW_ALT = 1, VIEW_EDITOR = 2, VIEW_ORBIT = 3, VIEW_TRACKSIDE = 4, VIEW_EMPTY = 5 };
enum { VIEW_KEY_CODE = 9 };

struct orbit_camera {
  float yaw, height, distance;
  float center[3];  // the target point on the frame body; the chase camera's too
};

struct trackside_camera {
  float position[3];
  float yaw, pitch, yaw_rate, pitch_rate, speed;
};

struct camera_state {
  orbit_camera orbit;
  trackside_camera trackside;
};
extern camera_state app_camera;

// The cameras' defaults (start-up step 1).
void camera_defaults();
// The orbit's target point for the session (start-up step 25).
void camera_begin(const float center[3]);
// Where the trackside camera stands (race set-up's choice).
void camera_place_trackside(const float position[3]);
// A trackside point for a race's start: beside the viewed bike (at `bike`,
// heading along the ground direction `heading` x, z), off to its right and
// raised, looking at it, so the first change to the trackside view shows the
// bike from the side of the course.
void camera_start_trackside(const float bike[3], const float heading[2]);

// The view a race opens in: the chase camera or first person, as configured.
int start_view_mode();
// The view key cycle.
int next_view_mode(int mode, bool editor_enabled);
// The view-mode fix-up at the top of every pass.
int fix_view_mode(int mode, bool track_loaded, bool viewed_is_player, bool viewed_has_bike);
// The view key: the next view mode (leaving the editor first).
void camera_view_key(int *view_mode);
// The previous (-1) or next (+1) rider key: moves the viewed slot along the
// standings, unless the player's own placed bike is viewed online.
void camera_rider_key(int step, int *viewed_slot);
// One tick of the orbit or trackside controls from the summed actions
// (indexed by action_index); other modes leave the cameras alone. While
// paused the trackside camera does not follow the bike's travel.
void camera_controls(int view_mode, int viewed_slot, const float *actions, bool paused);

// The camera for the view mode (first person, chase or orbit, trackside),
// starting from the last camera drawn.
render_view camera_view(int view_mode, int viewed_slot, const int viewport[2], bool ghosts);
