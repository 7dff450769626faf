/*
 * A view mode becomes one frame's drawing. An empty view or one without a loaded track goes
 * straight to the frame, and the editor draws under its own projection. Every other mode builds a
 * camera, which is drawn and also places the sound listener.
 */
#include "app/view_draw.h"

#include "app/camera.h"
#include "app/main_loop.h"
#include "editor/editor.h"
#include "net/session.h"
#include "race/race_session.h"
#include "render/camera.h"
#include "render/frame.h"
#include "render/render_view.h"
#include "sound/engine_sound.h"

void draw_view(int view_mode) {
  if (view_mode == VIEW_EMPTY || !track_is_loaded()) {
    frame_draw_view(view_mode);
    return;
  }
  if (view_mode == VIEW_EDITOR) {
    set_projection(loop.viewport[0], loop.viewport[1]);
    editor_draw(loop.viewport[0], loop.viewport[1]);
    return;
  }
  const render_view view = camera_view(view_mode, loop.viewed_slot, loop.viewport, !net_session_active());
  render_draw_view(view);
  const camera_record &c = view.camera;
  double position[3], velocity[3], right[3];
  for (int k = 0; k < 3; k++) {
    position[k] = c.position[k];
    velocity[k] = c.velocity[k];
    // Elements 0, 3 and 6 of the camera's rotation become the listener's right axis.
    right[k] = c.rotation[k * 3];
  }
  sound_set_listener(position, velocity, right);
}
