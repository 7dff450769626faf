// The window and its backends. One table of operations per backend (headless,
// SDL2); the portable core here calls only these. The core keeps the busy
// flag, the window mutex (held from frame_begin to frame_end) and a queued
// display-mode change that the next pump carries out. The headless backend has
// no window and no GL context but reports a drawable size, so the loop runs its
// full pass drawing nothing. Everything here runs on the main thread, except
// that frame_begin/frame_end and the size query serialise on the window mutex.
#pragma once

#include "platform/display_modes.h"

struct video_backend {
  const char *name;
  // Width or height 0 asks for the desktop's size. Full screen picks the
  // nearest listed mode (display_mode_nearest).
  bool (*open_window)(const char *title, int width, int height, int depth, bool fullscreen);
  void (*close_window)();
  // False while the window has no visible area (not open, minimised, hidden).
  bool (*drawable_size)(int *width, int *height);
  // Swaps buffers; true while the window exists.
  bool (*swap_buffers)();
  // Moves pending window and device input into the event queue.
  void (*pump_events)();
  // Modal; may fail at once where there is no desktop.
  void (*message_box)(const char *title, const char *text);
  // A GL entry point by name; nullptr (the entry or its result) when there is
  // no GL context. A non-null result does not prove the extension is present.
  void *(*gl_proc_address)(const char *name);
  // Carries out a mode change now (called by the core from the pump).
  void (*set_mode)(int width, int height, bool fullscreen);
  // The system's modes: the desktop's (has_desktop false when unreadable) and
  // up to capacity enumerated ones; returns how many were stored.
  int (*list_modes)(system_mode *desktop, bool *has_desktop, system_mode *modes, int capacity);
};

extern const video_backend headless_video;
extern const video_backend sdl_video;  // built with SDL (KV_HAVE_SDL)

// The backend chosen by the "[video:...]" option ("headless"; SDL by default).
const video_backend *video_select();
const video_backend *video_current();
// Tests install a fake backend; nullptr goes back to choosing by option.
void video_install(const video_backend *backend);

// Builds the display mode list from the backend (once) and returns it.
const display_mode *display_modes();

// Flags: full screen. Logs the platform options on the first window.
bool window_open(const char *title, int width, int height, int depth, bool fullscreen);
void window_close();
bool window_is_open();
// The drawable size without keeping the window mutex; false while busy or
// without a visible area (start-up polls this).
bool window_drawable_size(int *width, int *height);
// Begins a frame: {0, 0, width, height} with the window mutex held, or false
// (draw nothing) while minimised, hidden or busy.
bool frame_begin(int rect[4]);
// Swaps and releases the mutex; true while the window exists.
bool frame_end();
// Queues a mode change for the next pump; always true.
bool window_set_mode(int width, int height, bool fullscreen);
// Backend events, the queued mode change (with busy set), the input script.
void window_pump_events();
// Busy: set while the window moves, sizes or changes mode.
void window_set_busy(bool busy);
bool window_busy();
// A GL entry point through the backend (nullptr without a context).
void *gl_proc_address(const char *name);

// Shows a message box; the text (cut at 1023 characters) also goes to
// standard error and the log first, so that it is never lost on a machine
// without a display and never blocks a scripted run.
void message_box(const char *title, const char *text);

// The quit request shared by the menus, the input script and SIGINT/SIGTERM.
void request_quit();
bool quit_requested();
void quit_reset();
void install_quit_signals();
