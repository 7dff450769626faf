// The track editor's state: one record, `editor`, created with the loaded
// track (editor_init) and freed with it (editor_free). It holds the tool, the
// overhead camera, the button and drag bookkeeping, the copy of the heights a
// stroke reads from, the undo ring of heights and shading, the selections,
// the gradients and the panel's items.
//
// The window size and the cursor (window pixels, y down) are inputs the
// caller sets (editor_set_view, editor_set_cursor); the game takes them from
// the frame and the cursor device each tick. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "config/settings.h"
#include "render/widgets.h"

enum {
  EDITOR_TOOLS = 16,
  EDITOR_UNDO_MAX = 8,
  EDITOR_UNDO_MIN = 2,
  EDITOR_STATUS_SIZE = 128,
  // Panel widget list: the tool buttons, then the items below, in hover order.
  W_SUBMODE = 16,
  W_SAVE,
  W_ZOOM,
  W_STRENGTH,
  W_FOCUS,
  W_RADIUS,
  W_BB_SPACING,
  W_BB_HEIGHT,
  W_NEW_GRADIENT,
  W_SEGMENT_TYPE,
  W_GRANULARITY,
  W_SET_FROM_TERRAIN,
  W_FLATTEN,
  W_TILE,
  W_DECAL_SPACING,
  W_ORIENTATION,
  W_HIDE_DIFFERENT,
  W_DUMMY,
  EDITOR_WIDGETS,
  // Button state while held on a widget: its index plus this.
  EDITOR_WIDGET_HELD = 65536,
};

enum editor_tool {
  TOOL_RAISE,
  TOOL_LOWER,
  TOOL_SMOOTH,
  TOOL_SMUDGE,
  TOOL_SNAP,
  TOOL_LINEAR_PAINT,
  TOOL_LINEAR_ADD,
  TOOL_RADIAL_PAINT,
  TOOL_RADIAL_ADD,
  TOOL_GRADIENT_PLACEMENT,
  TOOL_GRADIENT_EDIT,
  TOOL_GATE,
  TOOL_BILLBOARDS,
  TOOL_STATUES,
  TOOL_TILEMAP,
  TOOL_DECALS,
};

enum { SEGMENT_LINE = 0, SEGMENT_CURVE = 1 };
enum { SUBMODE_ASSIGN, SUBMODE_RAISE_ONLY, SUBMODE_LOWER_ONLY };

// A line on the ground with a height profile along it. Points are kept in
// ascending position; segment[k] shapes the part from point k to k + 1.
struct gradient {
  float start[2], end[2];  // (x, z)
  std::vector<float> position, height;
  std::vector<uint8_t> segment;
};

// Gradients shorter than this count as none: their direction is undefined.
constexpr float GRADIENT_MIN_LENGTH = 1e-3f;

struct editor_state {
  bool ready;  // between editor_init and editor_free
  int32_t mode;
  float camera[2];  // world x, z at the view's centre
  int32_t button_state;  // 0, 1 on the map, widget + EDITOR_WIDGET_HELD
  int32_t drag_action;
  int32_t brush_counter;
  bool panning;
  int32_t last_cursor[2];
  int32_t hovered;
  bool dirty;
  float *stroke_backup;
  // Undo ring: `undo_levels` entries (8, fewer for huge terrains).
  int32_t undo_levels;
  float *undo_heights[EDITOR_UNDO_MAX];
  unsigned char *undo_shading[EDITOR_UNDO_MAX];
  int32_t undo_write, undo_count;
  int32_t gate, billboard, last_billboard, statue, decal, current_gradient, point;
  char status[EDITOR_STATUS_SIZE];
  std::vector<gradient> gradients;
  float trail[2];         // Smudge's trailing point
  bool changed;           // anything changed since the track was loaded
  bool unsaved;           // changed since the last successful save
  // Inputs: the view in pixels and the cursor in window pixels (y down).
  int32_t view[2];
  int32_t cursor[2];
  bool cursor_fixed;  // tests: the cursor is set by hand, not read each tick
  bool laid_out;      // the panel's rectangles exist (drawn or laid out)

  // Panel items.
  button_item tool_buttons[EDITOR_TOOLS];
  choice_item submode;
  button_item save;
  number_item zoom, strength, focus, radius, bb_spacing, bb_height;
  button_item new_gradient;
  choice_item segment_type;
  number_item granularity;
  button_item set_from_terrain, flatten;
  number_item tile;
  number_item decal_spacing;
  choice_item orientation, hide_different;
  button_item dummy;
  // The panel's layout table: where each widget was drawn or laid out.
  widget_place places[EDITOR_WIDGETS];
};

extern editor_state editor;
extern const char *const EDITOR_TOOL_NAMES[EDITOR_TOOLS];

// The place of widget w (0 .. EDITOR_WIDGETS - 1), nullptr beyond; and its
// hit rectangle.
widget_place *editor_widget_place(int w);
int32_t *editor_widget_rect(int w);
// Hover rule: the first widget whose rectangle strictly contains (x, y), or -1.
int editor_widget_at(int x, int y);

// Derived quantities: S / (2^Zoom x view height), the pick radius and the
// turning-handle distance of statues and decals.
float editor_units_per_pixel();
float editor_pick_radius();
float editor_handle_distance();
// Window pixel to ground point (x, z) and back.
void editor_pixel_to_ground(int px, int py, float *x, float *z);
void editor_ground_to_pixel(float x, float z, float *px, float *py);
// The cursor's ground point.
void editor_cursor_ground(float *x, float *z);

void editor_set_view(int width, int height);
// The panel's common widgets' rectangles for a view of that size, as drawing
// sets them, so that clicks find them before the first editor frame.
void editor_panel_layout(int width, int height);
// Fixes the cursor (tests); the game reads the cursor device instead.
void editor_set_cursor(int x, int y);
void editor_set_status(const char *text);

// Marks heights, shading and textures of samples [i0, i1] x [j0, j1] changed:
// the shading of the rectangle grown by one is recomputed, the textures
// marked and the ground's change count raised.
void editor_refresh_area(int i0, int j0, int i1, int j1);
// Records a change to the track (for the race set-up and the save warning).
void editor_note_change();
