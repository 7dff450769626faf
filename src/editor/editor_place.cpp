// Placement tools: timing gates, billboards, statues, the tile map and decals.
#include "editor/editor_place.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/kv_math.h"
#include "base/rand15.h"
#include "editor/editor_state.h"
#include "render/ground.h"
#include "render/overhead.h"
#include "track/billboards.h"
#include "track/heightfield.h"
#include "track/placed_objects.h"
#include "track/shape.h"
#include "track/statues.h"
#include "track/timing_gates.h"

namespace {

// The selected marker is drawn white and the others black, or grey for the billboard and statue
// outer circles.
const rgba WHITE = {1, 1, 1, 1}, BLACK = {0, 0, 0, 1}, GREY = {0.5f, 0.5f, 0.5f, 1};
// Turning a gate with the cursor on its centre would give it no direction.
constexpr float GATE_MIN_TURN = 1;
// Moves or turns of a decal smaller than this are ignored. A held, still button then neither
// re-marks the ground nor records a change each tick.
constexpr float DECAL_MIN_MOVE = 0.001f;
// The radius, in world units, that "X" deletes decals within, in place of the pick radius.
constexpr float DECAL_WIDE_DELETE = 50;
// These values follow the order of editor.orientation.selected.
enum { ORIENT_COPY, ORIENT_RANDOM, ORIENT_FLOW, ORIENT_FLOW2, ORIENT_UPHILL };

float dist2(float ax, float az, float bx, float bz) { return (ax - bx) * (ax - bx) + (az - bz) * (az - bz); }
bool locked() { return terrain.deformation_locked; }
// rand15 scaled to 0..1, then mapped to an angle from -π to π.
float random_angle() { return (float)((double)rand15() / (double)RAND15_MAX * 2 * PI - PI); }

// --- gates ------------------------------------------------------------------------------------

void gate_handle(const timing_gate &g, float out[2]) {
  // The direction's unit vector in the ground plane. A zero direction leaves the handle on the
  // centre.
  float l = std::hypot(g.direction[0], g.direction[2]);
  float ux = l > 0 ? g.direction[0] / l : 0, uz = l > 0 ? g.direction[2] / l : 0;
  out[0] = g.position[0] + ux * g.radius;
  out[1] = g.position[2] + uz * g.radius;
}

// The selection is cleared first, so a press on empty ground deselects. Each gate's centre is
// tested before its handle, and lower-numbered gates win. drag_action 1 moves the gate and 2 turns
// it.
void gate_press(float x, float z) {
  float r2 = editor_pick_radius() * editor_pick_radius();
  editor.gate = -1;
  for (int k = 0; k < race_course.gate_count; k++) {
    const timing_gate &g = race_course.gates[k];
    float h[2];
    gate_handle(g, h);
    if (dist2(x, z, g.position[0], g.position[2]) <= r2) {
      editor.gate = k;
      editor.drag_action = 1;
      return;
    }
    if (dist2(x, z, h[0], h[1]) <= r2) {
      editor.gate = k;
      editor.drag_action = 2;
      return;
    }
  }
}

void gate_drag(float x, float z) {
  int k = editor.gate;
  if (locked() || k < 0 || k >= race_course.gate_count) return;
  timing_gate &g = race_course.gates[k];
  if (editor.drag_action == 1) {
    g.position[0] = x, g.position[1] = 0, g.position[2] = z;
  } else if (editor.drag_action == 2) {
    // The handle follows the cursor: the direction runs from the centre to the cursor, and the
    // radius becomes their distance.
    float dx = x - g.position[0], dz = z - g.position[2], l = std::hypot(dx, dz);
    if (l < GATE_MIN_TURN) return;  // no direction, and a gate nobody could pass
    g.direction[0] = dx, g.direction[1] = 0, g.direction[2] = dz;
    g.radius = l;
  } else {
    return;
  }
  terrain.terrain_modified = true;
  editor_note_change();
}

void gate_overlay() {
  float r = editor_pick_radius();
  for (int k = 0; k < race_course.gate_count; k++) {
    const timing_gate &g = race_course.gates[k];
    const rgba &c = k == editor.gate ? WHITE : BLACK;
    // The arc is 33 points spanning half a circle, from a - π/2 to a + π/2 in steps of π/32. It is
    // centred on the direction, with x from sin and z from cos to match atan2(x, z).
    float a = std::atan2(g.direction[0], g.direction[2]);
    float arc[2 * 33];
    for (int s = 0; s <= 32; s++) {
      float t = a - (float)PI / 2 + (float)s * (float)PI / 32;
      arc[2 * s] = g.position[0] + g.radius * std::sin(t);
      arc[2 * s + 1] = g.position[2] + g.radius * std::cos(t);
    }
    overhead_polyline(arc, 33, false, c);
    float h[2];
    gate_handle(g, h);
    overhead_ring(g.position[0], g.position[2], r, 0.5f * r, c);
    overhead_ring(h[0], h[1], r, 0.5f * r, c);
    char text[16];
    snprintf(text, sizeof text, "%d", k);
    overhead_text(g.position[0], g.position[2], 25, c, text);
  }
}

// --- billboards -------------------------------------------------------------------------------

bool editable_billboard(int k) { return k >= billboards.first_editable && k < billboards.count; }

// From after `after`, wrapping: the first editable billboard within r of (x, z); -1 none.
int billboard_near(float x, float z, float r, int after) {
  // Only indices from first_editable up are searched. The search starts just after `after`, so
  // repeated presses on overlapping billboards cycle through them. For example, with first 2,
  // count 6 and after 3: n = 4, start = 2, and k visits 4, 5, 2, 3.
  int first = billboards.first_editable, n = billboards.count - first;
  if (n <= 0) return -1;
  int start = editable_billboard(after) ? after + 1 - first : 0;
  for (int s = 0; s < n; s++) {
    int k = first + (start + s) % n;
    if (dist2(x, z, billboards.items[k].x, billboards.items[k].z) <= r * r) return k;
  }
  return -1;
}

int billboard_copy(int from, float x, float z) {
  // A named billboard passes its tint as "#rrggbb#" in hex before its name; an unnamed one passes
  // nullptr. The colour is also copied onto the new billboard once it exists.
  const billboard b = billboards.items[from];
  std::string texture_spec;
  if (billboards.names[from]) {
    char tint[16];
    snprintf(tint, sizeof tint, "#%02x%02x%02x#", b.colour[0], b.colour[1], b.colour[2]);
    texture_spec = std::string(tint) + billboards.names[from];
  }
  int k = billboard_add(x, b.y_offset, z, b.size, b.aspect, texture_spec.empty() ? nullptr : texture_spec.c_str());
  if (k >= 0) memcpy(billboards.items[k].colour, b.colour, sizeof b.colour);
  if (k >= 0) editor_note_change();
  return k;
}

// Removes billboard k; later indices shift down, and the selections follow.
void billboard_remove(int k) {
  // The name is freed, then every parallel array is shifted down by the tail length. The render
  // arrays are shifted only when they exist.
  free(billboards.names[k]);
  int tail = billboards.count - k - 1;
  memmove(&billboards.items[k], &billboards.items[k + 1], sizeof(billboard) * tail);
  memmove(&billboards.names[k], &billboards.names[k + 1], sizeof(char *) * tail);
  if (billboards.render_a) memmove(&billboards.render_a[k], &billboards.render_a[k + 1], sizeof(int32_t) * tail);
  if (billboards.render_b) memmove(&billboards.render_b[k], &billboards.render_b[k + 1], sizeof(int32_t) * tail);
  billboards.count--;
  for (int32_t *sel : {&editor.billboard, &editor.last_billboard}) {
    if (*sel == k) *sel = -1;
    else if (*sel > k) (*sel)--;
  }
  editor_note_change();
}

void billboard_press(float x, float z) {
  // A hit selects the billboard and loads its offset into the Height item. It also clears
  // last_billboard, so a drag will not chain from an older copy. A miss, while an editable
  // billboard is current, puts a copy at the press point; that copy becomes the one drags chain
  // from.
  int k = billboard_near(x, z, editor_pick_radius(), editor.billboard);
  if (k >= 0) {
    editor.billboard = k;
    editor.bb_height.value = billboards.items[k].y_offset;
    editor.last_billboard = -1;
  } else if (editable_billboard(editor.billboard)) {
    editor.last_billboard = billboard_copy(editor.billboard, x, z);
  }
}

void billboard_drag(float x, float z) {
  int cur = editor.billboard, last = editor.last_billboard;
  if (!editable_billboard(cur) || !editable_billboard(last)) return;
  const billboard &l = billboards.items[last];
  // Copies are spaced by Spacing times the width (size × aspect). For example, spacing 1.5, size
  // 10 and aspect 2 give d = 30. A new copy is placed only when the cursor is at least d from the
  // last copy and no editable billboard lies within d.
  float d = (float)editor.bb_spacing.value * l.size * l.aspect;
  if (!(d > 0)) return;  // a zero-width billboard would be copied every tick on one spot
  if (dist2(x, z, l.x, l.z) < d * d || billboard_near(x, z, d, cur) >= 0) return;
  editor.last_billboard = billboard_copy(cur, x, z);
}

void billboard_overlay() {
  float r = editor_pick_radius();
  for (int k = billboards.first_editable; k < billboards.count; k++) {
    const billboard &b = billboards.items[k];
    bool current = k == editor.billboard;
    // The circle's radius is half the billboard's width.
    overhead_circle(b.x, b.z, b.size * b.aspect / 2, current ? WHITE : GREY, 24);
    overhead_ring(b.x, b.z, r, 0.5f * r, current ? WHITE : BLACK);
  }
}

// --- statues ----------------------------------------------------------------------------------

bool editable_statue(int k) { return k >= statues.first_editable && k < statues.count; }

void statue_handle(const statue &st, float out[2]) {
  // The turning handle sits four handle distances from the statue, along (-sin, -cos) of its
  // heading.
  float d = 4 * editor_handle_distance();
  out[0] = st.x - d * std::sin(st.heading);
  out[1] = st.z - d * std::cos(st.heading);
}

void statue_place(statue &st) {
  // The height comes from the ground under the statue plus its offset, and the orientation is
  // recomputed for the new place.
  st.y = height_at(st.x, st.z) + st.y_offset;
  statue_orientation(st.heading, st.x, st.z, st.orientation);
}

// Every statue's centre is tested before any handle, so a centre beats an overlapping handle of
// another statue.
void statue_press(float x, float z) {
  float r2 = editor_pick_radius() * editor_pick_radius();
  editor.statue = -1;
  for (int k = statues.first_editable; k < statues.count; k++)
    if (dist2(x, z, statues.items[k].x, statues.items[k].z) <= r2) {
      editor.statue = k;
      editor.drag_action = 1;
      return;
    }
  for (int k = statues.first_editable; k < statues.count; k++) {
    float h[2];
    statue_handle(statues.items[k], h);
    if (dist2(x, z, h[0], h[1]) <= r2) {
      editor.statue = k;
      editor.drag_action = 2;
      return;
    }
  }
}

void statue_drag(float x, float z) {
  if (locked() || !editable_statue(editor.statue)) return;
  statue &st = statues.items[editor.statue];
  if (editor.drag_action == 1) {
    st.x = x, st.z = z;
    statue_place(st);
    // The object grid is rebuilt after a move, because the position changed.
    object_grid_rebuild();
  } else if (editor.drag_action == 2) {
    if (st.heading >= STATUE_FACING_HEADING) return;  // faces the viewer: no heading to turn
    float dx = x - st.x, dz = z - st.z;
    if (dx == 0 && dz == 0) return;
    // The heading is chosen so that the handle, at minus sin and cos, lands under the cursor.
    float h = std::atan2(-dx, -dz);
    // atan2 alone gives -π..π, so headings at or below -2π are shifted by -4π to stay in that
    // band.
    if (st.heading <= -2 * (float)PI) h -= 4 * (float)PI;  // keeps an upright statue upright
    st.heading = h;
    statue_place(st);
  } else {
    return;
  }
  terrain.terrain_modified = true;
  editor_note_change();
}

// The statue's shape and three names are freed before the tail is shifted over it, and the
// selection follows the shift.
void statue_remove(int k) {
  statue &st = statues.items[k];
  shape_free(st.shape);
  free(st.model_name);
  free(st.texture_name);
  free(st.shape_name);
  memmove(&statues.items[k], &statues.items[k + 1], sizeof(statue) * (statues.count - k - 1));
  statues.count--;
  if (editor.statue == k) editor.statue = -1;
  else if (editor.statue > k) editor.statue--;
  object_grid_rebuild();
  terrain.terrain_modified = true;
  editor_note_change();
}

void statue_overlay() {
  float d = editor_handle_distance();
  for (int k = statues.first_editable; k < statues.count; k++) {
    const statue &st = statues.items[k];
    bool selected = k == editor.statue;
    const rgba &c = selected ? WHITE : BLACK;
    overhead_ring(st.x, st.z, d, 0.25f * d, c);
    overhead_ring(st.x, st.z, 2 * d, 0.25f * d, selected ? WHITE : GREY);
    float h[2];
    statue_handle(st, h);
    overhead_line(st.x, st.z, h[0], h[1], c);
    overhead_ring(h[0], h[1], editor_pick_radius(), 0.5f * editor_pick_radius(), c);
  }
}

// --- tile map ----------------------------------------------------------------------------------

// The surface a corner of surface s shows (bit set: overlay, else base).
int corner_surface(int s, int bit) {
  // A negative blend code is a plain surface, and every corner shows s. Otherwise bits 8-15 name
  // the overlay surface and bits 16-23 the base, and the low bits say which corners show the
  // overlay.
  int32_t code = terrain.surfaces[s].blend_code;
  if (code < 0) return s;
  return (code & bit) ? (code >> 8 & 255) : (code >> 16 & 255);
}

// `need` is the mask of this neighbour's corners that touch the painted tile; those must show c,
// and the others keep what they show. When they don't already, the first blended surface whose
// four corners match `want` is used. If none matches, the tile is left as it is.
void fit_neighbour(int ti, int tj, int need, int c) {
  int t = terrain.tiles_per_side;
  if (ti < 0 || tj < 0 || ti >= t || tj >= t) return;
  unsigned char &tile = terrain.tilemap[tj * t + ti];
  int want[4];
  bool fits = true;
  for (int b = 0; b < 4; b++) {
    int present = corner_surface(tile, 1 << b);
    bool needed = need & (1 << b);
    if (needed && present != c) fits = false;
    want[b] = needed ? c : present;
  }
  if (fits) return;
  for (int s = 0; s < terrain.surface_count; s++) {
    if (terrain.surfaces[s].blend_code < 0) continue;
    bool same = true;
    for (int b = 0; b < 4 && same; b++) same = corner_surface(s, 1 << b) == want[b];
    if (same) {
      tile = (unsigned char)s;
      return;
    }
  }
}

void tile_step(float x, float z) {
  heightfield *hf = &terrain;
  if (!hf->tilemap || hf->surface_count <= 0) return;
  // r converts the Radius item from pixels to world units. The brush's bounding box is turned into
  // sample indices clamped to 0..n-2; cell clamps first so the float-to-int conversion stays in
  // range.
  float sp = hf->spacing, r = (float)editor.radius.value * editor_units_per_pixel();
  int n = hf->samples_per_side;
  auto cell = [&](float v) { return (int)std::clamp(v, -1.0f, (float)n); };
  int i0 = std::clamp(cell(std::floor((x - r) / sp)), 0, n - 2), i1 = std::clamp(cell(std::ceil((x + r) / sp)), 0, n - 2);
  int j0 = std::clamp(cell(std::floor((z - r) / sp)), 0, n - 2), j1 = std::clamp(cell(std::ceil((z + r) / sp)), 0, n - 2);
  editor_refresh_area(i0, j0, i1, j1);
  int tile = std::clamp((int)editor.tile.value, 0, hf->surface_count - 1);
  // The candidates are every surface sharing the chosen one's blend code. One is drawn at random
  // for each tile, so variants of the same blend mix.
  int32_t code = hf->surfaces[tile].blend_code;
  int candidates[256], count = 0;
  for (int s = 0; s < hf->surface_count; s++)
    if (hf->surfaces[s].blend_code == code) candidates[count++] = s;
  if (count == 0) candidates[count++] = tile;
  // Each entry is a neighbour's offset and the mask of that neighbour's corners that touch the
  // painted tile.
  static const int around[8][3] = {{-1, -1, 1}, {0, -1, 1 | 2}, {1, -1, 2}, {-1, 0, 1 | 4},
                                   {1, 0, 2 | 8},  {-1, 1, 4},    {0, 1, 4 | 8}, {1, 1, 8}};
  int t = hf->tiles_per_side;
  bool changed = false;
  // A tile spans two samples, so its centre is at (2ti + 1) × spacing; for spacing 4 and ti = 3
  // that is x = 28. The tile range is grown by one on each side, and only tiles whose centre lies
  // within r are painted.
  for (int tj = std::max(0, j0 / 2 - 1); tj <= std::min(t - 1, j1 / 2 + 1); tj++)
    for (int ti = std::max(0, i0 / 2 - 1); ti <= std::min(t - 1, i1 / 2 + 1); ti++) {
      float cx = (float)(2 * ti + 1) * sp, cz = (float)(2 * tj + 1) * sp;
      if (dist2(x, z, cx, cz) > r * r) continue;
      int s = candidates[count > 1 ? rand15() % count : 0];
      if (locked()) continue;
      hf->tilemap[tj * t + ti] = (unsigned char)s;
      changed = true;
      // c is the surface the painted tile's bit-1 corner shows, and neighbours' touching corners
      // are fitted to it.
      int c = corner_surface(s, 1);
      for (const auto &a : around) fit_neighbour(ti + a[0], tj + a[1], a[2], c);
    }
  if (!changed) return;
  hf->terrain_modified = true;
  // The ground area is grown by two samples, to cover neighbour tiles that fit_neighbour may have
  // changed.
  ground_mark_area(i0 - 2, j0 - 2, i1 + 2, j1 + 2, false);
  editor_note_change();
}

// --- decals ------------------------------------------------------------------------------------

bool valid_decal(int k) { return k >= 0 && k < ground.decal_count; }

void mark_decal(const ground_decal &d) {
  decals_changed();
  if (!terrain.heights) return;
  // These are the half extents of the decal's rotated rectangle, width size × aspect and length
  // size. For example, size 10, aspect 2 and angle 0 give hx = 10 and hz = 5.
  float hx = std::fabs(d.size * d.aspect * d.cos_angle / 2) + std::fabs(d.size * d.sin_angle / 2);
  float hz = std::fabs(d.size * d.aspect * d.sin_angle / 2) + std::fabs(d.size * d.cos_angle / 2);
  float sp = terrain.spacing;
  // Clamping to ±1e6 keeps the float-to-int conversion of far decals in range.
  auto cell = [](float v) { return (int)std::clamp(v, -1e6f, 1e6f); };
  ground_mark_area(cell((d.x - hx) / sp), cell((d.z - hz) / sp), cell((d.x + hx) / sp) + 1, cell((d.z + hz) / sp) + 1,
                   false);
}

bool decal_considered(int k) {
  // With Hide different at its first choice every decal counts. Otherwise only decals sharing the
  // current decal's texture count, or all of them when there is no current decal.
  return editor.hide_different.selected == 0 || !valid_decal(editor.decal) ||
         ground.decals[k].texture == ground.decals[editor.decal].texture;
}

// The step is Spacing times the current decal's size. It is 0 with no current decal, which stops
// drag painting.
float decal_step() { return valid_decal(editor.decal) ? (float)editor.decal_spacing.value * ground.decals[editor.decal].size : 0; }

// The current decal's leading edge (Flow2 chains from there).
void leading_edge(float out[2]) {
  const ground_decal &d = ground.decals[editor.decal];
  // The leading edge lies half a step from the centre, along (-sin, -cos).
  out[0] = d.x - decal_step() / 2 * d.sin_angle;
  out[1] = d.z - decal_step() / 2 * d.cos_angle;
}

// A copy of the current decal at (x, z) for clicks and painting, or one step
// towards (x, z) for "d".
void decal_add_copy(float x, float z, bool one_step) {
  if (!valid_decal(editor.decal)) return;
  const ground_decal cur = ground.decals[editor.decal];
  float step = decal_step(), nx = x, nz = z, angle = cur.angle;
  int orientation = editor.orientation.selected;
  // Flow2 turns the decal away from the cursor's direction. A "d" step puts the centre half a step
  // from the leading edge towards the cursor; painting puts it half a step back from the cursor.
  // For example, with the edge at (0, 0), the cursor at (10, 0) and step 4, a step gives (2, 0)
  // and painting gives (8, 0).
  if (orientation == ORIENT_FLOW2) {
    float l[2];
    leading_edge(l);
    float dx = x - l[0], dz = z - l[1], len = std::hypot(dx, dz);
    if (len <= 0) return;
    angle = std::atan2(-dx, -dz);
    float s = one_step ? step / 2 : -step / 2;
    nx = (one_step ? l[0] : x) + s * dx / len;
    nz = (one_step ? l[1] : z) + s * dz / len;
  } else {
    // "d" moves a full step from the current centre towards the cursor. For example, a centre at
    // (0, 0), the cursor at (0, 10) and step 4 give (0, 4).
    if (one_step) {
      float dx = x - cur.x, dz = z - cur.z, len = std::hypot(dx, dz);
      if (len <= 0) return;
      nx = cur.x + step * dx / len, nz = cur.z + step * dz / len;
    }
    if (orientation == ORIENT_RANDOM) angle = random_angle();
    // Flow points the new decal's handle direction, (-sin, -cos), from the current decal towards
    // the new one.
    if (orientation == ORIENT_FLOW) angle = std::atan2(-(nx - cur.x), -(nz - cur.z));
    if (orientation == ORIENT_UPHILL) {
      // The central differences, half a sample apart, give the downhill direction, so the handle
      // direction points uphill. When the squared slope is below 1/1024 the ground counts as flat
      // and a random angle is used.
      float e = terrain.spacing / 2;
      float n_x = height_at(nx - e, nz) - height_at(nx + e, nz), n_z = height_at(nx, nz - e) - height_at(nx, nz + e);
      angle = n_x * n_x + n_z * n_z < 1.0f / 1024 ? random_angle() : std::atan2(n_x, n_z);
    }
  }
  // The count is compared because decal_add may add nothing. Only a decal that was actually added
  // becomes current.
  int before = ground.decal_count;
  decal_add(nx, nz, angle, cur.size, cur.aspect, cur.texture);
  if (ground.decal_count > before) {
    editor.decal = ground.decal_count - 1;
    editor_note_change();
  }
}

void decal_press(float x, float z) {
  // Centres of the considered decals are tested before their handles. A press that hits neither
  // places a copy at the cursor.
  if (ground.decal_count <= 0) return;
  float r2 = editor_pick_radius() * editor_pick_radius(), hd = 4 * editor_handle_distance();
  for (int k = 0; k < ground.decal_count; k++)
    if (decal_considered(k) && dist2(x, z, ground.decals[k].x, ground.decals[k].z) <= r2) {
      editor.decal = k;
      editor.drag_action = 1;
      return;
    }
  for (int k = 0; k < ground.decal_count; k++) {
    const ground_decal &d = ground.decals[k];
    if (decal_considered(k) && dist2(x, z, d.x - hd * d.sin_angle, d.z - hd * d.cos_angle) <= r2) {
      editor.decal = k;
      editor.drag_action = 2;
      return;
    }
  }
  decal_add_copy(x, z, false);
}

void decal_drag(float x, float z) {
  if (!valid_decal(editor.decal)) return;
  ground_decal &d = ground.decals[editor.decal];
  if (editor.drag_action == 1) {
    if (std::fabs(d.x - x) < DECAL_MIN_MOVE && std::fabs(d.z - z) < DECAL_MIN_MOVE) return;
    // Marking before and after the change redraws both the old and the new footprint.
    mark_decal(d);
    d.x = x, d.z = z;
    mark_decal(d);
    editor_note_change();
  } else if (editor.drag_action == 2) {
    // This angle makes the handle point at the cursor.
    float a = std::atan2(d.x - x, d.z - z);
    if (std::fabs(a - d.angle) < DECAL_MIN_MOVE) return;
    mark_decal(d);
    d.angle = a, d.sin_angle = std::sin(a), d.cos_angle = std::cos(a);
    mark_decal(d);
    editor_note_change();
  } else {
    // drag_action 0 means the press hit no decal, so dragging paints. A copy is placed once the
    // cursor is a step from the current decal, or from its leading edge for Flow2. Each copy
    // becomes current, so the copies form a chain.
    float from[2] = {d.x, d.z};
    if (editor.orientation.selected == ORIENT_FLOW2) leading_edge(from);
    float step = decal_step();
    if (step > 0 && dist2(x, z, from[0], from[1]) > step * step) decal_add_copy(x, z, false);
  }
}

void decal_delete(float x, float z, float r) {
  // When Hide different is at its second choice and a current texture exists, only decals with
  // that texture are deleted.
  uint32_t texture = valid_decal(editor.decal) ? ground.decals[editor.decal].texture : 0;
  bool hide = editor.hide_different.selected == 1 && texture;
  int cur = editor.decal, kept = 0;
  bool current_removed = false;
  // The array is compacted in place, keeping the order, and the current index follows its decal to
  // its new slot.
  for (int k = 0; k < ground.decal_count; k++) {
    const ground_decal &d = ground.decals[k];
    bool gone = (!hide || d.texture == texture) && dist2(x, z, d.x, d.z) <= r * r;
    if (gone) {
      mark_decal(d);
      if (k == cur) current_removed = true;
      continue;
    }
    if (k == cur) editor.decal = kept;
    ground.decals[kept++] = d;
  }
  if (kept == ground.decal_count) return;
  ground.decal_count = kept;
  // When the current decal is gone, the last remaining decal with its texture becomes current.
  // Failing that, the last decal does, or -1 when none are left.
  if (current_removed || !valid_decal(editor.decal)) {
    editor.decal = -1;
    for (int k = kept - 1; k >= 0 && editor.decal < 0; k--)
      if (ground.decals[k].texture == texture) editor.decal = k;
    if (editor.decal < 0) editor.decal = kept - 1;
  }
  editor_note_change();
}

void decal_overlay() {
  float r = editor_pick_radius(), hd = 4 * editor_handle_distance();
  for (int k = 0; k < ground.decal_count; k++) {
    if (!decal_considered(k)) continue;
    const ground_decal &d = ground.decals[k];
    const rgba &c = k == editor.decal ? WHITE : BLACK;
    overhead_ring(d.x, d.z, r, 0.5f * r, c);
    if (k == editor.decal) {
      overhead_line(d.x, d.z, d.x - hd * d.sin_angle, d.z - hd * d.cos_angle, c);
      overhead_ring(d.x - hd * d.sin_angle, d.z - hd * d.cos_angle, r, 0.5f * r, c);
    }
  }
}

}  // namespace

void placement_press(float x, float z) {
  // drag_action is reset first, so a press that hits nothing leaves drags in their default action.
  editor.drag_action = 0;
  switch (editor.mode) {
    case TOOL_GATE: gate_press(x, z); break;
    case TOOL_BILLBOARDS: billboard_press(x, z); break;
    case TOOL_STATUES: statue_press(x, z); break;
    case TOOL_DECALS: decal_press(x, z); break;
    default: break;
  }
}

void placement_drag(float x, float z, int32_t counter) {
  switch (editor.mode) {
    case TOOL_GATE: gate_drag(x, z); break;
    case TOOL_BILLBOARDS: billboard_drag(x, z); break;
    case TOOL_STATUES: statue_drag(x, z); break;
    case TOOL_TILEMAP:
      // Tiles are painted only on every 32nd tick of a drag.
      if (counter % 32 == 0) tile_step(x, z);
      break;
    case TOOL_DECALS: decal_drag(x, z); break;
    default: break;
  }
}

void placement_key(int32_t code) {
  float x, z;
  editor_cursor_ground(&x, &z);
  float r = editor_pick_radius();
  // 127 and "x" both delete.
  bool del = code == 127 || code == 'x';
  if (editor.mode == TOOL_BILLBOARDS && del) {
    // Billboard deletion takes the first near billboard after the current one, the same order that
    // presses cycle in.
    int k = billboard_near(x, z, r, editor.billboard);
    if (editable_billboard(k)) billboard_remove(k);
  } else if (editor.mode == TOOL_STATUES && del) {
    // Statue changes are blocked while deformation is locked.
    if (locked()) return;
    for (int k = statues.first_editable; k < statues.count; k++)
      if (dist2(x, z, statues.items[k].x, statues.items[k].z) <= r * r) {
        statue_remove(k);
        return;
      }
  } else if (editor.mode == TOOL_STATUES && code == 'd') {
    if (locked() || !editable_statue(editor.statue)) return;
    const statue &st = statues.items[editor.statue];
    // statue_add may move the table: copy the names first.
    std::string model = st.model_name ? st.model_name : "", texture = st.texture_name ? st.texture_name : "",
                shape = st.shape_name ? st.shape_name : "";
    float heading = st.heading, offset = st.y_offset;
    // A statue with no shape name passes nullptr.
    if (statue_add(x, offset, z, heading, model.c_str(), texture.c_str(), shape.empty() ? nullptr : shape.c_str()) >= 0) {
      object_grid_rebuild();
      terrain.terrain_modified = true;
      editor_note_change();
    }
  } else if (editor.mode == TOOL_DECALS) {
    if (del) decal_delete(x, z, r);
    if (code == 'X') decal_delete(x, z, DECAL_WIDE_DELETE);
    if (code == 'd') decal_add_copy(x, z, true);
  }
}

void billboard_height_changed() {
  int k = editor.billboard;
  if (!editable_billboard(k)) return;
  billboard &b = billboards.items[k];
  b.y_offset = (float)editor.bb_height.value;
  // The height is recomputed from the ground under the billboard plus the new offset.
  b.y = height_at(b.x, b.z) + b.y_offset;
  editor_note_change();
}

void placement_overlay() {
  switch (editor.mode) {
    case TOOL_GATE: gate_overlay(); break;
    case TOOL_BILLBOARDS: billboard_overlay(); break;
    case TOOL_STATUES: statue_overlay(); break;
    case TOOL_DECALS: decal_overlay(); break;
    default: break;
  }
}
