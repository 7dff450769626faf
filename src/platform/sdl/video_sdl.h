// The SDL2 window backend's hooks for the SDL input module: the window it
// opened (nullptr when none) and the start of the video subsystem.
#pragma once

struct SDL_Window;

SDL_Window *sdl_window();
// Starts SDL video once. Without SDL_VIDEODRIVER set, a fallback to SDL's
// offscreen or dummy driver means there is no display: that is said on stderr
// and this fails (the window then can't open).
bool sdl_video_start();
