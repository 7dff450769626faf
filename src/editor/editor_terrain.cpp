// Height brushes, Snap, and the gradients with their profiles.
#include "editor/editor_terrain.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/editor_state.h"
#include "track/heightfield.h"

namespace {

// Reads one height from the stroke's backup, stored row by row with n samples per row.
// Out-of-range indices are clamped, so a neighbour past the border repeats the edge sample; for
// example, (-1, 3) reads (0, 3). The caller must make sure stroke_backup is set.
float backup_sample(int i, int j) {
  const heightfield *hf = &terrain;
  int n = hf->samples_per_side;
  i = std::clamp(i, 0, n - 1);
  j = std::clamp(j, 0, n - 1);
  return editor.stroke_backup[(size_t)j * n + i];
}

// Ground height on the stroke's heights, with the terrain's own triangle
// split (the diagonal alternates like a checkerboard).
float backup_height_at(float x, float z) {
  const heightfield *hf = &terrain;
  int n = hf->samples_per_side;
  float u = std::clamp(x / hf->spacing, 0.0f, (float)(n - 1)), w = std::clamp(z / hf->spacing, 0.0f, (float)(n - 1));
  // A NaN coordinate gets through std::clamp because every comparison with it is false, so it is
  // reset to 0 here. An infinite coordinate is already clamped.
  if (!std::isfinite(u)) u = 0;
  if (!std::isfinite(w)) w = 0;
  // i and j pick the cell, and fx and fz are the fractions inside it. At the far edge u = n-1
  // gives fx = 0, and the missing neighbours clamp onto the edge sample.
  int i = (int)std::floor(u), j = (int)std::floor(w);
  float fx = u - (float)i, fz = w - (float)j;
  float h00 = backup_sample(i, j), h10 = backup_sample(i + 1, j);
  float h01 = backup_sample(i, j + 1), h11 = backup_sample(i + 1, j + 1);
  // In odd cells the diagonal runs from (i+1, j) to (i, j+1). For example, fx = 0.25 and fz = 0.5
  // sum to 0.75, which falls in h00's triangle: h00 + 0.25(h10-h00) + 0.5(h01-h00).
  if ((i + j) & 1) {
    if (fx + fz <= 1) return h00 + fx * (h10 - h00) + fz * (h01 - h00);
    return h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11);
  }
  // In even cells the diagonal runs from (i, j) to (i+1, j+1), and fz <= fx selects the triangle
  // that holds h10.
  if (fz <= fx) return h10 + (1 - fx) * (h00 - h10) + fz * (h11 - h10);
  return h01 + fx * (h11 - h01) + (1 - fz) * (h00 - h01);
}

// Returns null for an index outside the list, such as -1.
gradient *current_gradient() {
  int k = editor.current_gradient;
  return k >= 0 && k < (int)editor.gradients.size() ? &editor.gradients[k] : nullptr;
}

// Rise over run of segment i, which needs i+1 < size. A zero-length or backwards segment gives
// slope 0 instead of a division by zero.
float segment_slope(const gradient *g, int i) {
  float dp = g->position[i + 1] - g->position[i];
  return dp > 0 ? (g->height[i + 1] - g->height[i]) / dp : 0;
}

// Stores v at sample (i, j) unless the ground is locked, keeping the height
// range up to date.
void store_height(int i, int j, float v) {
  heightfield *hf = &terrain;
  // Non-finite values are dropped. The min and max height can only widen here; they never shrink.
  if (hf->deformation_locked || !std::isfinite(v)) return;
  hf->heights[(size_t)j * hf->samples_per_side + i] = v;
  if (v > hf->max_height) hf->max_height = v;
  if (v < hf->min_height) hf->min_height = v;
  hf->terrain_modified = true;
}

void after_brush(int i0, int j0, int i1, int j1) {
  editor.dirty = true;
  editor_set_status("Update needed!");
  // The refresh rectangle is grown by one sample on each side, because cells that touch an edited
  // sample on their far corner change shape too.
  editor_refresh_area(i0 - 1, j0 - 1, i1 + 1, j1 + 1);
  editor_note_change();
}

// The reset profile, two points at height 0, counts as unshaped. Dragging and releasing use this
// test to decide whether moving an end keeps the profile.
bool shaped(const gradient *g) {
  if (g->position.size() > 2) return true;
  for (float h : g->height)
    if (h != 0) return true;
  return false;
}

// Squared distance, compared against a squared pick radius so no square root is needed.
float distance2(float ax, float az, float bx, float bz) { return (ax - bx) * (ax - bx) + (az - bz) * (az - bz); }

}  // namespace

float gradient_length(const gradient *g) {
  return std::hypot(g->end[0] - g->start[0], g->end[1] - g->start[1]);
}

bool gradient_usable(const gradient *g) {
  // A usable gradient has a nonzero length, so callers may divide by gradient_length.
  return g && !g->position.empty() && gradient_length(g) >= GRADIENT_MIN_LENGTH;
}

// The first and last points use their only segment. An interior point next to a Line segment takes
// that line's slope, checking the left one first, so a curve meets a line without a kink.
// Otherwise the two neighbouring slopes are averaged; for example, slopes 1 and 3 give 2.
float profile_slope(const gradient *g, int k) {
  int n = (int)g->position.size();
  if (n < 2 || k < 0 || k >= n) return 0;
  if (k == 0) return segment_slope(g, 0);
  if (k == n - 1) return segment_slope(g, n - 2);
  if (g->segment[k - 1] == SEGMENT_LINE) return segment_slope(g, k - 1);
  if (g->segment[k] == SEGMENT_LINE) return segment_slope(g, k);
  return (segment_slope(g, k - 1) + segment_slope(g, k)) / 2;
}

float profile_value(const gradient *g, float t) {
  int n = g ? (int)g->position.size() : 0;
  if (n == 0) return 0;
  // The negated comparison also sends a NaN t to the first height.
  if (!(t >= g->position[0])) return g->height[0];
  if (t >= g->position[n - 1]) return g->height[n - 1];
  // upper_bound finds the first position greater than t, and one less gives the start of its
  // segment. This needs ascending positions.
  int i = (int)(std::upper_bound(g->position.begin(), g->position.end(), t) - g->position.begin()) - 1;
  i = std::clamp(i, 0, n - 2);
  float p0 = g->position[i], p1 = g->position[i + 1], h0 = g->height[i], h1 = g->height[i + 1];
  float dp = p1 - p0;
  if (!(dp > 0)) return h1;
  if (g->segment[i] == SEGMENT_LINE) return h0 + (t - p0) * (h1 - h0) / dp;
  // Cubic Hermite in s from 0 to 1. The tangents are scaled by dp, so s = 0 gives h0 and s = 1
  // gives h1. For example, h0 = 0, h1 = 1 and flat tangents at s = 0.5 give 0.75 - 0.25 = 0.5.
  float s = (t - p0) / dp, a = profile_slope(g, i) * dp, b = profile_slope(g, i + 1) * dp;
  return h0 + a * s + (3 * (h1 - h0) - 2 * a - b) * s * s + (a + b + 2 * (h0 - h1)) * s * s * s;
}

float gradient_linear(float x, float z) {
  const gradient *g = current_gradient();
  if (!gradient_usable(g)) return 0;
  float len = gradient_length(g);
  float ex = (g->end[0] - g->start[0]) / len, ez = (g->end[1] - g->start[1]) / len;
  // t is the signed distance along the gradient. Points behind the start get negative t and so the
  // first height.
  return profile_value(g, (x - g->start[0]) * ex + (z - g->start[1]) * ez);
}

float gradient_radial(float x, float z) {
  const gradient *g = current_gradient();
  if (!gradient_usable(g)) return 0;
  float len = gradient_length(g);
  float ex = (g->end[0] - g->start[0]) / len, ez = (g->end[1] - g->start[1]) / len;
  float dx = x - g->start[0], dz = z - g->start[1];
  float along = dx * ex + dz * ez;
  // Ahead of the start, t is the distance from the start, which gives circles. Behind it, t is the
  // distance from the line, which gives a band. For example, with direction (1, 0) and offset (-3,
  // 4): along = -3, so t = 4.
  float t = along >= 0 ? std::hypot(dx, dz) : std::hypot(dx - along * ex, dz - along * ez);
  return profile_value(g, t);
}

void gradient_reset_profile(gradient *g) {
  float len = gradient_length(g);
  g->position = {0, len};
  g->height = {0, 0};
  g->segment = {SEGMENT_LINE, SEGMENT_LINE};
  // The old selected index may no longer exist in the new profile.
  editor.point = -1;
}

void gradient_new() {
  float s = terrain.extent;
  // The profile vectors start empty and are filled by the reset below.
  gradient g{{s / 2, s / 2}, {0.5625f * s, s / 2}, {}, {}, {}};
  gradient_reset_profile(&g);
  editor.gradients.push_back(g);
  editor.current_gradient = (int)editor.gradients.size() - 1;
}

void gradient_set_from_terrain() {
  gradient *g = current_gradient();
  // The heights come from stroke_backup, so without it nothing changes.
  if (!gradient_usable(g) || !editor.stroke_backup) return;
  float len = gradient_length(g), sp = terrain.spacing;
  float ex = (g->end[0] - g->start[0]) / len, ez = (g->end[1] - g->start[1]) / len;
  g->position.clear();
  g->height.clear();
  g->segment.clear();
  // One point every spacing while t < len. The end point is added separately, so when len is an
  // exact multiple of the spacing it is not duplicated.
  for (int k = 0;; k++) {
    float t = (float)k * sp;
    if (!(t < len)) break;
    g->position.push_back(t);
    g->height.push_back(backup_height_at(g->start[0] + t * ex, g->start[1] + t * ez));
    g->segment.push_back(SEGMENT_CURVE);
  }
  g->position.push_back(len);
  g->height.push_back(backup_height_at(g->end[0], g->end[1]));
  g->segment.push_back(SEGMENT_CURVE);
  // The vertical distance of point k from the chord between its neighbours.
  auto off_line = [&](int k) {
    float p0 = g->position[k - 1], p1 = g->position[k + 1];
    float line = g->height[k - 1] + (g->position[k] - p0) * (g->height[k + 1] - g->height[k - 1]) / (p1 - p0);
    return std::fabs(g->height[k] - line);
  };
  auto erase = [&](int k) {
    g->position.erase(g->position.begin() + k);
    g->height.erase(g->height.begin() + k);
    g->segment.erase(g->segment.begin() + k);
  };
  // Working backwards keeps the indices below k valid after an erase. Each erased point turns the
  // segment that now bridges the gap into a Line, so a collinear run collapses. For example,
  // heights 0, 1, 2, 3 at positions 0 to 3 end as two points joined by one Line.
  for (int k = (int)g->position.size() - 2; k >= 1; k--)
    if (off_line(k) <= 1.0f / 1024) {
      erase(k);
      g->segment[k - 1] = SEGMENT_LINE;
    }
  // Only points between two curve segments are dropped, when they lie within 0.0625 of the chord;
  // the Hermite curve then stands in for them.
  for (int k = (int)g->position.size() - 2; k >= 1; k--)
    if (g->segment[k - 1] == SEGMENT_CURVE && g->segment[k] == SEGMENT_CURVE && off_line(k) <= 0.0625f) erase(k);
  editor.point = -1;
}

void brush_step(int tool, float x, float z) {
  heightfield *hf = &terrain;
  if (!hf->heights || !editor.stroke_backup || !std::isfinite(x) || !std::isfinite(z)) return;
  float u = editor_units_per_pixel();
  // The outer radius ro and the full-strength radius ri (Radius times Focus) are converted from
  // screen pixels to ground units.
  float ro = (float)editor.radius.value * u, ri = (float)(editor.radius.value * editor.focus.value) * u;
  float s = (float)editor.strength.value, sp = hf->spacing;
  int n = hf->samples_per_side;
  float dir[2] = {0, 0};
  // The trail follows one unit behind the cursor, so dir points back against the motion. For
  // example, trail (10, 0) and cursor (13, 0) give dir (-1, 0) and a new trail of (12, 0). Moves
  // under one unit are skipped, so dir stays defined.
  if (tool == TOOL_SMUDGE) {
    float qx = editor.trail[0] - x, qz = editor.trail[1] - z, d = std::hypot(qx, qz);
    if (d < 1) return;
    dir[0] = qx / d, dir[1] = qz / d;
    editor.trail[0] = x + dir[0], editor.trail[1] = z + dir[1];
  }
  int kr = 1;
  std::vector<int> half;
  if (tool == TOOL_SMOOTH) {
    // The smoothing disc's radius is the strength in samples, and half[j] is the half-width of
    // disc row j. For example, kr = 3 gives half = {3, 3, 2}, so rows -2 to 2 cover 5+7+7+7+5 = 31
    // samples.
    kr = std::clamp((int)std::lround(s), 1, 1024);
    half.resize(kr);
    for (int j = 0; j < kr; j++) half[j] = (int)std::lround(std::sqrt((double)kr * kr - (double)j * j));
  }
  // The value is clamped to [-1, n] before the int conversion, so huge or infinite coordinates
  // cannot overflow it.
  auto cell = [&](double v) { return (int)std::clamp(v, -1.0, (double)n); };
  int i0 = std::clamp(cell(std::floor((x - ro) / sp)), 0, n - 1), i1 = std::clamp(cell(std::ceil((x + ro) / sp)), 0, n - 1);
  int j0 = std::clamp(cell(std::floor((z - ro) / sp)), 0, n - 1), j1 = std::clamp(cell(std::ceil((z + ro) / sp)), 0, n - 1);
  int submode = editor.submode.selected;
  // Smooth: per disc row, prefix sums of the clamped backup row over the
  // columns the row's samples reach; a sample's disc sum is then one
  // difference per disc row.
  int lo = i0 - kr - 1, width = i1 - i0 + 2 * kr + 3;
  std::vector<double> prefix;
  for (int j = j0; j <= j1; j++) {
    if (tool == TOOL_SMOOTH) {
      // Prefix rows are rebuilt for each j. p[c] is the sum of the first c columns starting at lo,
      // so the columns a to b sum to p[b-lo+1] - p[a-lo].
      prefix.assign((size_t)(2 * kr - 1) * (width + 1), 0.0);
      for (int dj = -(kr - 1); dj <= kr - 1; dj++) {
        double *p = &prefix[(size_t)(dj + kr - 1) * (width + 1)];
        for (int c = 0; c < width; c++) p[c + 1] = p[c] + backup_sample(lo + c, j + dj);
      }
    }
    for (int i = i0; i <= i1; i++) {
      float d = std::hypot((float)i * sp - x, (float)j * sp - z);
      // The negated test also skips a NaN distance.
      if (!(d < ro)) continue;
      float w = 1;
      // When ri equals ro, every sample that reaches this point was already skipped, so (ro - ri)
      // is never 0. The weight 2f³-3f²+1 falls smoothly from 1 to 0; for example, f = 0.5 gives
      // 0.5.
      if (!(d < ri)) {
        float f = (d - ri) / (ro - ri);
        w = 2 * f * f * f - 3 * f * f + 1;
      }
      // h comes from the backup, so repeated steps within a stroke do not compound.
      float h = backup_sample(i, j), v = h;
      switch (tool) {
        case TOOL_RAISE: v = h + s; break;
        case TOOL_LOWER: v = h - s; break;
        case TOOL_SMOOTH: {
          double sum = 0;
          long count = 0;
          for (int dj = -(kr - 1); dj <= kr - 1; dj++) {
            int hw = half[std::abs(dj)];
            const double *p = &prefix[(size_t)(dj + kr - 1) * (width + 1)];
            // The disc sum takes one difference per disc row. count includes border samples
            // repeated by clamping.
            sum += p[i + hw - lo + 1] - p[i - hw - lo];
            count += 2 * hw + 1;
          }
          v = (float)(sum / (double)count);
          break;
        }
        case TOOL_SMUDGE: {
          double sum = 0;
          int count = 0;
          // Averages ceil(2s) backup heights, taken every half spacing from the sample toward the
          // trail. For example, s = 1.5 takes k = 0, 1, 2. When s <= 0, count is 0 and v stays h.
          for (int k = 0; (float)k * sp / 2 < s * sp; k++, count++)
            sum += backup_height_at((float)i * sp + dir[0] * (float)k * sp / 2, (float)j * sp + dir[1] * (float)k * sp / 2);
          if (count) v = (float)(sum / count);
          break;
        }
        case TOOL_LINEAR_PAINT: v = gradient_linear((float)i * sp, (float)j * sp); break;
        case TOOL_LINEAR_ADD: v = h + gradient_linear((float)i * sp, (float)j * sp); break;
        case TOOL_RADIAL_PAINT: v = gradient_radial((float)i * sp, (float)j * sp); break;
        case TOOL_RADIAL_ADD: v = h + gradient_radial((float)i * sp, (float)j * sp); break;
        // An unknown tool returns at the first sample in reach, before any height is stored.
        default: return;
      }
      float target = h + (v - h) * w;
      float c = hf->heights[(size_t)j * n + i];
      // A sample only moves further from its backup height, up to the target. A sample that
      // already went at least as far is left alone.
      if (!(std::fabs(c - h) < std::fabs(target - h))) continue;
      // Gradient tools move the sample by at most a Strength fraction of the way beyond its
      // current height per step. For example, h = 0, target = 10 and s = 0.25 give 2.5, then 5.
      if (tool >= TOOL_LINEAR_PAINT) {
        float r = std::clamp(s, 0.0f, 1.0f) * (target - h);
        if (r >= 0 && c + r < target) target = c + r;
        if (r < 0 && target < c + r) target = c + r;
      }
      if (submode == SUBMODE_RAISE_ONLY) target = std::max(target, h);
      if (submode == SUBMODE_LOWER_ONLY) target = std::min(target, h);
      store_height(i, j, target);
    }
  }
  after_brush(i0, j0, i1, j1);
}

void snap_step(float x, float z) {
  heightfield *hf = &terrain;
  if (!hf->heights || !editor.stroke_backup || !std::isfinite(x) || !std::isfinite(z)) return;
  float sp = hf->spacing, s = (float)editor.strength.value;
  int n = hf->samples_per_side, k = 0;
  while (k < 30 && (float)(1 << k) * sp < s) k++;
  int step = 1 << k;
  int c0 = (int)std::clamp(std::floor(x / sp), 0.0f, (float)(n - 1)),
      r0 = (int)std::clamp(std::floor(z / sp), 0.0f, (float)(n - 1));
  c0 -= c0 % step;
  r0 -= r0 % step;
  // The coarse cell's parity picks the diagonal, in the same way the terrain does for its own
  // cells.
  int ci = c0 / step, cj = r0 / step;
  float h00 = backup_sample(c0, r0), h10 = backup_sample(c0 + step, r0);
  float h01 = backup_sample(c0, r0 + step), h11 = backup_sample(c0 + step, r0 + step);
  // The block is cut at the grid edge. Corners beyond the edge were read through clamping.
  int i1 = std::min(c0 + step, n - 1), j1 = std::min(r0 + step, n - 1);
  for (int j = r0; j <= j1; j++)
    for (int i = c0; i <= i1; i++) {
      float fx = (float)(i - c0) / (float)step, fz = (float)(j - r0) / (float)step, v;
      if ((i - c0) % step == 0 && (j - r0) % step == 0)
        v = backup_sample(i, j);  // a coarse corner keeps its exact height
      else if ((ci + cj) & 1)
        v = fx + fz <= 1 ? h00 + fx * (h10 - h00) + fz * (h01 - h00) : h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11);
      else
        v = fz <= fx ? h10 + (1 - fx) * (h00 - h10) + fz * (h11 - h10) : h01 + fx * (h11 - h01) + (1 - fz) * (h00 - h01);
      store_height(i, j, v);
    }
  after_brush(c0, r0, i1, j1);
}

// --- gradient tools --------------------------------------------------------------------

void terrain_tool_press(float x, float z) {
  editor.drag_action = 0;
  // Without this reset the first step would use a stale trail. Steps are skipped until the cursor
  // has moved one unit.
  if (editor.mode == TOOL_SMUDGE) editor.trail[0] = x, editor.trail[1] = z;
  float r = editor_pick_radius(), r2 = r * r;
  if (editor.mode == TOOL_GRADIENT_PLACEMENT) {
    gradient *g = current_gradient();
    if (!g) return;
    // The start is tested before the end, so it wins when both are within reach.
    if (distance2(x, z, g->start[0], g->start[1]) <= r2) {
      editor.drag_action = 1;
    } else if (distance2(x, z, g->end[0], g->end[1]) <= r2) {
      editor.drag_action = 2;
    } else {
      // Otherwise this selects the newest gradient that has an end within reach, without starting
      // a drag.
      for (int k = (int)editor.gradients.size() - 1; k >= 0; k--) {
        const gradient &o = editor.gradients[k];
        if (distance2(x, z, o.start[0], o.start[1]) <= r2 || distance2(x, z, o.end[0], o.end[1]) <= r2) {
          editor.current_gradient = k;
          editor.point = -1;
          break;
        }
      }
    }
  } else if (editor.mode == TOOL_GRADIENT_EDIT) {
    gradient *g = current_gradient();
    if (!g || g->position.empty()) return;
    // Same graph layout as profile_overlay: t runs along x from the start, and height is start z
    // minus z.
    float t = x - g->start[0], h = g->start[1] - z;
    int n = (int)g->position.size();
    for (int k = 0; k < n; k++)
      if (distance2(t, h, g->position[k], g->height[k]) <= r2) {
        editor.point = k;
        editor.drag_action = 1;
        editor.segment_type.selected = g->segment[k];
        return;
      }
    // A click strictly between two positions inserts a point that inherits the split segment's
    // type. A click before the first point, after the last point, or exactly on a position does
    // nothing.
    for (int k = 0; k + 1 < n; k++)
      if (g->position[k] < t && t < g->position[k + 1]) {
        g->position.insert(g->position.begin() + k + 1, t);
        g->height.insert(g->height.begin() + k + 1, h);
        g->segment.insert(g->segment.begin() + k + 1, g->segment[k]);
        editor.point = k + 1;
        editor.drag_action = 1;
        editor_note_change();
        return;
      }
  }
}

void terrain_tool_drag(float x, float z) {
  gradient *g = current_gradient();
  if (!g || editor.drag_action == 0) return;
  if (editor.mode == TOOL_GRADIENT_PLACEMENT) {
    bool shape = shaped(g);
    if (editor.drag_action == 1) {
      // A shaped gradient moves as a whole, which keeps its length. An unshaped one moves only its
      // start, and never to a spot closer than GRADIENT_MIN_LENGTH to the end.
      if (shape) {
        float dx = x - g->start[0], dz = z - g->start[1];
        g->start[0] = x, g->start[1] = z;
        g->end[0] += dx, g->end[1] += dz;
      } else if (std::hypot(g->end[0] - x, g->end[1] - z) >= GRADIENT_MIN_LENGTH) {
        g->start[0] = x, g->start[1] = z;
      }
    } else {
      float dx = x - g->start[0], dz = z - g->start[1], d = std::hypot(dx, dz);
      if (d < GRADIENT_MIN_LENGTH) return;  // no direction to point the end along
      if (shape) {
        // The end is set along the new direction at the profile's last position, so the profile
        // still spans the gradient.
        float len = std::max(g->position.back(), GRADIENT_MIN_LENGTH);
        g->end[0] = g->start[0] + dx / d * len, g->end[1] = g->start[1] + dz / d * len;
      } else {
        g->end[0] = x, g->end[1] = z;
      }
    }
    editor_note_change();
  } else if (editor.mode == TOOL_GRADIENT_EDIT && editor.drag_action == 1) {
    int k = editor.point, n = (int)g->position.size();
    if (k < 0 || k >= n) return;
    float t = x - g->start[0], h = g->start[1] - z, step = (float)editor.granularity.value;
    if (step != 0) {
      // For example, step 0.5 turns t = 3.3 into 3.5.
      t = std::round(t / step) * step;
      h = std::round(h / step) * step;
    }
    g->height[k] = h;
    // The first and last points keep their positions and change only height.
    if (k > 0 && k < n - 1) {
      // Dragging an interior point onto or past a neighbour deletes it and ends the drag.
      if (t <= g->position[k - 1] || t >= g->position[k + 1]) {
        g->position.erase(g->position.begin() + k);
        g->height.erase(g->height.begin() + k);
        g->segment.erase(g->segment.begin() + k);
        editor.point = -1;
        editor.drag_action = 0;
      } else {
        g->position[k] = t;
      }
    }
    editor_note_change();
  }
}

void terrain_tool_release() {
  gradient *g = current_gradient();
  // An unshaped profile is rebuilt so its last point matches the new length.
  if (editor.mode == TOOL_GRADIENT_PLACEMENT && g && (editor.drag_action == 1 || editor.drag_action == 2) &&
      !shaped(g))
    gradient_reset_profile(g);
}

float selected_point_slope() {
  const gradient *g = current_gradient();
  int k = editor.point;
  if (!g || k < 0 || k >= (int)g->position.size()) return 0;
  // A point that starts a Line reports that line's own slope. Point k+1 resolves to segment k
  // through profile_slope's Line rule.
  if (g->segment[k] == SEGMENT_LINE && k + 1 < (int)g->position.size()) return profile_slope(g, k + 1);
  return profile_slope(g, k);
}
