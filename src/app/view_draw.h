// The main loop's view: picks the camera for the view mode (first person,
// chase or orbit, trackside), draws the world from it and hands the camera
// to the engine sound as its listener. Main thread only.
#pragma once

void draw_view(int view_mode);
