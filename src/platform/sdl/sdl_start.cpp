/*
 * Starts and stops SDL subsystems by flag mask, setting SDL's hints once before the first init and
 * quitting SDL itself once no subsystem is left running.
 */
#include "platform/sdl/sdl_start.h"

#include <SDL.h>

#include "platform/log.h"

bool sdl_start(uint32_t flags) {
  static bool hints_set;
  if (!hints_set) {
    // Before the first init: SDL must not take SIGINT from the game's handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
    hints_set = true;
  }
  // Only subsystems not yet running are started, so a repeated call returns true at once.
  uint32_t missing = flags & ~SDL_WasInit(flags);
  if (!missing) return true;
  if (SDL_InitSubSystem(missing) != 0) {
    log_printf("SDL: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

void sdl_stop(uint32_t flags) {
  uint32_t running = flags & SDL_WasInit(flags);
  if (running) SDL_QuitSubSystem(running);
  if (!SDL_WasInit(SDL_INIT_EVERYTHING)) SDL_Quit();
}
