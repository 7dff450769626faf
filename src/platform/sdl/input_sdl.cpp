/*
 * Turns SDL events into the program's input. Keys become set 1 codes queued at KEY_CODE_BASE plus
 * the code, typed text becomes character codes, and mouse buttons are queued as codes and also
 * drive the "Mouse" device, whose axes collect motion and wheel steps. Joysticks become "Joystick
 * N" devices that are polled and can be unplugged and plugged back in. sdl_input_open lists the
 * mouse and pads, and sdl_input_pump_begin must run before each pump's events are passed to
 * sdl_input_event. On X11 a SYSWM message just before a key or button event supplies that event's
 * server time, which queue then prefers over the pump time.
 */
#include "platform/sdl/input_sdl.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstring>

#include "platform/device_hotplug.h"
#include "platform/devices.h"
#include "platform/input.h"
#include "platform/keys.h"
#include "platform/script.h"
#include "platform/log.h"
#include "platform/sdl/sdl_start.h"
#include "platform/sdl/video_sdl.h"

// SDL scancodes (USB usage ids) to PC set 1; extended keys are 256 + code.
static const struct {
  SDL_Scancode sdl;
  int set1;
} SCAN_TABLE[] = {
    {SDL_SCANCODE_ESCAPE, 1},       {SDL_SCANCODE_1, 2},           {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},            {SDL_SCANCODE_4, 5},           {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},            {SDL_SCANCODE_7, 8},           {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},           {SDL_SCANCODE_0, 11},          {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},      {SDL_SCANCODE_BACKSPACE, 14},  {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},           {SDL_SCANCODE_W, 17},          {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},           {SDL_SCANCODE_T, 20},          {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},           {SDL_SCANCODE_I, 23},          {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},           {SDL_SCANCODE_LEFTBRACKET, 26}, {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},      {SDL_SCANCODE_LCTRL, 29},      {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},           {SDL_SCANCODE_D, 32},          {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},           {SDL_SCANCODE_H, 35},          {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},           {SDL_SCANCODE_L, 38},          {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},  {SDL_SCANCODE_GRAVE, 41},      {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},   {SDL_SCANCODE_NONUSHASH, 43},  {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},           {SDL_SCANCODE_C, 46},          {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},           {SDL_SCANCODE_N, 49},          {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},       {SDL_SCANCODE_PERIOD, 52},     {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},      {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},       {SDL_SCANCODE_CAPSLOCK, 58},   {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},          {SDL_SCANCODE_F3, 61},         {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},          {SDL_SCANCODE_F6, 64},         {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},          {SDL_SCANCODE_F9, 67},         {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_PAUSE, 69},       {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},        {SDL_SCANCODE_KP_9, 73},       {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},        {SDL_SCANCODE_KP_5, 76},       {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},     {SDL_SCANCODE_KP_1, 79},       {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},        {SDL_SCANCODE_KP_0, 82},       {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_F11, 87},     {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 284},   {SDL_SCANCODE_RCTRL, 285},     {SDL_SCANCODE_KP_DIVIDE, 309},
    {SDL_SCANCODE_PRINTSCREEN, 311}, {SDL_SCANCODE_RALT, 312},     {SDL_SCANCODE_NUMLOCKCLEAR, 325},
    {SDL_SCANCODE_HOME, 327},       {SDL_SCANCODE_UP, 328},        {SDL_SCANCODE_PAGEUP, 329},
    {SDL_SCANCODE_LEFT, 331},       {SDL_SCANCODE_RIGHT, 333},     {SDL_SCANCODE_END, 335},
    {SDL_SCANCODE_DOWN, 336},       {SDL_SCANCODE_PAGEDOWN, 337},  {SDL_SCANCODE_INSERT, 338},
    {SDL_SCANCODE_DELETE, 339},     {SDL_SCANCODE_LGUI, 347},      {SDL_SCANCODE_RGUI, 348},
    {SDL_SCANCODE_APPLICATION, 349},
};

// A linear search of SCAN_TABLE that returns the first match; -1 means the scancode is not in the
// table, and key_event then ignores the key.
int sdl_scancode_to_set1(int sdl_scancode) {
  for (const auto &e : SCAN_TABLE)
    if ((int)e.sdl == sdl_scancode) return e.set1;
  return -1;
}

// SET1_CODES leaves room for the extended codes (256 + code; the highest in the table is 349).
// Each wheel step adds WHEEL_NOTCH to the mouse's axis 2, so two steps up add 240.
enum { SET1_CODES = 512, MOUSE_BUTTONS = 5, MOUSE_AXES = 3, JOYSTICK_LIMIT = 16, WHEEL_NOTCH = 120 };

struct sdl_pad {
  SDL_Joystick *joystick;  // nullptr while unplugged
  SDL_JoystickID instance;
  SDL_JoystickGUID guid;
  input_device *device;
  // For example, a pad with 10 buttons and 1 hat has device buttons 0..9, and the hat's up, right,
  // down and left are buttons 10..13.
  int axes, buttons, hats;  // SDL's counts; hats add 4 buttons each after the buttons
  int number;               // the N of "Joystick N"
};

struct sdl_input_state {
  bool open;
  // Cleared by sdl_input_pump_begin, so each key may queue one repeat per pump.
  bool repeated[SET1_CODES];  // a repeat of this key was queued in this pump
  // Set when a folded repeat is dropped, so the SDL_TEXTINPUT event that follows it is dropped
  // too.
  bool drop_text;             // the text of a coalesced repeat follows
  kv_time pump_time;
  bool have_stamp;  // an X event's time applies until the next X event
  kv_time stamp;
  // Grows whenever a server time would land after the local clock, and never shrinks;
  // sdl_unwrap_stamp subtracts it from every later stamp.
  int32_t stamp_adjustment;  // ms
  // pump_serial counts pumps. joystick_update_serial records the pump that last called
  // SDL_JoystickUpdate, so SDL's joystick state is refreshed once per pump however many pads are
  // polled.
  uint32_t pump_serial, joystick_update_serial;
  input_device *mouse;
  sdl_pad pads[JOYSTICK_LIMIT];
  int pad_count;
};
static sdl_input_state in;

// The platform names: a key whose layout name is one character takes it, any
// other key SDL's name for the scancode.
static void build_key_names() {
  // Names are set only on the first open; later opens keep them.
  static bool built;
  if (built) return;
  built = true;
  for (const auto &e : SCAN_TABLE) {
    const char *layout = SDL_GetKeyName(SDL_GetKeyFromScancode(e.sdl));
    // A one-character layout name such as "a" is used when the layout gives one; longer or empty
    // names fall back to SDL's scancode name.
    const char *name = layout && layout[0] && !layout[1] ? layout : SDL_GetScancodeName(e.sdl);
    // keys_set_platform_name copies: SDL's key-name buffer is static.
    if (name && *name) keys_set_platform_name(e.set1, name);
  }
}

static int32_t cursor_read(input_device *, int axis) {
  int32_t sx, sy;
  // Once a script has moved the cursor, its position replaces the real pointer's.
  if (script_cursor(&sx, &sy)) return axis == 0 ? sx : sy;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  return axis == 0 ? x : y;
}
static const input_device_ops CURSOR_OPS = {nullptr, nullptr, cursor_read, nullptr, nullptr};

// The mouse's motion and buttons arrive as events; nothing to poll.
static const input_device_ops MOUSE_OPS = {nullptr, nullptr, nullptr, nullptr, nullptr};

static const uint8_t HAT_DIRECTIONS[4] = {SDL_HAT_UP, SDL_HAT_RIGHT, SDL_HAT_DOWN, SDL_HAT_LEFT};

// SDL axes run -32768..32767; this clamp makes the range symmetric, ±32767, the same as the script
// pad's.
static int32_t clamp_axis(int32_t v) { return v < -32767 ? -32767 : v; }

// Copies the pad's present state; changed buttons are queued, stamped now.
static void pad_poll(input_device *d) {
  sdl_pad *p = (sdl_pad *)d->backend;
  if (!p || !p->joystick) return;
  // The first pad polled in a pump updates SDL's joystick state; the rest reuse that update.
  if (in.joystick_update_serial != in.pump_serial) {
    in.joystick_update_serial = in.pump_serial;
    SDL_JoystickUpdate();
  }
  // The loop is bounded by the device's own counts as well, because pad_add may have capped them
  // at DEVICE_MAX_AXES and DEVICE_MAX_BUTTONS.
  for (int a = 0; a < p->axes && a < d->axis_count; a++)
    device_axis_set(d, a, clamp_axis(SDL_JoystickGetAxis(p->joystick, a)));
  int b = 0;
  for (; b < p->buttons && b < d->button_count; b++)
    device_button_state(d, b, SDL_JoystickGetButton(p->joystick, b) ? 0x80 : 0);
  // b carries on from the last button, so hat directions follow the buttons in HAT_DIRECTIONS
  // order and stop at the device's button cap.
  for (int h = 0; h < p->hats; h++) {
    uint8_t hat = SDL_JoystickGetHat(p->joystick, h);
    for (int k = 0; k < 4 && b < d->button_count; k++, b++) device_button_state(d, b, (hat & HAT_DIRECTIONS[k]) ? 0x80 : 0);
  }
}

static void pad_destroy(input_device *d) {
  sdl_pad *p = (sdl_pad *)d->backend;
  if (!p) return;
  // The sdl_pad record stays in in.pads, but with device cleared pad_add can no longer hand it to
  // a returning pad.
  if (p->joystick) SDL_JoystickClose(p->joystick);
  p->joystick = nullptr;
  p->device = nullptr;
}
static const input_device_ops PAD_OPS = {nullptr, nullptr, nullptr, pad_poll, pad_destroy};

static sdl_pad *pad_by_instance(SDL_JoystickID id) {
  // Unplugged records have a null joystick, so events carrying an old instance id match nothing.
  for (int i = 0; i < in.pad_count; i++)
    if (in.pads[i].joystick && in.pads[i].instance == id) return &in.pads[i];
  return nullptr;
}

// Rolls one pad in: the roll call's lines, "Joystick N", its axes listed as
// absolute. A pad with an unplugged pad's GUID takes that record back, so
// handles opened on it work again.
static void pad_add(int index) {
  SDL_Joystick *j = SDL_JoystickOpen(index);
  if (!j) {
    log_printf("Can't create \"%s\"\n", SDL_JoystickNameForIndex(index) ? SDL_JoystickNameForIndex(index) : "?");
    return;
  }
  SDL_JoystickID id = SDL_JoystickInstanceID(j);
  SDL_JoystickGUID guid = SDL_JoystickGetGUID(j);
  // A returning pad is matched by GUID only, so two identical pads share a GUID and a returning
  // one takes the first unplugged record. It keeps that record's number and device.
  for (int i = 0; i < in.pad_count; i++) {
    sdl_pad &p = in.pads[i];
    if (!p.joystick && p.device && !memcmp(&p.guid, &guid, sizeof guid)) {
      p.joystick = j;
      p.instance = id;
      log_printf("Joystick %d (%s) is back\n", p.number, SDL_JoystickName(j) ? SDL_JoystickName(j) : "");
      return;
    }
  }
  // The limit counts unplugged records too; any pad beyond 16 records is closed and ignored.
  if (in.pad_count >= JOYSTICK_LIMIT) {
    SDL_JoystickClose(j);
    return;
  }
  sdl_pad &p = in.pads[in.pad_count];
  p = {};
  p.joystick = j;
  p.instance = id;
  p.guid = guid;
  p.number = in.pad_count + 1;
  p.axes = SDL_JoystickNumAxes(j);
  p.buttons = SDL_JoystickNumButtons(j);
  p.hats = SDL_JoystickNumHats(j);
  // SDL returns negative counts on error; those count as none.
  if (p.axes < 0) p.axes = 0;
  if (p.buttons < 0) p.buttons = 0;
  if (p.hats < 0) p.hats = 0;
  char instance[64];
  snprintf(instance, sizeof instance, "Joystick %d", p.number);
  log_printf("%s (%s)\n", instance, SDL_JoystickName(j) ? SDL_JoystickName(j) : "");
  // For example, 12 buttons and 2 hats give 20 device buttons.
  int axes = p.axes, buttons = p.buttons + 4 * p.hats;
  log_printf("%d axes, %d keys\n", axes, buttons);
  if (axes > DEVICE_MAX_AXES) {
    log_printf("Wow! This thing has a lot of axes!\nThe first ignored axis is called \"axis %d\"\n", DEVICE_MAX_AXES);
    axes = DEVICE_MAX_AXES;
  }
  if (buttons > DEVICE_MAX_BUTTONS) {
    log_printf("Wow! This thing has a lot of buttons!\nThe first ignored button is called \"button %d\"\n",
               DEVICE_MAX_BUTTONS);
    buttons = DEVICE_MAX_BUTTONS;
  }
  for (int a = 0; a < axes; a++) log_printf("axis %d is %s\n", a, "absolute");
  // p points into the fixed in.pads array, so the backend pointer stays valid for the device's
  // life.
  input_device *d = devices_add(instance, axes, buttons, false, &PAD_OPS, &p);
  if (!d) {
    SDL_JoystickClose(j);
    return;
  }
  for (int a = 0; a < axes; a++) log_printf("Adding axis \"%.200s axis %d\"\n", d->name, a);
  p.device = d;
  // pad_count grows only on success, so a failed devices_add leaves the slot free for the next
  // pad.
  in.pad_count++;
}

// Unplugged: its held buttons are released now and its axes read 0.
static void pad_remove(SDL_JoystickID id) {
  // Buttons are released and axes zeroed before the handle closes. The record keeps its device, so
  // a pad with the same GUID can take it back.
  sdl_pad *p = pad_by_instance(id);
  if (!p) return;
  input_device *d = p->device;
  if (d) {
    for (int b = 0; b < d->button_count; b++) device_button_state(d, b, 0);
    for (int a = 0; a < d->axis_count; a++) device_axis_set(d, a, 0);
  }
  SDL_JoystickClose(p->joystick);
  p->joystick = nullptr;
  log_printf("Joystick %d unplugged\n", p->number);
}

void sdl_input_open() {
  if (in.open) return;
  in = {};
  in.open = true;
  build_key_names();
  // The X server's event times are the true moments of keys and buttons.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  log_printf("DirectInput roll call...\n");
  // The mouse comes first, as the roll call lists it.
  log_printf("%s (%s)\n", "Mouse", "System mouse");
  log_printf("%d axes, %d keys\n", MOUSE_AXES, MOUSE_BUTTONS);
  for (int a = 0; a < MOUSE_AXES; a++) log_printf("axis %d is %s\n", a, "relative");
  // The mouse is added with relative axes; motion events add to them.
  in.mouse = devices_add("Mouse", MOUSE_AXES, MOUSE_BUTTONS, true, &MOUSE_OPS, nullptr);
  // If the joystick subsystem can't start, the roll call lists only the mouse.
  if (sdl_start(SDL_INIT_JOYSTICK)) {
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; i++) pad_add(i);
  }
  log_printf("End of DirectInput roll call\n");
  devices_roll_call_done();
  devices_open_window_input(&CURSOR_OPS);
}

void sdl_input_close() {
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  devices_close_all();  // destroys the pads' SDL handles too
  in.open = false;
  in.pad_count = 0;
  in.mouse = nullptr;
  // The devices are closed before SDL's joystick subsystem stops, so pad_destroy still closes live
  // handles.
  sdl_stop(SDL_INIT_JOYSTICK);
}

kv_time sdl_unwrap_stamp(uint32_t server_ms, kv_time now, int32_t *adjustment_ms) {
  int64_t now_ms = (int64_t)now.sec * 1000 + now.usec / 1000;
  // The server's millisecond clock is 32 bits and wraps; the signed 32-bit difference from now
  // picks the nearest matching time. For example, now_ms 5000 and server_ms 4980 give 4980.
  int64_t t = now_ms + (int32_t)(server_ms - (uint32_t)now_ms);
  t -= *adjustment_ms;
  // A time ahead of now is clamped to now, and the excess is stored. With adjustment 0, now_ms
  // 5000 and server 5030, this returns now and the adjustment becomes 30. A later server 5040 at
  // now 5020 then gives 5010.
  if (t > now_ms) {
    *adjustment_ms += (int32_t)(t - now_ms);
    return now;
  }
  return kv_time{(int32_t)(t / 1000), (int32_t)(t % 1000) * 1000};
}

// X11 sends each key or button XEvent just before SDL's own event for it.
static void syswm_event(const SDL_SysWMmsg *msg) {
  // Cleared first, so a message that is not a key or button drops the stale stamp.
  in.have_stamp = false;
#ifdef SDL_VIDEO_DRIVER_X11
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent &x = msg->msg.x11.event;
  uint32_t ms;
  switch (x.type) {
    case KeyPress:
    case KeyRelease: ms = (uint32_t)x.xkey.time; break;
    case ButtonPress:
    case ButtonRelease: ms = (uint32_t)x.xbutton.time; break;
    default: return;
  }
  in.stamp = sdl_unwrap_stamp(ms, input_time(), &in.stamp_adjustment);
  in.have_stamp = true;
#else
  (void)msg;
#endif
}

void sdl_input_pump_begin() {
  // Without a SYSWM message, the pump's events are stamped with pump_time.
  in.have_stamp = false;
  memset(in.repeated, 0, sizeof in.repeated);
  in.drop_text = false;
  in.pump_time = input_time();
  in.pump_serial++;
}

static void queue(int32_t code, bool pressed) {
  // An X stamp applies to every event until the next SYSWM message clears or replaces it.
  kv_time t = in.have_stamp ? in.stamp : in.pump_time;
  if (debug_level >= 2)
    log_printf("Input %d %s at %d.%06d, pumped %d.%06d\n", (int)code, pressed ? "down" : "up", (int)t.sec,
               (int)t.usec, (int)in.pump_time.sec, (int)in.pump_time.usec);
  input_queue_add(code, pressed ? 1 : 0, t);
}

// SDL's text never carries these; the game reads them as characters.
static int synthesised_character(SDL_Scancode s) {
  switch (s) {
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    case SDL_SCANCODE_DELETE: return 127;
    default: return -1;
  }
}

static void key_event(const SDL_KeyboardEvent &k) {
  int s = sdl_scancode_to_set1(k.keysym.scancode);
  if (s < 0) return;
  bool down = k.type == SDL_KEYDOWN;
  // Within a pump, the first repeat of a key is queued and later ones are dropped together with
  // their text.
  if (down && k.repeat) {
    // Unread repeats fold into one, so a stall can't flood the queue.
    if (in.repeated[s]) {
      in.drop_text = true;
      return;
    }
    in.repeated[s] = true;
  }
  // Any queued key clears drop_text, so the text event after a queued key is not dropped.
  in.drop_text = false;
  queue(KEY_CODE_BASE + s, down);
  // Only presses add a character, queued right after the key code; for example, Return queues its
  // key and then 13.
  int c = down ? synthesised_character(k.keysym.scancode) : -1;
  if (c >= 0) queue(c, true);
}

// Code points up to 255 become characters; control characters and anything
// higher are dropped.
static void text_event(const char *text) {
  // One dropped repeat drops exactly one text event.
  if (in.drop_text) {
    in.drop_text = false;
    return;
  }
  const unsigned char *p = (const unsigned char *)text;
  while (*p) {
    uint32_t cp;
    int n;
    // The lead byte gives the sequence length; a stray continuation byte or an invalid lead byte
    // is skipped one byte at a time.
    if (*p < 0x80) {
      cp = *p, n = 1;
    } else if ((*p & 0xe0) == 0xc0) {
      cp = *p & 0x1f, n = 2;
    } else if ((*p & 0xf0) == 0xe0) {
      cp = *p & 0x0f, n = 3;
    } else if ((*p & 0xf8) == 0xf0) {
      cp = *p & 0x07, n = 4;
    } else {
      p++;
      continue;
    }
    int i = 1;
    // For example, C3 A9 gives (0x03 << 6) | 0x29 = 233.
    for (; i < n && (p[i] & 0xc0) == 0x80; i++) cp = (cp << 6) | (p[i] & 0x3f);
    p += i;
    // A sequence cut short is skipped, and decoding resumes at the byte that ended it.
    if (i < n) continue;  // cut short
    // Only 32..126 and 160..255 are queued.
    if (cp <= 255 && cp >= 32 && !(cp >= 127 && cp < 160)) queue((int32_t)cp, true);
  }
}

// SDL buttons 1/3/2/4/5 (left, right, middle, x1, x2) are the Mouse's keys 0..4.
static int mouse_key(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

static void mouse_button(const SDL_MouseButtonEvent &b) {
  bool down = b.type == SDL_MOUSEBUTTONDOWN;
  // Left, middle and right are queued as the MOUSE_*_CODE codes. All five buttons also reach the
  // Mouse device, with the same time stamp.
  int32_t code = b.button == SDL_BUTTON_LEFT     ? MOUSE_LEFT_CODE
                 : b.button == SDL_BUTTON_MIDDLE ? MOUSE_MIDDLE_CODE
                 : b.button == SDL_BUTTON_RIGHT  ? MOUSE_RIGHT_CODE
                                                 : -1;
  if (code >= 0) queue(code, down);
  int k = mouse_key(b.button);
  if (k >= 0 && in.mouse) device_button_event(in.mouse, k, down ? 0x80 : 0, in.have_stamp ? in.stamp : in.pump_time);
}

// A pad's buffered button and hat changes, handed over in order before the
// next poll reconciles with its present state. Only pads whose buttons are
// looked up (polling set) queue events, as only they are polled.
static void pad_button(SDL_JoystickID id, int button, bool down) {
  sdl_pad *p = pad_by_instance(id);
  // button >= p->buttons rejects indices that would fall in the hats' range.
  if (!p || !p->device || !p->device->polling || button < 0 || button >= p->buttons) return;
  device_button_event(p->device, button, down ? 0x80 : 0, in.pump_time);
}

static void pad_hat(SDL_JoystickID id, int hat, uint8_t value) {
  sdl_pad *p = pad_by_instance(id);
  if (!p || !p->device || !p->device->polling || hat < 0 || hat >= p->hats) return;
  // Each hat event sets all four of its direction buttons, releasing those the new value lacks.
  for (int k = 0; k < 4; k++)
    device_button_event(p->device, p->buttons + 4 * hat + k, (value & HAT_DIRECTIONS[k]) ? 0x80 : 0, in.pump_time);
}

bool sdl_input_event(const SDL_Event &e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key_event(e.key);
      return true;
    case SDL_TEXTINPUT:
      text_event(e.text.text);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      mouse_button(e.button);
      return true;
    case SDL_MOUSEMOTION:
      if (in.mouse) {
        device_axis_add(in.mouse, 0, e.motion.xrel);
        device_axis_add(in.mouse, 1, e.motion.yrel);
      }
      return true;
    case SDL_MOUSEWHEEL:
      // Wheel steps go to axis 2, scaled by WHEEL_NOTCH.
      if (in.mouse) device_axis_add(in.mouse, 2, e.wheel.y * WHEEL_NOTCH);
      return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      pad_button(e.jbutton.which, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
      return true;
    case SDL_JOYHATMOTION:
      pad_hat(e.jhat.which, e.jhat.hat, e.jhat.value);
      return true;
    case SDL_SYSWMEVENT:
      syswm_event(e.syswm.msg);
      return true;
    case SDL_JOYDEVICEADDED:
      // Pads rolled in at the start arrive here again: known ids are skipped.
      if (in.open && !pad_by_instance(SDL_JoystickGetDeviceInstanceID(e.jdevice.which))) {
        pad_add(e.jdevice.which);
        device_added_notify();
      }
      return true;
    case SDL_JOYDEVICEREMOVED:
      // For SDL_JOYDEVICEREMOVED, which is an instance id, as pad_remove expects.
      pad_remove(e.jdevice.which);
      return true;
    default:
      // false tells the caller this event is not input.
      return false;
  }
}
