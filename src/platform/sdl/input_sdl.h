// The SDL2 input backend: keyboard, mouse and joysticks turned into the input
// queue's events and the device table's devices. Called by the SDL window
// backend: opened with the window, fed every event that is not a window
// event, closed with the window. Main thread only.
#pragma once

union SDL_Event;

// The roll call and the cursor device; the "cursor-..." aliases.
void sdl_input_open();
// Translates one event; false when it is not an input event.
bool sdl_input_event(const SDL_Event &event);
void sdl_input_close();
