// The camera the world is drawn from, the projection, and the ways the main
// loop places the camera: first person on a rider, chasing or orbiting a
// bike, and a fixed trackside camera.
//
// A rotation is nine floats row by row whose columns are the camera's right,
// up and backward axes in world coordinates (the form set_env_matrix takes);
// loaded as a GL matrix it is the world-to-view rotation. `scene_camera` keeps
// the last camera drawn (position, rotation, velocity) after the frame, for
// the engine sound's listener. Every builder gives finite, orthonormal
// rotations for finite input: a degenerate direction keeps the previous one.
// Main thread only; only set_projection calls GL.
#pragma once

struct bike;

struct camera_record {
  float position[3];
  float rotation[9];
  float velocity[3];
};
extern camera_record scene_camera;

// Half the width and height of the view at distance 1, and the window size,
// from the last set_projection.
struct projection_record {
  float tan_x, tan_y;
  int width, height;
};
extern projection_record projection;

// Extents for a window of that size and a field of view in degrees: `fov` is
// the horizontal angle of a 4:3 window, wider windows keep its vertical one.
void projection_extents(int width, int height, double fov_degrees, float *tan_x, float *tan_y);
// Viewport and frustum (near 0.25, far 5000) for the window, reading `fov`;
// without GL only the record is filled.
void set_projection(int width, int height);

// First person: the eye between the rider body's eye points, looking along
// the body turned down by `first_person_angle`; unless `head_roll` is Yes the
// view keeps the horizon level (the head's roll is taken out, not its pitch
// or yaw).
void camera_ride(const bike *b, camera_record *c);
// What the chase camera keeps between frames.
struct chase_state {
  float direction[3];  // last horizontal view direction, unit
  bool valid;
};
extern chase_state chase_memory;
// The player's chase camera: distance 10, height 5; the view direction on the
// ground is the bike's heading (`rigid_camera` Yes), its travel at 30 ft/s and
// more, or a blend between. `center` is the target point on the frame body.
void camera_chase(const bike *b, const float center[3], camera_record *c);
// The orbit around another bike: the angle, distance and height the main loop
// steers each tick.
void camera_orbit(const bike *b, const float center[3], float yaw, float distance, float height, camera_record *c);
// Fixed camera at a position looking along yaw and pitch (radians; pitch
// +-pi/2 looks straight up or down); velocity 0.
void camera_trackside(const float position[3], float yaw, float pitch, camera_record *c);

// Whether a sphere may show in a view from `position` with `rotation` and the
// extents tan_x, tan_y (the frustum's sides, near 0.25, far 5000); false only
// when it lies wholly outside one side.
bool sphere_in_frustum(const float position[3], const float rotation[9], float tan_x, float tan_y,
                       const float centre[3], float radius);
// The same for the camera and projection of the frame being drawn.
bool sphere_in_view(const float centre[3], float radius);

// --- pieces without bikes (tests) --------------------------------------------------
// The chase view direction on the ground from the heading and the horizontal
// velocity (both x, z); `last` is kept when neither gives a direction.
void chase_direction(const float heading[2], const float velocity[2], bool rigid, float last[2], float out[2]);
// A rotation looking from `eye` at `target` with the world's up; false (and
// `rotation` untouched) when the two lie on one vertical line.
bool look_at_rotation(const float eye[3], const float target[3], float rotation[9]);
// Yaw and pitch as the trackside camera moves: forward is
// (sin yaw cos pitch, sin pitch, cos yaw cos pitch).
void yaw_pitch_rotation(float yaw, float pitch, float rotation[9]);
// Takes the roll out of a rotation: the same backward axis, the right axis
// level; a rotation looking straight up or down is left as it is.
void level_horizon(float rotation[9]);
