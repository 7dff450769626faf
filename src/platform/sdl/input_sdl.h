// The SDL2 input backend: keyboard, mouse and joysticks turned into the input
// queue's events and the device table's devices. Called by the SDL window
// backend: opened with the window, told when a pump begins, fed every event
// that is not a window event, closed with the window. Events are stamped with
// the X server's time of the key or button (X11) or else the pump's time.
// Main thread only.
#pragma once
#include <cstdint>

#include "platform/clock.h"

union SDL_Event;

// The scan-code table, platform key names, the "Mouse" device, the joystick
// roll call and the cursor device with its aliases.
void sdl_input_open();
// Starts a pump: repeats and their text are coalesced per key within one.
void sdl_input_pump_begin();
// Translates one event; false when it is not an input event.
bool sdl_input_event(const SDL_Event &event);
// Destroys every device.
void sdl_input_close();

// The time of an X server event (milliseconds, wrapping at 2^32, following
// the monotonic clock) as the value nearest `now`, less the adjustment; a time
// after `now` raises the adjustment so the result is `now`.
kv_time sdl_unwrap_stamp(uint32_t server_ms, kv_time now, int32_t *adjustment_ms);

// PC set-1 scan code (extended keys 256 + code) of an SDL scancode; -1 when
// the key has none.
int sdl_scancode_to_set1(int sdl_scancode);
