#include "app/view_draw.h"

#include "app/main_loop.h"
#include "editor/editor.h"
#include "net/session.h"
#include "race/race_session.h"
#include "render/camera.h"
#include "render/frame.h"
#include "render/world_pass.h"
#include "sim/bike.h"
#include "sim/world.h"
#include "sound/engine_sound.h"

void draw_view(int view_mode) {
  if (view_mode == VIEW_EMPTY || !track_is_loaded()) {
    frame_draw_view(view_mode);
    return;
  }
  set_projection(loop.viewport[0], loop.viewport[1]);
  if (view_mode == VIEW_EDITOR) {
    editor_draw(loop.viewport[0], loop.viewport[1]);
    return;
  }
  camera_record c = scene_camera;
  bike *b = bike_slot_bike(loop.viewed_slot);
  bool first_person = false;
  if (b && (view_mode == VIEW_RIDE || view_mode == VIEW_ALT)) {
    camera_ride(b, &c);
    first_person = true;
  } else if (b && view_mode == VIEW_ORBIT) {
    if (bike_slot_kind(loop.viewed_slot) == BIKE_LOCAL)
      camera_chase(b, loop.orbit.center, &c);
    else
      camera_orbit(b, loop.orbit.center, loop.orbit.yaw, loop.orbit.distance, loop.orbit.height, &c);
  } else {
    camera_trackside(loop.trackside.position, loop.trackside.yaw, loop.trackside.pitch, &c);
  }
  world_view view = {b ? loop.viewed_slot : -1, first_person, !net_session_active()};
  world_pass(c.position, c.rotation, view);
  scene_camera = c;
  double position[3], velocity[3], right[3];
  for (int k = 0; k < 3; k++) {
    position[k] = c.position[k];
    velocity[k] = c.velocity[k];
    right[k] = c.rotation[k * 3];
  }
  sound_set_listener(position, velocity, right);
}
