// The editor view: the map from above, statues, the tool's overlay, the panel.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/kv_math.h"
#include "editor/editor.h"
#include "editor/editor_place.h"
#include "editor/editor_state.h"
#include "editor/editor_terrain.h"
#include "render/overhead.h"
#include "track/billboards.h"
#include "track/heightfield.h"
#include "track/lighting.h"

namespace {

// Sizes in panel units; ROW is one row's height, and SPLIT is the share of a widget's width given
// to its label.
constexpr float PANEL_WIDTH = 21, WIDGET_WIDTH = 20, ROW = 1.5f, SPLIT = 0.5f;
const rgba WHITE = {1, 1, 1, 1}, BLACK = {0, 0, 0, 1}, GREY = {0.5f, 0.5f, 0.5f, 1};

rgba with_alpha(rgba c, float a) {
  c.a = a;
  return c;
}

// The inner ring marks the full-strength radius. Both rings use the same pixel-to-ground scale as
// brush_step.
void brush_rings(float x, float z) {
  float u = editor_units_per_pixel(), r = (float)editor.radius.value * u;
  overhead_circle(x, z, r, WHITE, 64);
  if (editor.focus.value > 0) overhead_circle(x, z, r * (float)editor.focus.value, WHITE, 64);
}

// Every gradient: its line, a cross at the start and rings at both ends.
void gradients_overlay() {
  float r = editor_pick_radius();
  for (int k = 0; k < (int)editor.gradients.size(); k++) {
    const gradient &g = editor.gradients[k];
    bool current = k == editor.current_gradient;
    // Only the current gradient is drawn opaque, and only in placement mode.
    float a = current && editor.mode == TOOL_GRADIENT_PLACEMENT ? 1.0f : 0.25f;
    overhead_line(g.start[0], g.start[1], g.end[0], g.end[1], with_alpha(WHITE, a));
    // The cross arms reach four pick radii from the start.
    overhead_line(g.start[0] - 4 * r, g.start[1], g.start[0] + 4 * r, g.start[1], with_alpha(WHITE, a));
    overhead_line(g.start[0], g.start[1] - 4 * r, g.start[0], g.start[1] + 4 * r, with_alpha(WHITE, a));
    for (const float *p : {g.start, g.end}) {
      overhead_ring(p[0], p[1], r, 0.75f * r, with_alpha(BLACK, a));
      overhead_ring(p[0], p[1], r, 0.5f * r, with_alpha(WHITE, a));
    }
    // Its radius is the gradient's length, the end's distance from the start in every direction.
    if (current) overhead_circle(g.start[0], g.start[1], gradient_length(&g), with_alpha(WHITE, a), 64);
  }
}

// The current profile as a graph lying on the map, origin at the start.
void profile_overlay() {
  if (editor.current_gradient < 0) return;
  const gradient &g = editor.gradients[editor.current_gradient];
  if (g.position.empty()) return;
  // A 100-unit-tall box above the start. Height is drawn toward negative z, matching how
  // terrain_tool_press reads the graph.
  float sx = g.start[0], sz = g.start[1], last = g.position.back();
  overhead_quad(sx, sz - 100, sx + last, sz, with_alpha(WHITE, 0.25f));
  for (float t = 0; t <= last; t += 2.5f) {
    // Lines every 2.5 units, brighter every 10.
    bool major = std::fmod(t, 10.0f) == 0;
    overhead_line(sx + t, sz, sx + t, sz - 100, with_alpha(WHITE, major ? 0.25f : 0.0625f));
  }
  for (float h = 0; h <= 100; h += 2.5f) {
    bool major = std::fmod(h, 10.0f) == 0;
    overhead_line(sx, sz - h, sx + last, sz - h, with_alpha(WHITE, major ? 0.25f : 0.0625f));
  }
  std::vector<float> line;
  for (size_t k = 0; k < g.position.size(); k++) {
    line.push_back(sx + g.position[k]);
    line.push_back(sz - g.height[k]);
    // Line segments need only their endpoints. Curves are sampled every 0.25 through
    // profile_value.
    if (k + 1 < g.position.size() && g.segment[k] == SEGMENT_CURVE)
      for (float t = g.position[k] + 0.25f; t < g.position[k + 1]; t += 0.25f) {
        line.push_back(sx + t);
        line.push_back(sz - profile_value(&g, t));
      }
  }
  overhead_polyline(line.data(), (int)line.size() / 2, false, BLACK);
  float r = editor_pick_radius();
  for (int k = 0; k < (int)g.position.size(); k++) {
    bool selected = k == editor.point;
    overhead_ring(sx + g.position[k], sz - g.height[k], r, 0.75f * r, selected ? BLACK : GREY);
    overhead_ring(sx + g.position[k], sz - g.height[k], r, 0.5f * r, selected ? WHITE : BLACK);
  }
  // The circle shows how far from the start the selected point's position lies.
  if (editor.point >= 0 && editor.point < (int)g.position.size())
    overhead_circle(sx, sz, g.position[editor.point], WHITE, 64);
}

// Panel rows: each widget one row further down.
void next_row() { pen_move(0, -ROW); }

// Hidden: no rectangle to hit (a number's bar is rewritten when it is drawn).
void hide(widget_place *p) { p->rect[0] = p->rect[1] = p->rect[2] = p->rect[3] = -1; }

void number_row(number_item *item, int w) {
  widget_number(item, editor_widget_place(w), editor.hovered == w, WIDGET_WIDTH, 0, SPLIT);
  next_row();
}
void choice_row(choice_item *item, int w) {
  widget_choice(item, editor_widget_place(w), editor.hovered == w, WIDGET_WIDTH, 0, SPLIT);
  next_row();
}
void button_row(button_item *item, int w, bool active) {
  widget_button(item, editor_widget_place(w), editor.hovered == w || active, WIDGET_WIDTH, 0);
  next_row();
}
void text_row(const char *text) {
  overhead_panel_text(text, WHITE);
  next_row();
}

void panel(int width, int height) {
  overhead_panel_begin(width, height);
  overhead_panel_box(PANEL_WIDTH);
  // Hidden widgets can't be hovered; the visible ones write their own.
  for (widget_place &p : editor.places) hide(&p);
  float ppu = pixels_per_unit;
  pen_move(0.5f, -ROW);
  // One button per tool, lit while that tool is active.
  for (int t = 0; t < EDITOR_TOOLS; t++) button_row(&editor.tool_buttons[t], t, editor.mode == t);
  choice_row(&editor.submode, W_SUBMODE);
  button_row(&editor.save, W_SAVE, false);
  number_row(&editor.zoom, W_ZOOM);
  number_row(&editor.strength, W_STRENGTH);
  number_row(&editor.focus, W_FOCUS);
  number_row(&editor.radius, W_RADIUS);
  char text[160];
  float u = editor_units_per_pixel();
  // Outer and inner radius in ground units, converted as brush_step converts them.
  snprintf(text, sizeof text, "Actual Radius: %.2f (%.2f)", editor.radius.value * u,
           editor.radius.value * editor.focus.value * u);
  text_row(text);
  switch (editor.mode) {
    case TOOL_BILLBOARDS: {
      number_row(&editor.bb_spacing, W_BB_SPACING);
      number_row(&editor.bb_height, W_BB_HEIGHT);
      int b = editor.billboard;
      // Shows "[none]" for an index out of range or an unnamed billboard.
      const char *name = b >= 0 && b < billboards.count && billboards.names[b] ? billboards.names[b] : "[none]";
      text_row(name);
      break;
    }
    case TOOL_GRADIENT_PLACEMENT: {
      button_row(&editor.new_gradient, W_NEW_GRADIENT, false);
      float len = editor.current_gradient >= 0 ? gradient_length(&editor.gradients[editor.current_gradient]) : 0;
      snprintf(text, sizeof text, "Length: %.2f", len);
      text_row(text);
      break;
    }
    case TOOL_GRADIENT_EDIT: {
      choice_row(&editor.segment_type, W_SEGMENT_TYPE);
      number_row(&editor.granularity, W_GRANULARITY);
      next_row();
      button_row(&editor.set_from_terrain, W_SET_FROM_TERRAIN, false);
      button_row(&editor.flatten, W_FLATTEN, false);
      // Slope and Height appear only while the selected point exists.
      if (editor.current_gradient >= 0 && editor.point >= 0 &&
          editor.point < (int)editor.gradients[editor.current_gradient].position.size()) {
        snprintf(text, sizeof text, "Slope: %.3f", selected_point_slope());
        text_row(text);
        snprintf(text, sizeof text, "Height: %.2f", editor.gradients[editor.current_gradient].height[editor.point]);
        text_row(text);
      }
      break;
    }
    case TOOL_TILEMAP: {
      number_row(&editor.tile, W_TILE);
      // With no surfaces the index clamps to 0.
      int s = std::clamp((int)editor.tile.value, 0, std::max(terrain.surface_count - 1, 0));
      overhead_panel_picture(terrain.surfaces[s].texture, 4, 4);
      pen_move(0, -4);
      break;
    }
    case TOOL_DECALS:
      number_row(&editor.decal_spacing, W_DECAL_SPACING);
      choice_row(&editor.orientation, W_ORIENTATION);
      choice_row(&editor.hide_different, W_HIDE_DIFFERENT);
      break;
    default: break;
  }
  float x, z;
  editor_cursor_ground(&x, &z);
  snprintf(text, sizeof text, "%.2f %.2f %.2f", x, height_at(x, z), z);
  text_row(text);
  text_row(editor.status);
  // The panel's background takes every click the widgets leave.
  int32_t *d = editor_widget_rect(W_DUMMY);
  // Covers the panel's full width and the window's height, in pixels.
  d[0] = 0, d[1] = 0, d[2] = (int32_t)(PANEL_WIDTH * ppu), d[3] = height;
  overhead_panel_end();
}

}  // namespace

// Computes the widget rectangles without drawing. A panel is 64 units tall, and widget w goes on
// row w, which matches panel's order up to Radius.
void editor_panel_layout(int width, int height) {
  if (width <= 0 || height <= 0) return;
  // The same rectangles the widgets write when drawn (see panel()).
  float ppu = (float)height / 64;
  auto row = [&](int k, int32_t r[4]) {
    float x = 0.5f, y = -ROW * (float)(k + 1);
    // Pixel y grows downward. For example, height 640 gives ppu 10, and row 0 spans (5, 5) to
    // (205, 15).
    r[0] = (int32_t)(x * ppu), r[1] = (int32_t)((y + 1) * -ppu);
    r[2] = (int32_t)((x + WIDGET_WIDTH) * ppu), r[3] = (int32_t)(y * -ppu);
  };
  for (widget_place &p : editor.places) hide(&p);
  for (int w = 0; w <= W_SAVE; w++) row(w, editor_widget_rect(w));
  // Zoom, strength, focus and radius: the sliders every tool shows.
  for (int w = W_ZOOM; w <= W_RADIUS; w++) {
    row(w, editor_widget_rect(w));
    // Each slider's bar starts after the label part and the menu margin, and ends at the widget's
    // right edge.
    editor.places[w].bar[0] = (int32_t)((0.5f + WIDGET_WIDTH * SPLIT + menu_margin) * ppu);
    editor.places[w].bar[1] = (int32_t)((0.5f + WIDGET_WIDTH) * ppu);
  }
  int32_t *d = editor_widget_rect(W_DUMMY);
  d[0] = 0, d[1] = 0, d[2] = (int32_t)(PANEL_WIDTH * ppu), d[3] = height;
}

void editor_draw(int width, int height) {
  if (!editor.ready || width <= 0 || height <= 0) return;
  editor_set_view(width, height);
  // Drawing fills every rectangle the layout needs, so the layout is marked done.
  editor.laid_out = true;
  float x, z;
  editor_cursor_ground(&x, &z);
  bool decals = editor.mode == TOOL_DECALS;
  overhead_view v = {width, height, {editor.camera[0], editor.camera[1]}, (float)editor.zoom.value, terrain.extent,
                     {x, z}, decals, decals ? 4 : 1};
  overhead_begin(v);
  overhead_statues(track_lighting.sun_vector);
  int tool = editor.mode;
  // Gradient lines appear for the four gradient brushes and for placement.
  if (tool >= TOOL_LINEAR_PAINT && tool <= TOOL_GRADIENT_PLACEMENT) gradients_overlay();
  if (tool == TOOL_GRADIENT_EDIT) profile_overlay();
  if (tool >= TOOL_GATE) placement_overlay();
  // Brush rings appear for every height brush and for the tilemap.
  if (tool <= TOOL_RADIAL_ADD || tool == TOOL_TILEMAP) brush_rings(x, z);
  panel(width, height);
}
