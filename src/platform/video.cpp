/*
 * Picks a video backend by option and wraps its operations with portable window state. frame_begin
 * leaves the window mutex locked for frame_end to release, so the two must pair. window_set_mode
 * only records a change; window_pump_events applies it after the backend's events, with busy set
 * meanwhile so frames and size queries refuse. A signal-safe flag carries quit requests.
 */
#include "platform/video.h"

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/log.h"
#include "platform/options.h"
#include "platform/script.h"

static const video_backend *current;

// The portable window state; the backend owns the system window itself.
struct window_core {
  bool open;
  bool busy;
  bool options_logged;
  bool threaded;
  std::mutex mutex;  // held from frame_begin to frame_end and around changes
  bool mode_pending;
  int mode_width, mode_height;
  bool mode_fullscreen;
};
static window_core core;

const video_backend *video_select() {
  char buf[32];
  const char *name = option_text("video", nullptr, buf, sizeof buf);
  // Headless is the default; with SDL built in, any name but "headless", including none, picks
  // SDL, and a name other than "sdl" is logged but still gets SDL.
  current = &headless_video;
#ifdef KV_HAVE_SDL
  if (!name || strcmp(name, "headless") != 0) current = &sdl_video;
  if (name && strcmp(name, "headless") != 0 && strcmp(name, "sdl") != 0)
    log_printf("video backend \"%s\" not available\n", name);
#else
  if (name && strcmp(name, "headless") != 0) log_printf("video backend \"%s\" not available\n", name);
#endif
  return current;
}

const video_backend *video_current() { return current ? current : video_select(); }
void video_install(const video_backend *backend) { current = backend; }

const display_mode *display_modes() {
  if (!display_modes_built()) {
    static system_mode found[DISPLAY_MODE_LIMIT];
    system_mode desktop{};
    bool has_desktop = false;
    int n = 0;
    const video_backend *b = video_current();
    if (b->list_modes) n = b->list_modes(&desktop, &has_desktop, found, DISPLAY_MODE_LIMIT);
    // The count is clamped to 0..DISPLAY_MODE_LIMIT so that a negative or oversized return from
    // the backend cannot run past the found array.
    display_modes_build(has_desktop ? &desktop : nullptr, found, std::clamp(n, 0, (int)DISPLAY_MODE_LIMIT));
  }
  return display_modes_list();
}

bool window_open(const char *title, int width, int height, int depth, bool fullscreen) {
  display_modes();
  if (!core.options_logged) {
    core.options_logged = true;
    // The window stays on the main thread either way: the system's event pump
    // belongs to the thread that started video.
    core.threaded = option_flag("threaded", 0) != 0;
    log_printf("Options:\n");
    log_printf("%10s [%s]\n", "threaded:", core.threaded ? "on" : "off");
  }
  core.busy = false;
  core.mode_pending = false;
  core.open = video_current()->open_window(title, width, height, depth, fullscreen);
  return core.open;
}

void window_close() {
  if (!core.open) return;
  video_current()->close_window();
  core.open = false;
  core.mode_pending = false;
}

bool window_is_open() { return core.open; }

bool window_drawable_size(int *width, int *height) {
  std::lock_guard<std::mutex> lock(core.mutex);
  if (core.busy) return false;
  return video_current()->drawable_size(width, height);
}

bool frame_begin(int rect[4]) {
  int w, h;
  // The size is read before locking, so a minimised or hidden window returns false with the mutex
  // free; on true the mutex stays held until frame_end.
  if (!video_current()->drawable_size(&w, &h)) return false;
  core.mutex.lock();
  if (core.busy) {
    core.mutex.unlock();
    return false;
  }
  rect[0] = 0;
  rect[1] = 0;
  rect[2] = w;
  rect[3] = h;
  return true;
}

// Unlocks the mutex that frame_begin left held, so it may be called only after frame_begin
// returned true.
bool frame_end() {
  bool swapped = video_current()->swap_buffers();
  core.mutex.unlock();
  return swapped;
}

bool window_set_mode(int width, int height, bool fullscreen) {
  std::lock_guard<std::mutex> lock(core.mutex);
  core.mode_pending = true;
  core.mode_width = width;
  core.mode_height = height;
  core.mode_fullscreen = fullscreen;
  return true;
}

void window_set_busy(bool busy) {
  std::lock_guard<std::mutex> lock(core.mutex);
  core.busy = busy;
}

bool window_busy() {
  std::lock_guard<std::mutex> lock(core.mutex);
  return core.busy;
}

void window_pump_events() {
  const video_backend *b = video_current();
  b->pump_events();
  bool change;
  int w, h;
  bool full;
  {
    std::lock_guard<std::mutex> lock(core.mutex);
    // A change queued while no window is open is dropped rather than kept for a later window.
    change = core.mode_pending && core.open;
    core.mode_pending = false;
    w = core.mode_width;
    h = core.mode_height;
    full = core.mode_fullscreen;
    // Busy is set under the same lock that takes the request, so frames and size queries refuse
    // until set_mode returns and busy is cleared.
    if (change) core.busy = true;
  }
  if (change) {
    if (b->set_mode) b->set_mode(w, h, full);
    window_set_busy(false);
  }
  script_pump(input_time());
}

void *gl_proc_address(const char *name) {
  const video_backend *b = video_current();
  return b->gl_proc_address ? b->gl_proc_address(name) : nullptr;
}

void message_box(const char *title, const char *text) {
  char cut[1024];
  snprintf(cut, sizeof cut, "%s", text);
  size_t n = strlen(cut);
  // A newline is appended only when the cut text does not already end in one; an empty text gets
  // one.
  const char *nl = n && cut[n - 1] == '\n' ? "" : "\n";
  fprintf(stderr, "%s: %s%s", title, cut, nl);
  log_printf("%s: %s%s", title, cut, nl);
  // While an input script runs, no modal box is shown.
  if (!script_active()) video_current()->message_box(title, cut);
}

static volatile sig_atomic_t quit_flag;

void request_quit() { quit_flag = 1; }
bool quit_requested() { return quit_flag != 0; }
void quit_reset() { quit_flag = 0; }
