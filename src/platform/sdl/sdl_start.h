// Starts SDL subsystems for every platform module (window, input, audio).
// The one place SDL is initialised: it keeps SDL away from SIGINT/SIGTERM (the
// game's own handlers stay in charge) and asks for minimise-on-focus-loss before
// the first init. Main thread only.
#pragma once

#include <cstdint>

// Starts the SDL subsystems in `flags` (SDL_INIT_*), initialising SDL itself on
// the first call. Returns false with SDL's reason logged when one fails.
bool sdl_start(uint32_t flags);

// Stops the subsystems in `flags`; SDL itself quits when none is left running.
void sdl_stop(uint32_t flags);
