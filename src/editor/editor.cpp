// Editor state by lifetime, the undo ring, the key and button routing and
// the tick.
#include "editor/editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <ode/ode.h>

#include "base/alloc.h"
#include "base/message_log.h"
#include "base/run_options.h"
#include "config/controls.h"
#include "editor/editor_files.h"
#include "editor/editor_items.h"
#include "editor/editor_place.h"
#include "editor/editor_state.h"
#include "editor/editor_terrain.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/video.h"
#include "race/race_setup.h"
#include "render/ground.h"
#include "sim/assembly.h"
#include "sim/contact.h"
#include "sim/ground.h"
#include "sim/world.h"
#include "track/heightfield.h"
#include "track/lighting.h"
#include "track/track_load.h"

// The single editor state that every function here reads and changes; editor_init fills it for the
// loaded track and editor_free releases its buffers and gradients.
editor_state editor;

// Labels indexed by tool number; items_reset gives each tool button its label, and widget_action
// treats every widget index below EDITOR_TOOLS as one of these buttons.
const char *const EDITOR_TOOL_NAMES[EDITOR_TOOLS] = {
    "Raise", "Lower", "Smooth", "Smudge", "Snap", "Gradient Linear Paint", "Gradient Linear Add",
    "Gradient Radial Paint", "Gradient Radial Add", "Gradient Placement", "Gradient Edit", "Timing Gate",
    "Billboards", "Statues", "Tilemap Edit", "Decals"};

namespace {

// Choice labels; the counts passed in items_reset (3, 2, 5 and 2) must match the lengths of these
// arrays.
const char *const SUBMODE_NAMES[] = {"Assign", "Raise Only", "Lower Only"};
const char *const SEGMENT_NAMES[] = {"Line", "Curve"};
const char *const ORIENTATION_NAMES[] = {"Copy", "Random", "Flow", "Flow2", "Uphill"};
const char *const NO_YES[] = {"No", "Yes"};

// The undo ring's budget: eight copies of a large terrain would take
// gigabytes, and running out of memory ends the program.
constexpr size_t UNDO_BUDGET = (size_t)512 << 20;
// The event code that editor_tick passes to widget_action on each tick while the left button holds
// a widget and the cursor is still on it, so item handlers can follow a drag.
constexpr int DRAG_CODE = 16;

// Puts every panel item back to its starting value and clears every hit place; a zeroed rectangle
// contains no point, so no widget is hit until the panel is laid out.
void items_reset() {
  for (int t = 0; t < EDITOR_TOOLS; t++) editor.tool_buttons[t] = {EDITOR_TOOL_NAMES[t]};
  editor.submode = {"SubMode", SUBMODE_NAMES, nullptr, 3, 0};
  editor.save = {"Save"};
  editor.zoom = {"Zoom", 1, 0.125, -3, 8};
  editor.strength = {"Strength", 8, 0.25, 0, 16};
  editor.focus = {"Focus", 0.5, 0.03125, 0, 1};
  editor.radius = {"Radius", 64, 1, 1, 128};
  editor.bb_spacing = {"Spacing", 1, 0.25, 0.25, 1000};
  editor.bb_height = {"Height", 0, 0.25, -50, 50};
  editor.new_gradient = {"New Gradient"};
  editor.segment_type = {"Segment Type", SEGMENT_NAMES, nullptr, 2, 0};
  editor.granularity = {"Granularity", 0, 0.0625, 0, 1};
  editor.set_from_terrain = {"Set From Terrain"};
  editor.flatten = {"Flatten"};
  editor.tile = {"Tile", 0, 1, 0, 255};
  editor.decal_spacing = {"Spacing", 0.75, 0.0625, 0.25, 1000};
  editor.orientation = {"Orientation", ORIENTATION_NAMES, nullptr, 5, 2};
  editor.hide_different = {"Hide different", NO_YES, nullptr, 2, 0};
  editor.dummy = {"dummy"};
  for (widget_place &p : editor.places) p = widget_place{};
}

// The leading surfaces that blend with themselves alone are the paintable
// tiles.
int tile_maximum() {
  // Counts leading surfaces whose blend code, low byte ignored, is k<<16|k<<8; if surfaces 0, 1
  // and 2 match and surface 3 doesn't, k ends at 3 and the maximum tile is 2.
  int k = 0;
  while (k < terrain.surface_count && (terrain.surfaces[k].blend_code & ~255) == (k << 16 | k << 8)) k++;
  return std::max(k - 1, 0);
}

// Frees all EDITOR_UNDO_MAX slots, not only the allocated levels; unused slots stay null and
// free(nullptr) does nothing, and nulling the pointers makes a second call harmless.
void free_buffers() {
  free(editor.stroke_backup);
  editor.stroke_backup = nullptr;
  for (int k = 0; k < EDITOR_UNDO_MAX; k++) {
    free(editor.undo_heights[k]);
    free(editor.undo_shading[k]);
    editor.undo_heights[k] = nullptr;
    editor.undo_shading[k] = nullptr;
  }
}

// The cast comes before the multiply so that a large side can't overflow int.
size_t sample_count() { return (size_t)terrain.samples_per_side * terrain.samples_per_side; }

// Copies the current heights, plus three shading bytes per sample when the terrain has shading,
// into ring slot k; the slot buffers must already come from editor_init.
void store_undo_entry(int k) {
  size_t n = sample_count();
  memcpy(editor.undo_heights[k], terrain.heights, n * sizeof(float));
  if (terrain.shading) memcpy(editor.undo_shading[k], terrain.shading, n * 3);
}

// Does nothing once editor_set_cursor has fixed the position.
void read_cursor() {
  if (editor.cursor_fixed) return;
  // Before the first editor frame the panel is laid out for the window.
  int w = 0, h = 0;
  // laid_out is cleared by editor_init, so this runs once per track.
  if (!editor.laid_out && window_drawable_size(&w, &h) && w > 0 && h > 0) {
    editor_set_view(w, h);
    editor_panel_layout(w, h);
    editor.laid_out = true;
  }
  int32_t x = 0, y = 0;
  controls_read_cursor(&x, &y);
  editor.cursor[0] = x;
  editor.cursor[1] = y;
}

// Any widget rectangle under the cursor counts, whatever kind of widget it is.
bool cursor_on_panel() { return editor_widget_at(editor.cursor[0], editor.cursor[1]) >= 0; }

// Out-of-range tools are ignored. Switching to another tool commits pending height edits as their
// own undo step, and drag_action is cleared even when the same tool is picked again.
void select_tool(int tool) {
  if (tool < 0 || tool >= EDITOR_TOOLS) return;
  if (tool != editor.mode) editor_commit();
  editor.mode = tool;
  editor.drag_action = 0;
}

// Routes an event on widget w, which may be a key, a mouse button or DRAG_CODE. Tool buttons
// select their tool; each item gets the code, plus its bar and the cursor x for sliders, and the
// follow-up runs only when the item handler returns true.
void widget_action(int w, int code) {
  if (w < 0) return;
  if (w < EDITOR_TOOLS) {
    if (item_button_key(code)) select_tool(w);
    return;
  }
  const int x = editor.cursor[0];
  const int32_t *bar = editor.places[w].bar;
  switch (w) {
    case W_SUBMODE: item_choice_key(&editor.submode, code); break;
    case W_SAVE:
      if (item_button_key(code)) editor_save();
      break;
    case W_ZOOM: item_number_key(&editor.zoom, bar, code, x); break;
    case W_STRENGTH: item_number_key(&editor.strength, bar, code, x); break;
    case W_FOCUS: item_number_key(&editor.focus, bar, code, x); break;
    case W_RADIUS: item_number_key(&editor.radius, bar, code, x); break;
    case W_BB_SPACING: item_number_key(&editor.bb_spacing, bar, code, x); break;
    case W_BB_HEIGHT:
      if (item_number_key(&editor.bb_height, bar, code, x)) billboard_height_changed();
      break;
    case W_NEW_GRADIENT:
      if (item_button_key(code)) {
        gradient_new();
        editor_note_change();
      }
      break;
    case W_SEGMENT_TYPE:
      // The change is noted whenever a gradient is current, but the point's segment is written
      // only when the point index lies inside that gradient.
      if (item_choice_key(&editor.segment_type, code) && editor.current_gradient >= 0) {
        gradient &g = editor.gradients[editor.current_gradient];
        if (editor.point >= 0 && editor.point < (int)g.segment.size()) g.segment[editor.point] = (uint8_t)editor.segment_type.selected;
        editor_note_change();
      }
      break;
    case W_GRANULARITY: item_number_key(&editor.granularity, bar, code, x); break;
    case W_SET_FROM_TERRAIN:
      if (item_button_key(code)) {
        gradient_set_from_terrain();
        editor_note_change();
      }
      break;
    case W_FLATTEN:
      if (item_button_key(code) && editor.current_gradient >= 0) {
        gradient_reset_profile(&editor.gradients[editor.current_gradient]);
        editor_note_change();
      }
      break;
    case W_TILE: item_number_key(&editor.tile, bar, code, x); break;
    case W_DECAL_SPACING: item_number_key(&editor.decal_spacing, bar, code, x); break;
    case W_ORIENTATION: item_choice_key(&editor.orientation, code); break;
    case W_HIDE_DIFFERENT: item_choice_key(&editor.hide_different, code); break;
    default: break;  // "dummy": swallows the click
  }
}

// A press on the map. Resetting brush_counter makes the first tick apply the brush, since 0 passes
// the modulo tests in editor_tick. Tools up to TOOL_SNAP commit first so each stroke starts a
// fresh undo step; tools up to TOOL_GRADIENT_EDIT go to the terrain tools and the rest go to
// placement.
void map_press() {
  editor.brush_counter = 0;
  editor.button_state = 1;
  float x, z;
  editor_cursor_ground(&x, &z);
  if (editor.mode <= TOOL_SNAP) editor_commit();
  if (editor.mode <= TOOL_GRADIENT_EDIT)
    terrain_tool_press(x, z);
  else
    placement_press(x, z);
}

// Only a map stroke (state 1) gets a release action; a held widget just ends when button_state
// goes back to 0.
void left_release() {
  if (editor.button_state == 1) {
    if (editor.mode <= TOOL_SNAP) editor_commit();
    if (editor.mode == TOOL_GRADIENT_PLACEMENT) terrain_tool_release();
  }
  editor.button_state = 0;
}

constexpr double ZOOM_KEY_MAX = 64;

// view is the ground span shown for the zoom, extent / 2^Zoom, and arrows move the camera by a
// quarter of it: extent 1024 at zoom 1 gives 512, so each step is 128. Code 8 is Backspace (undo).
// Returns false for keys it doesn't handle, so the caller reports them as not consumed.
bool shortcut(int32_t code) {
  float view = terrain.extent / std::exp2((float)editor.zoom.value);
  if (code == fixed_keys.left) editor.camera[0] -= view / 4;
  else if (code == fixed_keys.right) editor.camera[0] += view / 4;
  else if (code == fixed_keys.up) editor.camera[1] -= view / 4;
  else if (code == fixed_keys.down) editor.camera[1] += view / 4;
  else if (code == 8) editor_undo();
  else if (code == '-') editor.zoom.value = std::max(editor.zoom.value - 0.5, editor.zoom.minimum);
  // The key may take Zoom past the slider's maximum, but not to where 2^Zoom
  // overflows and the view's scale becomes zero.
  else if (code == '=') editor.zoom.value = std::min(editor.zoom.value + 0.5, ZOOM_KEY_MAX);
  else if (code == '[' || code == ']')
    editor.radius.value = std::clamp(editor.radius.value * (code == '[' ? 0.5 : 2.0), 0.0, (double)terrain.extent);
  else if (code >= '1' && code <= '9') {
    // Digit keys '1' to '9' pick tools 2 to 11, from Smooth through Timing Gate; tool 3 and tools
    // 0 and 1 have no key.
    static const int tools[9] = {2, 4, 5, 6, 7, 8, 9, 10, 11};
    select_tool(tools[code - '1']);
  } else if (code == 'f') {
    if (editor.current_gradient >= 0) {
      gradient_reset_profile(&editor.gradients[editor.current_gradient]);
      editor_note_change();
    }
  } else if (code == 'p') editor_write_pov();
  else if (code == 's') editor_save();
  else if (code == 'u') editor_commit();
  else if (code == 127 || code == 'x' || code == 'd' || code == 'X') placement_key(code);
  else return false;
  return true;
}

// Settles a bike on edited ground: up a little, up while it touches, then
// back down by half the first lift.
void settle_bike(bike *b) {
  // The net rise is 0.25 for each lift inside the loop, because the first lift of 0.125 is taken
  // back at the end. A bike that is clear after the first lift ends where it started, and 4096
  // lifts cap the rise at 1024.
  bike_translate(b, 0, 0.125, 0);
  for (int k = 0; k < 4096; k++) {
    bool touching = bike_ground_contacts(b);
    // Emptying the ODE joint group removes every joint in it, so none made during the test stays
    // in the simulation.
    if (sim.contact_group) dJointGroupEmpty(sim.contact_group);
    if (!touching) break;
    bike_translate(b, 0, 0.25, 0);
  }
  bike_translate(b, 0, -0.125, 0);
}

}  // namespace

// With the editor disabled a loaded track leaves the editor not ready, and every entry point then
// returns early.
void editor_track_loaded() {
  if (run_opts.editor_enabled) editor_init();
}

// Returns false when the editor is not ready or nothing changed; the note is posted only when the
// changes were never saved.
bool editor_track_changed() {
  if (!editor.ready || !editor.changed) return false;
  if (editor.unsaved) post_message("Unsaved editor changes were discarded");
  return true;
}

// --- derived quantities ------------------------------------------------------------------

float editor_units_per_pixel() {
  // The height guard keeps an unset view from dividing by zero. For example, extent 1024, zoom 1
  // and a height of 512 pixels give 1024 / (2 * 512) = 1 unit per pixel.
  int h = editor.view[1] > 0 ? editor.view[1] : 1;
  return terrain.extent / (std::exp2((float)editor.zoom.value) * (float)h);
}

// Half the handle distance, so it scales with the zoom in the same way.
float editor_pick_radius() { return editor_handle_distance() / 2; }

// One percent of the shown span, never under 1: extent 1024 at zoom 3 shows 128, which gives 1.28.
float editor_handle_distance() {
  return std::max(terrain.extent / std::exp2((float)editor.zoom.value) * 0.01f, 1.0f);
}

// The view's centre pixel maps to the camera, using the same scale as editor_units_per_pixel; w /
// 2 and h / 2 are integer halves. editor_ground_to_pixel is the inverse.
void editor_pixel_to_ground(int px, int py, float *x, float *z) {
  int w = editor.view[0], h = editor.view[1] > 0 ? editor.view[1] : 1;
  float scale = terrain.extent / std::exp2((float)editor.zoom.value) / (float)h;
  *x = (float)(px - w / 2) * scale + editor.camera[0];
  *z = (float)(py - h / 2) * scale + editor.camera[1];
}

void editor_ground_to_pixel(float x, float z, float *px, float *py) {
  int w = editor.view[0], h = editor.view[1] > 0 ? editor.view[1] : 1;
  float scale = terrain.extent / std::exp2((float)editor.zoom.value) / (float)h;
  *px = (x - editor.camera[0]) / scale + (float)(w / 2);
  *py = (z - editor.camera[1]) / scale + (float)(h / 2);
}

void editor_cursor_ground(float *x, float *z) { editor_pixel_to_ground(editor.cursor[0], editor.cursor[1], x, z); }

void editor_set_view(int width, int height) {
  editor.view[0] = width;
  editor.view[1] = height;
}

// Fixes the cursor, so read_cursor stops reading the device; nothing shown here clears
// cursor_fixed again.
void editor_set_cursor(int x, int y) {
  editor.cursor_fixed = true;
  editor.cursor[0] = x;
  editor.cursor[1] = y;
}

void editor_set_status(const char *text) {
  // snprintf truncates long text to the status buffer.
  snprintf(editor.status, sizeof editor.status, "%s", text);
  if (debug_level >= 1) log_printf("Editor: %s\n", editor.status);
}

// changed stays set until the next editor_init, while unsaved is cleared by a successful save.
void editor_note_change() {
  editor.changed = true;
  editor.unsaved = true;
}

// Clamps the inclusive sample rectangle to the grid, recomputes each sample's shading (three bytes
// at (j * n + i) * 3), marks the area for the ground, and only widens the ground's low and high
// bounds.
void editor_refresh_area(int i0, int j0, int i1, int j1) {
  heightfield *hf = &terrain;
  if (!hf->heights) return;
  int n = hf->samples_per_side;
  i0 = std::clamp(i0, 0, n - 1), i1 = std::clamp(i1, 0, n - 1);
  j0 = std::clamp(j0, 0, n - 1), j1 = std::clamp(j1, 0, n - 1);
  if (hf->shading)
    for (int j = j0; j <= j1; j++)
      for (int i = i0; i <= i1; i++)
        shading_of_sample(hf, i, j, track_lighting.sun_vector, track_lighting.sun_color, track_lighting.ambient,
                          &hf->shading[((size_t)j * n + i) * 3]);
  ground_mark_area(i0, j0, i1, j1, true);
  ground.change_count++;
  ground.low_y = std::min(ground.low_y, hf->min_height);
  ground.high_y = std::max(ground.high_y, hf->max_height);
}

// --- panel hit rectangles -----------------------------------------------------------------

widget_place *editor_widget_place(int w) { return w >= 0 && w < EDITOR_WIDGETS ? &editor.places[w] : nullptr; }

int32_t *editor_widget_rect(int w) {
  widget_place *p = editor_widget_place(w);
  return p ? p->rect : nullptr;
}

// Returns the lowest-numbered widget whose rectangle strictly contains the point, so edge pixels
// miss; -1 when none does.
int editor_widget_at(int x, int y) {
  for (int w = 0; w < EDITOR_WIDGETS; w++) {
    const int32_t *r = editor_widget_rect(w);
    if (r && x > r[0] && x < r[2] && y > r[1] && y < r[3]) return w;
  }
  return -1;
}

// --- life ------------------------------------------------------------------------------------

void editor_init() {
  // editor_free comes first, so a second init releases the old buffers and gradients. Without
  // heights the editor stays not ready.
  editor_free();
  heightfield *hf = &terrain;
  if (!hf->heights) return;
  editor.mode = 0;
  editor.camera[0] = editor.camera[1] = hf->extent / 2;
  editor.button_state = editor.drag_action = editor.brush_counter = 0;
  editor.panning = false;
  editor.hovered = -1;
  editor.dirty = false;
  editor.gate = editor.billboard = editor.last_billboard = editor.statue = editor.decal = -1;
  editor.current_gradient = editor.point = -1;
  editor.changed = editor.unsaved = false;
  editor.laid_out = false;
  snprintf(editor.status, sizeof editor.status, "OK");
  items_reset();
  // Each undo level costs 4 bytes of height and 3 of shading per sample. A 4096-sample side gives
  // 16.8M samples and 117 MB per level, so the 512 MiB budget allows 4 levels before the clamp to
  // EDITOR_UNDO_MIN..EDITOR_UNDO_MAX.
  size_t n = sample_count(), per_level = n * (sizeof(float) + 3);
  editor.undo_levels = (int)std::clamp(UNDO_BUDGET / std::max(per_level, (size_t)1), (size_t)EDITOR_UNDO_MIN,
                                       (size_t)EDITOR_UNDO_MAX);
  if (editor.undo_levels < EDITOR_UNDO_MAX)
    log_printf("Editor: %d undo levels for a terrain of %zu samples\n", editor.undo_levels, n);
  editor.stroke_backup = (float *)sim_calloc(n, sizeof(float));
  memcpy(editor.stroke_backup, hf->heights, n * sizeof(float));
  for (int k = 0; k < editor.undo_levels; k++) {
    editor.undo_heights[k] = (float *)sim_calloc(n, sizeof(float));
    // Shading slots are allocated even when the terrain has none; store_undo_entry and editor_undo
    // then skip them.
    editor.undo_shading[k] = (unsigned char *)sim_calloc(n, 3);
  }
  // Slot 0 holds the loaded heights, and the write index points to the next slot; 1 % levels keeps
  // it at 0 when there is only one level.
  store_undo_entry(0);
  editor.undo_write = 1 % editor.undo_levels;
  editor.undo_count = 1;
  editor.tile.maximum = tile_maximum();
  editor.tile.value = 0;
  // Gradients were cleared by editor_free, so those read from "edinfo" are the only ones present.
  editor_read_edinfo();
  editor.ready = true;
}

void editor_free() {
  free_buffers();
  editor.gradients.clear();
  editor.gradients.shrink_to_fit();
  editor.ready = false;
}

bool editor_changed() { return editor.ready && editor.changed; }

// Does nothing unless an edit left dirty set. The stroke copy is brought up to the committed
// heights, the ring slot is overwritten, and undo_count is capped at the level count, so the
// oldest entry is lost once the ring is full.
void editor_commit() {
  if (!editor.ready || !editor.dirty) return;
  editor.dirty = false;
  memcpy(editor.stroke_backup, terrain.heights, sample_count() * sizeof(float));
  store_undo_entry(editor.undo_write);
  editor.undo_write = (editor.undo_write + 1) % editor.undo_levels;
  editor.undo_count = std::min(editor.undo_count + 1, editor.undo_levels);
  editor_set_status("OK");
}

// Pending edits are committed first, so an unfinished stroke becomes the step being undone. At
// least two entries are needed, the current state and one before it. With 8 levels and entries in
// slots 0 to 2 (write 3, count 3), write goes back to 2, slot 1 is restored and count becomes 2;
// the next commit overwrites slot 2.
void editor_undo() {
  if (!editor.ready) return;
  editor_commit();
  if (editor.undo_count < 2) {
    editor_set_status("No more undo levels!");
    return;
  }
  int levels = editor.undo_levels;
  editor.undo_count--;
  editor.undo_write = (editor.undo_write + levels - 1) % levels;
  int k = (editor.undo_write + levels - 1) % levels;
  size_t n = sample_count();
  memcpy(terrain.heights, editor.undo_heights[k], n * sizeof(float));
  memcpy(editor.stroke_backup, editor.undo_heights[k], n * sizeof(float));
  if (terrain.shading) memcpy(terrain.shading, editor.undo_shading[k], n * 3);
  terrain.terrain_modified = true;
  ground.change_count++;
  // A restore can change any sample, so the whole ground is marked.
  ground_mark_area(0, 0, terrain.samples_per_side - 1, terrain.samples_per_side - 1, true);
  editor_note_change();
  editor_set_status("Undo!");
}

// --- input -----------------------------------------------------------------------------------

bool editor_key(int32_t code, int32_t pressed) {
  // Tab (code 9) is never consumed. Press codes 0 to 255 are echoed in the status line.
  if (!editor.ready || code == 9) return false;
  read_cursor();
  if (pressed && code >= 0 && code < 256) {
    char text[64];
    if (code >= 32 && code < 127)
      snprintf(text, sizeof text, "Pressed 0x%02x ('%c')", code, code);
    else
      snprintf(text, sizeof text, "Pressed 0x%02x", code);
    editor_set_status(text);
  }
  // The bound key and the mouse button act the same.
  bool left = code == fixed_keys.cursor_left || code == MOUSE_LEFT_CODE;
  bool right = code == fixed_keys.cursor_right || code == MOUSE_RIGHT_CODE;
  // The right button only starts or ends panning; recording the cursor here makes editor_tick's
  // first delta start from the press.
  if (right) {
    editor.panning = pressed != 0;
    editor.last_cursor[0] = editor.cursor[0];
    editor.last_cursor[1] = editor.cursor[1];
    return true;
  }
  if (left) {
    if (!pressed) {
      left_release();
      return true;
    }
    int w = editor_widget_at(editor.cursor[0], editor.cursor[1]);
    editor.hovered = w;
    if (w >= 0) {
      widget_action(w, code);
      // The held widget is encoded as w + EDITOR_WIDGET_HELD, which editor_tick decodes to repeat
      // DRAG_CODE on it.
      editor.button_state = w + EDITOR_WIDGET_HELD;
    } else {
      map_press();
    }
    return true;
  }
  // Other keys act only on press: over the panel they go to the widget under the cursor, and
  // elsewhere to the shortcuts.
  if (!pressed) return false;
  if (cursor_on_panel()) {
    widget_action(editor_widget_at(editor.cursor[0], editor.cursor[1]), code);
    return true;
  }
  return shortcut(code);
}

void editor_tick() {
  if (!editor.ready) return;
  read_cursor();
  if (editor.cursor[0] != editor.last_cursor[0] || editor.cursor[1] != editor.last_cursor[1])
    editor.hovered = editor_widget_at(editor.cursor[0], editor.cursor[1]);
  if (editor.panning) {
    // The same scale as editor_units_per_pixel, and the camera moves against the cursor, so the
    // ground follows the pointer.
    float scale = terrain.extent / ((float)std::max(editor.view[1], 1) * std::exp2((float)editor.zoom.value));
    editor.camera[0] += (float)(editor.last_cursor[0] - editor.cursor[0]) * scale;
    editor.camera[1] += (float)(editor.last_cursor[1] - editor.cursor[1]) * scale;
  }
  if (editor.button_state == 1) {
    float x, z;
    editor_cursor_ground(&x, &z);
    int tool = editor.mode;
    // Snap runs every 16th tick and the brushes up to TOOL_RADIAL_ADD every 32nd, starting with
    // the press tick. The gradient tools get each tick, and placement gets the counter and decides
    // for itself.
    if (tool == TOOL_SNAP) {
      if (editor.brush_counter % 16 == 0) snap_step(x, z);
    } else if (tool <= TOOL_RADIAL_ADD) {
      if (editor.brush_counter % 32 == 0) brush_step(tool, x, z);
    } else if (tool <= TOOL_GRADIENT_EDIT) {
      terrain_tool_drag(x, z);
    } else {
      placement_drag(x, z, editor.brush_counter);
    }
    editor.brush_counter++;
  } else if (editor.button_state >= EDITOR_WIDGET_HELD) {
    int w = editor.button_state - EDITOR_WIDGET_HELD;
    if (editor_widget_at(editor.cursor[0], editor.cursor[1]) == w) widget_action(w, DRAG_CODE);
  }
  // Kept for the next tick's hover test and panning delta.
  editor.last_cursor[0] = editor.cursor[0];
  editor.last_cursor[1] = editor.cursor[1];
}

void editor_leave() {
  if (!editor.ready) return;
  // Pending edits are committed first, then the height bounds are recomputed over every sample,
  // because editing can both lower and raise them.
  editor_commit();
  heightfield *hf = &terrain;
  size_t n = sample_count();
  if (hf->heights && n) {
    float lo = hf->heights[0], hi = hf->heights[0];
    for (size_t k = 1; k < n; k++) lo = std::min(lo, hf->heights[k]), hi = std::max(hi, hf->heights[k]);
    hf->min_height = lo;
    hf->max_height = hi;
    // Packed positions are measured from the lowest height.
    sim_ground.min_height = lo;
    ground.low_y = lo;
    ground.high_y = hi;
  }
  // The ground's detail pass resumes a slice a frame (the edits restarted
  // it); running it whole here stalled the switch back to riding.
  for (int s = 0; s < BIKE_SLOT_COUNT; s++)
    if (bike *b = bike_slot_bike(s)) settle_bike(b);
}
