// Ground geometry: activation distances, the active set and the fans.
#include "render/ground.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/alloc.h"
#include "base/message_log.h"
#include "base/run_options.h"
#include "render/render_stats.h"
#include "render/texture.h"
#include "sim/world.h"
#include "track/lighting.h"
#include "track/heightfield.h"
#include "track/terrain_render.h"

// The one ground state, filled by ground_build_lod (geometry) and ground_textures_create
// (textures) and read by both files on the GL thread.
ground_record ground;

// Index of the first node of depth d in the flat per-node arrays: the nodes of all shallower
// depths, 1 + 4 + … + 4^(d−1) = (4^d − 1)/3, so depth 0 starts at 0, depth 1 at 1, depth 2 at 5,
// depth 3 at 21. The 64-bit shift keeps base_of(n + 1) defined for deep trees.
static int base_of(int d) { return (int)(((1ll << (2 * d)) - 1) / 3); }

// Counts are per side: level k has 2^(n−k) cells. cell holds a position in samples (mark_active
// floors camera / spacing), and a level-k cell is 2^(k+1) samples wide, the width of a node of
// depth n − k.
void ground_window(int k, int n, const int cell[2], int out[2], int *count) {
  int cells = 1 << (n - k);
  if (cells < 4) {
    // Too few cells for a window: the whole grid.
    out[0] = out[1] = 0;
    *count = cells;
    return;
  }
  for (int c = 0; c < 2; c++) {
    // (cell − 2^k) >> (k + 1) is the cell whose centre is at or below the position; one less puts
    // that cell second in the window, and the clamp keeps all four inside the grid. Example k = 0,
    // cell 10: (10 − 1) >> 1 = 4, minus 1 gives 3, so cells 3..6 (samples 6..14) with the camera
    // in cell 5.
    int u = ((cell[c] - (1 << k)) >> (k + 1)) - 1;
    out[c] = std::clamp(u, 0, cells - 4);
  }
  *count = 4;
}

// --- activation ---------------------------------------------------------------

static float plane_error(const heightfield *hf, int a, int b, int d) {
  // The node's square spans w = 2e samples from (x0, z0); its four corner heights form two planar
  // triangles, and the result is the largest vertical gap between any sample of the square and
  // those planes.
  int e = (hf->samples_per_side - 1) >> (d + 1);
  int x0 = (2 * a) * e, z0 = (2 * b) * e, w = 2 * e, side = hf->samples_per_side;
  const float *h = hf->heights;
  float h00 = h[z0 * side + x0], h10 = h[z0 * side + x0 + w];
  float h01 = h[(z0 + w) * side + x0], h11 = h[(z0 + w) * side + x0 + w];
  // Even a ^ b splits along h00–h11 (the u ≥ v half uses h00, h10, h11); odd splits along h10–h01,
  // so the diagonal alternates between neighbouring nodes.
  bool main_diagonal = ((a ^ b) & 1) == 0;
  float worst = 0;
  for (int j = 0; j <= w; j++) {
    float v = (float)j / w;
    const float *row = h + (size_t)(z0 + j) * side + x0;
    for (int i = 0; i <= w; i++) {
      float u = (float)i / w, p;
      if (main_diagonal)
        p = u >= v ? h00 + u * (h10 - h00) + v * (h11 - h10) : h00 + v * (h01 - h00) + u * (h11 - h01);
      else
        p = u + v <= 1 ? h00 + u * (h10 - h00) + v * (h01 - h00)
                       : h11 + (1 - u) * (h01 - h11) + (1 - v) * (h10 - h11);
      worst = std::max(worst, std::fabs(row[i] - p));
    }
  }
  return worst;
}

// Squared horizontal distance within which the node is switched on (distance_pass compares it with
// dx² + dz² to the node's centre). Its own part is (error / terrain_detail + half-diagonal)²; a
// parent's value is also never below any child's or the neighbour bound below. Children are read
// from next_activation, so a pass must finish depth i + 1 before depth i.
static float node_activation(int i, int a, int b) {
  const heightfield *hf = ground.hf;
  float detail = run_opts.terrain_detail;
  if (!(detail >= 1e-6f)) detail = 1e-6f;  // also catches NaN
  float h = plane_error(hf, a, b, i);
  // extent / 2^i is the node's side; times √½ gives half its diagonal.
  float r = hf->extent / (float)(1 << i) * 0.7071067811865476f;
  float k = (h > 0 ? h / detail : 0) + r;
  k *= k;
  if (i == ground.n) return k;
  int cd = i + 1, cn = 1 << cd, cbase = base_of(cd);
  const float *child = ground.next_activation;
  static const int around[8][2] = {{0, -1}, {1, -1}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {-1, 1}, {-1, 0}};
  float o = 0;
  for (auto &d : around) {
    int x = 2 * a + d[0], z = 2 * b + d[1];
    if (x < 0 || z < 0 || x >= cn || z >= cn) continue;
    o = std::max(o, child[cbase + x + z * cn]);
  }
  // 3.1622777 × 0.50048828125 is just over √10 / 2, the distance in child sides from this node's
  // centre to each child in around (child (2a − 1, 2b) sits 0.75 and 0.25 node sides off, √0.625 ≈
  // 0.79 node sides). A camera within √o of such a child's centre is then within p of this one's,
  // so this node turns on wherever that child does by distance.
  float p = std::sqrt(o) + hf->extent / (float)(1 << (i + 1)) * 3.1622777f * 0.50048828125f;
  float m = p * p;
  for (int c = 0; c < 4; c++) m = std::max(m, child[cbase + (2 * a + (c & 1)) + (2 * b + (c >> 1)) * cn]);
  return std::max(m, k);
}

// A pass writes next_activation for every node, depth n first, then swaps it in whole, so
// ground_draw never reads a half-written array; a pass may span many calls, resuming at pass_level
// / pass_node. pass_change records change_count when a pass starts: heights changed during it
// leave done_change behind, and the next call starts another pass.
int compute_activation(int budget) {
  if (!ground.hf || !ground.activation) return 1;
  // No pass running: a new one starts only when heights changed since the last finished pass or
  // none has finished yet.
  if (ground.pass_level < 0) {
    if (ground.done_once && ground.change_count == ground.done_change) return 1;
    ground.pass_level = ground.n;
    ground.pass_node = 0;
    ground.pass_change = ground.change_count;
  }
  long work = 0;
  while (ground.pass_level >= 0) {
    // With e = (side − 1) >> (i + 1) a node scans (2e + 1)² samples: e = 1 gives 9 samples and
    // cost 1, e = 16 gives 1089 samples and cost 1 + (1089 >> 8) = 5.
    int i = ground.pass_level, count = 1 << i, b0 = base_of(i);
    // One unit per node and per 256 samples it scans.
    int cost = 1 + (int)(((2ll * ((ground.side - 1) >> (i + 1)) + 1) * (2ll * ((ground.side - 1) >> (i + 1)) + 1)) >> 8);
    while (ground.pass_node < count * count) {
      // Tested before each node, so a call with budget > 0 still computes at least one node; the
      // next call resumes at this one.
      if (budget > 0 && work >= budget) return 0;
      int a = ground.pass_node % count, b = ground.pass_node / count;
      ground.next_activation[b0 + ground.pass_node] = node_activation(i, a, b);
      ground.pass_node++;
      work += cost;
    }
    ground.pass_level--;
    ground.pass_node = 0;
  }
  // The old array becomes the next pass's scratch; every node of it is rewritten before it is read
  // again.
  std::swap(ground.activation, ground.next_activation);
  ground.done_change = ground.pass_change;
  ground.done_once = true;
  ground.pass_level = -1;
  return 1;
}

// --- marking ------------------------------------------------------------------

void ground_set_camera(const float position[3], const float forward[3]) {
  // forward matters only through its component signs and the sign of draw_node's dot product, so
  // its length does not change what is drawn.
  for (int c = 0; c < 3; c++) {
    ground.camera[c] = position[c];
    ground.forward[c] = forward[c];
  }
}

// Marks a node when mark_active's window already did, or when the camera's squared horizontal
// distance to its centre is below its activation; only marked nodes recurse, so children are
// reached only through a marked parent. A NaN activation fails the test and leaves the node off.
static void distance_pass(int d, int a, int b) {
  int index = base_of(d) + a + b * (1 << d);
  const heightfield *hf = ground.hf;
  int e = (hf->samples_per_side - 1) >> (d + 1);
  float dx = (float)((2 * a + 1) * e) * hf->spacing - ground.camera[0];
  float dz = (float)((2 * b + 1) * e) * hf->spacing - ground.camera[2];
  if (!ground.active[index] && !(ground.activation[index] > dx * dx + dz * dz)) return;
  ground.active[index] = 1;
  if (d == ground.n) return;
  for (int c = 0; c < 4; c++) distance_pass(d + 1, 2 * a + (c & 1), 2 * b + (c >> 1));
}

// Rebuilds this frame's active set: clear, keep the coarsest depths on, add a window of nodes
// around the camera at each depth, then add by distance from the root.
static void mark_active() {
  const heightfield *hf = ground.hf;
  int n = ground.n;
  for (int c = 0; c < 2; c++) {
    float p = ground.camera[c == 0 ? 0 : 2];
    // Far or non-finite cameras: keep the cell a defined integer.
    if (!(p >= -hf->extent)) p = -hf->extent;
    if (p > 2 * hf->extent) p = 2 * hf->extent;
    ground.cell[c] = (int)std::floor(p / hf->spacing);
  }
  // A bit is set when that forward component is ≥ 0; draw_node takes from it the node box corner
  // farthest along forward.
  ground.signs = (ground.forward[0] >= 0) | (ground.forward[1] >= 0) << 1 | (ground.forward[2] >= 0) << 2;
  memset(ground.active, 0, (size_t)ground.node_count);
  // Entries below base_of(n − 5) + 1 start on, which takes in the whole tree down to depth n − 6.
  memset(ground.active, 1, (size_t)base_of(n - 5) + 1);
  int prev0[2] = {0, 0}, prev1[2] = {0, 0};
  // Depth i's window is the level k = n − i window ground_textures_update also uses, in node
  // indices. prev0 / prev1 keep the finer depth's bounds in its own units, where 2 × lo is this
  // depth's edge; when the finer window starts on that edge, this window grows by one node on that
  // side, clamped to the grid. Example: finer lo 6, this lo 3: 6 == 6, so lo becomes 2.
  for (int i = n; i >= 1; i--) {
    int k = n - i, lo[2], count, hi[2], cells = 1 << i;
    ground_window(k, n, ground.cell, lo, &count);
    for (int c = 0; c < 2; c++) {
      hi[c] = lo[c] + count;
      if (i < n) {
        if (prev0[c] == 2 * lo[c]) lo[c] = std::max(lo[c] - 1, 0);
        if (prev1[c] == 2 * hi[c]) hi[c] = std::min(hi[c] + 1, cells);
      }
      prev0[c] = lo[c];
      prev1[c] = hi[c];
    }
    int b0 = base_of(i);
    for (int z = lo[1]; z < hi[1]; z++)
      for (int x = lo[0]; x < hi[0]; x++) ground.active[b0 + x + z * cells] = 1;
  }
  distance_pass(0, 0, 0);
}

// --- drawing ------------------------------------------------------------------

static const int dir_vec[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};
// dir_vec runs the eight neighbours from (0, −1) round: even directions are edge midpoints, odd
// ones corners. child_order[q] lists children (c = x bit + 2 × z bit) from the one on the camera's
// side of the node's centre (q itself) to the opposite one (3 − q); rotation[q] turns the fan
// directions of sequences by that many eighths, none for q = 0.
static const int child_order[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {2, 0, 3, 1}, {3, 2, 1, 0}};
static const int rotation[4] = {0, 6, 2, 4};
// Per mask: steps, each a fan part (start, count) or a child (-1, position).
struct draw_step {
  int8_t start, count;
};
// Row 0 is never read (mask 0 draws a whole fan) and mask 15 has no row; sequence_length gives
// each row's step count.
static const draw_step sequences[15][4] = {
    {},
    {{2, 7}, {-1, 0}},
    {{3, 4}, {-1, 1}, {0, 4}},
    {{2, 5}, {-1, 1}, {-1, 0}},
    {{4, 4}, {-1, 2}, {7, 4}},
    {{4, 5}, {-1, 2}, {-1, 0}},
    {{4, 3}, {-1, 1}, {-1, 2}, {0, 3}},
    {{4, 3}, {-1, 2}, {-1, 1}, {-1, 0}},
    {{-1, 3}, {6, 7}},
    {{-1, 3}, {6, 3}, {2, 3}, {-1, 0}},
    {{-1, 3}, {-1, 1}, {0, 5}},
    {{-1, 3}, {-1, 1}, {2, 3}, {-1, 0}},
    {{-1, 3}, {-1, 2}, {6, 5}},
    {{-1, 3}, {-1, 2}, {6, 3}, {-1, 0}},
    {{-1, 3}, {-1, 2}, {-1, 1}, {0, 3}},
};
static const int sequence_length[15] = {0, 2, 3, 3, 3, 3, 4, 4, 2, 4, 3, 4, 3, 4, 4};

// True when node (a, b) of depth d is in this frame's active set; emit_fan keeps the midpoint of
// an edge only when the node across it is, and nodes past the grid count as on.
static bool node_active(int d, int a, int b) {
  int count = 1 << d;
  if (a < 0 || b < 0 || a >= count || b >= count) return true;  // outside: midpoints stay
  return ground.active[base_of(d) + a + b * count] != 0;
}

// Draws the triangles gathered so far: the same triangles in the same order
// as the fans they came from, so the same pixels.
static void flush_batch() {
  if (ground.batch_corners == 0) return;
  glTexCoordPointer(2, GL_FLOAT, sizeof(ground_corner), &ground.batch[0].s);
  glVertexPointer(3, GL_FLOAT, sizeof(ground_corner), &ground.batch[0].x);
  glDrawArrays(GL_TRIANGLES, 0, ground.batch_corners);
  ground.batch_corners = 0;
}

static void batch_corner(const float c[5]) {
  grow_array(&ground.batch, &ground.batch_capacity, ground.batch_corners);
  ground.batch[ground.batch_corners++] = {c[0], c[1], c[2], c[3], c[4]};
}

// Draws directions start .. start + count − 1 (mod 8) of the node's ring as a fan around its
// centre: start 1, count 9 gives the whole ring with corner 1 repeated to close it; sequences use
// shorter parts beside the drawn children.
static void emit_fan(int d, int a, int b, int start, int count) {
  const heightfield *hf = ground.hf;
  int e = (hf->samples_per_side - 1) >> (d + 1);
  int cx = (2 * a + 1) * e, cz = (2 * b + 1) * e;
  int level;
  uint32_t tex = ground_texture_for(d, a, b, &level);
  // A new texture first draws the triangles batched under the old one, which need it bound.
  if (tex != ground.last_bound) {
    if (!run_opts.no_vertex_arrays) flush_batch();
    bind_texture(tex);
    ground.last_bound = tex;
  }
  // Texture cell origin: the node's lowest sample rounded down to the cell.
  int cell = 1 << (level + 1);
  // cell = 2^(level+1) samples is one texture's width. Example level 0, node centre cx = 5 with e
  // = 1: ox = (4 / 2) × 2 = 4, so the ring sample at 6 gets s = 1.
  int ox = ((cx - e) / cell) * cell, oz = ((cz - e) / cell) * cell;
  float inv = 1.0f / (float)cell;
  // The centre plus at most nine ring points.
  float v[10][5];
  int nv = 0;
  auto put = [&](int sx, int sz) {
    float *p = v[nv++];
    p[0] = (float)(sx - ox) * inv;
    p[1] = (float)(sz - oz) * inv;
    p[2] = (float)sx * hf->spacing;
    p[3] = hf->heights[(size_t)sz * hf->samples_per_side + sx];
    p[4] = (float)sz * hf->spacing;
  };
  put(cx, cz);
  for (int s = 0; s < count; s++) {
    int dir = (start + s) & 7;
    const int *dv = dir_vec[dir];
    // An edge midpoint is left out when the node across that edge is off, matching the coarser
    // neighbour's straight edge.
    if ((dir & 1) == 0 && !node_active(d, a + dv[0], b + dv[1])) continue;
    put(cx + dv[0] * e, cz + dv[1] * e);
  }
  ground.fans++;
  ground.fan_vertices += nv - 1;
  // Fewer than three points make no triangle; the counters above still include them.
  if (nv < 3) return;
  render_stats.ground_triangles += nv - 2;
  if (run_opts.no_vertex_arrays) {
    glBegin(GL_TRIANGLE_FAN);
    for (int k = 0; k < nv; k++) {
      glTexCoord2f(v[k][0], v[k][1]);
      glVertex3f(v[k][2], v[k][3], v[k][4]);
    }
    glEnd();
  } else {
    // Triangles (0, k, k + 1) in fan order, so the batch draws what the fan would.
    for (int k = 1; k + 1 < nv; k++) {
      batch_corner(v[0]);
      batch_corner(v[k]);
      batch_corner(v[k + 1]);
    }
  }
}

// Culls the node, draws it as one whole fan when none of its children is active, and otherwise
// draws children and fan parts in the order sequences gives, or all four children from the
// farthest to the nearest.
static void draw_node(int d, int a, int b) {
  const heightfield *hf = ground.hf;
  int e = (hf->samples_per_side - 1) >> (d + 1);
  float corner[3];
  // The box corner farthest along forward (x, z from the node, y from the terrain's height range);
  // if even it lies behind the camera plane, so does the whole node.
  corner[0] = (float)((ground.signs & 1) ? (2 * a + 2) * e : 2 * a * e) * hf->spacing;
  corner[1] = (ground.signs & 2) ? ground.high_y : ground.low_y;
  corner[2] = (float)((ground.signs & 4) ? (2 * b + 2) * e : 2 * b * e) * hf->spacing;
  float dot = 0;
  for (int c = 0; c < 3; c++) dot += (corner[c] - ground.camera[c]) * ground.forward[c];
  if (dot < 0) return;
  if (d == ground.n) {
    emit_fan(d, a, b, 1, 9);
    return;
  }
  int cx = (2 * a + 1) * e, cz = (2 * b + 1) * e;
  int q = (ground.cell[0] >= cx ? 1 : 0) + (ground.cell[1] >= cz ? 2 : 0);
  int mask = 0;
  for (int p = 0; p < 4; p++) {
    int c = child_order[q][p];
    if (node_active(d + 1, 2 * a + (c & 1), 2 * b + (c >> 1))) mask |= 1 << p;
  }
  auto child = [&](int p) {
    int c = child_order[q][p];
    draw_node(d + 1, 2 * a + (c & 1), 2 * b + (c >> 1));
  };
  if (mask == 0) {
    emit_fan(d, a, b, 1, 9);
  } else if (mask == 15) {
    // Farthest first: with the depth function ALWAYS that ground.h asks for, nearer triangles land
    // over farther ones.
    for (int p = 3; p >= 0; p--) child(p);
  } else {
    for (int s = 0; s < sequence_length[mask]; s++) {
      const draw_step &st = sequences[mask][s];
      if (st.start < 0)
        child(st.count);
      else
        emit_fan(d, a, b, (st.start + rotation[q]) & 7, st.count);
    }
  }
}

void ground_draw() {
  if (!ground.hf || !ground.active || !ground.hf->heights) return;
  mark_active();
  ground.fans = ground.fan_vertices = 0;
  ground.last_bound = 0;
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  if (!run_opts.no_vertex_arrays) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  draw_node(0, 0, 0);
  if (!run_opts.no_vertex_arrays) flush_batch();
  render_stats.fan_vertices += ground.fan_vertices;
  if (!run_opts.no_vertex_arrays) {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  // Wraps to 1, never 0 or negative: ground_mark_area stamps stale slots with it, and a mark of 0
  // means not stale.
  ground.frame_counter = ground.frame_counter == INT_MAX ? 1 : ground.frame_counter + 1;
}

// --- terrain operations -------------------------------------------------------

static void free_geometry() {
  // Deletes and nulls each array, so a second call, or one on an empty state, does nothing more.
  delete[] ground.activation;
  delete[] ground.next_activation;
  delete[] ground.active;
  free(ground.batch);
  ground.batch = nullptr;
  ground.batch_corners = ground.batch_capacity = 0;
  ground.activation = ground.next_activation = nullptr;
  ground.active = nullptr;
}

static void ground_build_lod(heightfield *hf) {
  free_geometry();
  ground.hf = nullptr;
  if (hf->size_shift < 6) return;  // refused by ground_create_low_detail
  ground.hf = hf;
  ground.n = hf->size_shift;
  ground.side = hf->samples_per_side;
  // Depths 0..n take base_of(n + 1) nodes: n = 6 gives 5461.
  ground.node_count = base_of(ground.n + 1);
  ground.activation = new float[ground.node_count]();
  ground.next_activation = new float[ground.node_count]();
  ground.active = new unsigned char[ground.node_count]();
  ground.pass_level = -1;
  ground.done_once = false;
  // A bumped change_count with done_once false makes the call below run a whole pass, unlimited.
  ground.change_count++;
  size_t count = (size_t)ground.side * ground.side;
  // low_y / high_y start as the field's range; hook_after only widens them.
  ground.low_y = ground.high_y = hf->heights[0];
  for (size_t k = 1; k < count; k++) {
    ground.low_y = std::min(ground.low_y, hf->heights[k]);
    ground.high_y = std::max(ground.high_y, hf->heights[k]);
  }
  compute_activation(0);
}

static bool ground_create_low_detail(heightfield *hf) {
  if (hf->size_shift < 6 || !ground.activation) {
    post_message("Bad height field parameters");
    return false;
  }
  return ground_textures_create(hf);
}

static bool ground_create_detail(heightfield *) { return true; }

static void ground_release(heightfield *) {
  ground_textures_release();
  free_geometry();
  ground.hf = nullptr;
}

// Offsets (stored - computed shading) of the 9 samples around the one being
// changed, recorded before its height moves.
static float hook_offsets[9][3];

static void computed_shading(int i, int j, unsigned char out[3]) {
  shading_of_sample(ground.hf, i, j, track_lighting.sun_vector, track_lighting.sun_color, track_lighting.ambient,
                    out);
}

// Must come before hook_after for the same (i, j): they share hook_offsets. For each in-field
// sample of the 3 × 3 around (i, j) it records how far the stored shading differs from what the
// lighting gives now, so hook_after can keep that difference over the new slope.
static void hook_before(int i, int j) {
  heightfield *hf = ground.hf;
  if (!hf || !hf->shading) return;
  for (int k = 0; k < 9; k++) {
    int x = i + k % 3 - 1, z = j + k / 3 - 1;
    if (x < 0 || z < 0 || x >= ground.side || z >= ground.side) continue;
    unsigned char c[3];
    computed_shading(x, z, c);
    const unsigned char *stored = &hf->shading[((size_t)z * ground.side + x) * 3];
    for (int ch = 0; ch < 3; ch++) hook_offsets[k][ch] = (float)stored[ch] - (float)c[ch];
  }
}

// Rounds v up or down by a hash of tick and sample, so small changes add up
// without bias.
static int stochastic_round(float v, int x, int z) {
  // r is 12 bits, 0..4095; v rounds up when its fraction exceeds r / 4095, so 10.25 becomes 11 for
  // about a quarter of the (tick, sample) pairs.
  uint32_t t = (uint32_t)sim_tick;
  uint32_t r = ((t * 29773421u + (uint32_t)z * 29773421u + (uint32_t)x * 29773421u + 12345u) >> 16) & 4095u;
  float f = std::floor(v);
  return (int)f + ((v - f) > (float)r / 4095.0f ? 1 : 0);
}

// Sets each neighbour's stored shading to its newly computed shading plus the offset hook_before
// recorded, so the shading follows the new slope; skipped when there is no shading map.
static void hook_after(int i, int j, float weight) {
  heightfield *hf = ground.hf;
  if (!hf) return;
  if (hf->shading) {
    for (int k = 0; k < 9; k++) {
      int x = i + k % 3 - 1, z = j + k / 3 - 1;
      if (x < 0 || z < 0 || x >= ground.side || z >= ground.side) continue;
      unsigned char c[3];
      computed_shading(x, z, c);
      unsigned char *stored = &hf->shading[((size_t)z * ground.side + x) * 3];
      for (int ch = 0; ch < 3; ch++) {
        float offset = hook_offsets[k][ch];
        // Dug ground darkens and browns: the changed sample's offset moves
        // towards (-32, -64, -64).
        if (k == 4) {
          static const float brown[3] = {-32, -64, -64};
          // Example: offset 0 with weight 1 moves 1/16 of the way: red −2, green and blue −4.
          offset += (brown[ch] - offset) * std::clamp(weight, 0.0f, 1.0f) / 16;
        }
        stored[ch] = (unsigned char)std::clamp(stochastic_round((float)c[ch] + offset, x, z), 0, 255);
      }
    }
  }
  // Heights changed: a new activation pass, and the culling range may grow.
  ground.change_count++;
  float h = sample_height(ground.hf, i, j);
  ground.low_y = std::min(ground.low_y, h);
  ground.high_y = std::max(ground.high_y, h);
  // shading_dirty true marks only the shading textures; shading_refresh later marks the blocks and
  // slots over them.
  ground_mark_area(i - 1, j - 1, i + 1, j + 1, true);
}

// Wires the operations the terrain calls; ground_uninstall clears them again, the decal ones
// included.
void ground_install() {
  terrain_render.lod_build = ground_build_lod;
  terrain_render.low_detail_make = ground_create_low_detail;
  terrain_render.detail_make = ground_create_detail;
  terrain_render.before_deform = hook_before;
  terrain_render.after_deform = hook_after;
  terrain_render.shading_renew = shading_refresh;
  terrain_render.free_all = ground_release;
  terrain_render.lod_resume = compute_activation;
  ground_install_decal_ops();
}

void ground_uninstall() {
  terrain_render.lod_build = nullptr;
  terrain_render.low_detail_make = nullptr;
  terrain_render.detail_make = nullptr;
  terrain_render.before_deform = nullptr;
  terrain_render.after_deform = nullptr;
  terrain_render.shading_renew = nullptr;
  terrain_render.free_all = nullptr;
  terrain_render.lod_resume = nullptr;
  terrain_render.decals_read = nullptr;
  terrain_render.decals_store = nullptr;
}
