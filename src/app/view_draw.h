// The main loop's view: the camera for the view mode (app/camera.h), handed
// to the renderer as a render_view, and to the engine sound as its listener.
// Main thread only.
#pragma once

void draw_view(int view_mode);
