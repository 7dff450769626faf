#include "platform/sdl/input_sdl.h"

#include <SDL.h>

#include "platform/devices.h"

void sdl_input_open() { devices_open_window_input(nullptr); }

bool sdl_input_event(const SDL_Event &) { return false; }

void sdl_input_close() { devices_close_all(); }
