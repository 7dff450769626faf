// The SDL2 window backend: one resizable window with a compatibility GL
// context, full screen through the listed display modes. Its events are
// dispatched on the main thread whenever input is read.
#include "platform/sdl/video_sdl.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/sdl/input_sdl.h"
#include "platform/sdl/sdl_start.h"
#include "platform/video.h"

struct sdl_window_state {
  SDL_Window *window;
  SDL_GLContext context;
  bool fullscreen;
  int full_width, full_height;  // the display mode set for full screen
};
static sdl_window_state win;

SDL_Window *sdl_window() { return win.window; }

bool sdl_video_start() {
  static int started;  // 0 not tried, 1 running, -1 failed (said once)
  if (started == 1 && SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (started == -1) return false;
#if defined(__SANITIZE_ADDRESS__)
  // Mesa's EGL and DRI drivers and D-Bus (text input) leave a few KB that the
  // leak checker reports once they are unloaded at exit; kept loaded, they are
  // reachable.
  dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
  dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_NODELETE);
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
#endif
  if (!sdl_start(SDL_INIT_VIDEO)) {
    fprintf(stderr, "Can't start video: %s\n", SDL_GetError());
    started = -1;
    return false;
  }
  // SDL falls back on drivers that show nothing when no display answers.
  const char *driver = SDL_GetCurrentVideoDriver();
  if (!getenv("SDL_VIDEODRIVER") && driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy"))) {
    fprintf(stderr,
            "No display found: Korvath needs an X11 or Wayland desktop (DISPLAY or WAYLAND_DISPLAY).\n"
            "Set SDL_VIDEODRIVER=offscreen to run without one.\n");
    log_printf("No display (SDL video driver \"%s\")\n", driver);
    sdl_stop(SDL_INIT_VIDEO);
    started = -1;
    return false;
  }
  started = 1;
  return true;
}

static int sdl_list_modes(system_mode *desktop, bool *has_desktop, system_mode *modes, int capacity) {
  *has_desktop = false;
  if (!sdl_video_start()) return 0;
  SDL_DisplayMode dm;
  if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
    *desktop = {dm.w, dm.h, (int32_t)SDL_BITSPERPIXEL(dm.format), dm.refresh_rate};
    *has_desktop = true;
  }
  int n = SDL_GetNumDisplayModes(0);
  int count = 0;
  for (int i = 0; i < n && count < capacity; i++) {
    if (SDL_GetDisplayMode(0, i, &dm) != 0) continue;
    modes[count++] = {dm.w, dm.h, (int32_t)SDL_BITSPERPIXEL(dm.format), dm.refresh_rate};
  }
  return count;
}

static void desktop_size(int *w, int *h) {
  SDL_DisplayMode dm;
  if (SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.w > 0 && dm.h > 0) {
    *w = dm.w;
    *h = dm.h;
  } else {
    *w = 640;
    *h = 480;
  }
}

// Full screen at the listed mode nearest W x H (its own rule, not SDL's
// closest-mode search), keeping the desktop's format and refresh; the desktop
// itself when W or H is 0 or nothing is large enough.
static void enter_fullscreen(int width, int height) {
  int mw, mh;
  if (display_mode_nearest(display_modes(), width, height, &mw, &mh)) {
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) != 0) memset(&dm, 0, sizeof dm);
    dm.w = mw;
    dm.h = mh;
    win.full_width = mw;
    win.full_height = mh;
    SDL_SetWindowDisplayMode(win.window, &dm);
    SDL_SetWindowSize(win.window, mw, mh);
    SDL_SetWindowFullscreen(win.window, SDL_WINDOW_FULLSCREEN);
  } else {
    desktop_size(&win.full_width, &win.full_height);
    SDL_SetWindowFullscreen(win.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  win.fullscreen = true;
}

static void set_colour_bits(int depth) {
  int r = 8, g = 8, b = 8;
  if (depth == 16) {
    r = 5, g = 6, b = 5;
  } else if (depth == 15) {
    r = 5, g = 5, b = 5;
  } else if (depth == 8) {
    r = 3, g = 3, b = 2;
  }
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, r);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, g);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, b);
}

static void sdl_close_window();

static bool sdl_open_window(const char *title, int width, int height, int depth, bool fullscreen) {
  if (!sdl_video_start()) return false;
  memset(&win, 0, sizeof win);
  // A size of 0 or less in either direction means the desktop's size.
  if (width <= 0 || height <= 0) desktop_size(&width, &height);
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  set_colour_bits(depth);
  log_printf("Creating window\n");
  uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  win.window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
  if (!win.window) {
    // SDL's colour sizes are minimums; its defaults are the loosest ask.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 3);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 3);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 2);
    win.window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
  }
  if (!win.window) {
    log_printf("Can't create window!\n");
    fprintf(stderr, "Can't create window: %s\n", SDL_GetError());
    return false;
  }
  if (fullscreen) enter_fullscreen(width, height);
  SDL_RaiseWindow(win.window);
  sdl_input_open();
  log_printf("Choosing pixel format\n");
  log_printf("Setting pixel format %d\n", 0);
  log_printf("Creating OpenGL context\n");
  win.context = SDL_GL_CreateContext(win.window);
  if (!win.context) {
    log_printf("Couldn't create OpenGL context\n");
    fprintf(stderr, "Couldn't create OpenGL context: %s\n", SDL_GetError());
    sdl_close_window();
    return false;
  }
  SDL_GL_MakeCurrent(win.window, win.context);
  return true;
}

static void sdl_close_window() {
  if (win.context) {
    log_printf("Deleting OpenGL context\n");
    SDL_GL_MakeCurrent(win.window, nullptr);
    SDL_GL_DeleteContext(win.context);
    win.context = nullptr;
  }
  if (!win.window) return;
  log_printf("Closing input devices\n");
  sdl_input_close();
  log_printf("Destroying window\n");
  SDL_DestroyWindow(win.window);
  win.window = nullptr;
  log_printf("Window shutdown complete\n");
  sdl_stop(SDL_INIT_VIDEO);
}

static bool sdl_drawable_size(int *width, int *height) {
  if (!win.window) return false;
  if (SDL_GetWindowFlags(win.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return false;
  SDL_GL_GetDrawableSize(win.window, width, height);
  return *width > 0 && *height > 0;
}

static bool sdl_swap_buffers() {
  if (!win.window) return false;
  SDL_GL_SwapWindow(win.window);
  return true;
}

static void window_event(const SDL_WindowEvent &e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      log_printf("WM_SIZE message %dx%d\n", (int)e.data1, (int)e.data2);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      // The close box only asks; the game decides what the request means.
      input_queue_add(CLOSE_CODE, 1, input_time());
      break;
    default:
      break;
  }
}

static void sdl_pump_events() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  sdl_input_pump_begin();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_WINDOWEVENT) {
      window_event(e.window);
    } else if (e.type != SDL_QUIT) {
      sdl_input_event(e);
    }
  }
}

static void sdl_message_box(const char *title, const char *text) {
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, win.window) != 0)
    log_printf("Message box failed: %s\n", SDL_GetError());
}

static void *sdl_gl_proc_address(const char *name) { return win.context ? SDL_GL_GetProcAddress(name) : nullptr; }

static void sdl_set_mode(int width, int height, bool fullscreen) {
  if (!win.window) return;
  if (fullscreen) {
    enter_fullscreen(width, height);
    return;
  }
  SDL_SetWindowFullscreen(win.window, 0);
  win.fullscreen = false;
  if (width <= 0 || height <= 0) desktop_size(&width, &height);
  SDL_SetWindowSize(win.window, width, height);
  SDL_SetWindowPosition(win.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  SDL_ShowWindow(win.window);
}

const video_backend sdl_video = {
    "sdl",          sdl_open_window,     sdl_close_window, sdl_drawable_size, sdl_swap_buffers,
    sdl_pump_events, sdl_message_box, sdl_gl_proc_address, sdl_set_mode,   sdl_list_modes,
};
