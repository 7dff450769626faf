/*
 * Draws one frame's world from a render_view, then stores its camera in scene_camera.
 */
#include "render/render_view.h"

#include "render/world_pass.h"

void render_draw_view(const render_view &view) {
  set_projection(view.viewport[0], view.viewport[1]);
  world_view w = {view.viewed_slot, view.first_person, view.ghosts};
  world_pass(view.camera.position, view.camera.rotation, w);
  scene_camera = view.camera;
}
