/*
 * Draws the billboard table each frame. Collection keeps the entries with a texture and alpha that
 * lie in front of the camera, each with a depth key, and optional frustum culling drops more. A
 * stable radix sort then puts the farthest first, and batching pulls same-texture billboards
 * together where no overlap forbids it. The loop emits one GL_QUADS block per run of one texture.
 * The key and order vectors are statics reused across frames.
 */
#include "render/billboard_draw.h"

#include <GL/gl.h>

#include <cmath>

#include "config/settings.h"
#include "render/camera.h"
#include "render/draw_shortcuts.h"
#include "render/frame.h"
#include "render/render_stats.h"
#include "render/texture.h"
#include "track/billboards.h"
#include "track/track_load.h"

// Depth is quantised to 1/1024 and added to BILLBOARD_CAMERA_KEY, so points ahead (negative along)
// get smaller keys the farther they are. For example, along -2 gives 0x7FFFF800 and along -10
// gives 0x7FFFD800, which sorts first.
uint32_t billboard_key(double along) {
  // Biased so that the camera sits in the middle of the unsigned range and
  // clamped so that far billboards keep their place at the ends.
  double k = std::floor(along * 1024) + (double)BILLBOARD_CAMERA_KEY;
  if (!(k > 0)) return 0;
  if (k > 4294967295.0) return 0xffffffffu;
  return (uint32_t)k;
}

// Example: width 0.2 gives 0.6, raised to the 1.5 floor; width 1 gives 3.
double particle_clearance(double width) {
  double d = 3 * width;
  return d > 1.5 ? d : 1.5;
}

void billboard_collect(const billboard *items, int count, int pool, const float camera_position[3],
                       const float backward[3], std::vector<int32_t> *order, std::vector<uint32_t> *keys) {
  order->clear();
  keys->clear();
  for (int i = 0; i < count; i++) {
    const billboard &b = items[i];
    if (b.texture == 0 || b.colour[3] == 0) continue;
    double along = (double)backward[0] * (b.x - camera_position[0]) + (double)backward[1] * (b.y - camera_position[1]) +
                   (double)backward[2] * (b.z - camera_position[2]);
    if (i < pool) {
      // The width shifts a particle's depth toward the camera, and the clearance test uses the
      // shifted depth. Width 1 at true depth -3.5 becomes -2.5, which is within -3, so that
      // particle is skipped.
      along += (double)b.size * b.aspect;
      // Dirt right at the lens would fill the view: a particle is drawn only
      // from a few of its own widths away.
      if (along > -particle_clearance(b.size * b.aspect)) continue;
    }
    uint32_t key = billboard_key(along);
    // Keys at or above the camera key are points level with or behind the camera plane.
    if (key >= BILLBOARD_CAMERA_KEY) continue;
    order->push_back(i);
    keys->push_back(key);
  }
}

// Least-significant-digit radix sort, one byte per pass. Each pass is a stable counting sort, so
// equal keys stay in input order.
void billboard_radix_sort(std::vector<int32_t> *order, std::vector<uint32_t> *keys) {
  size_t n = order->size();
  if (n < 2) return;
  static std::vector<int32_t> order_tmp;
  static std::vector<uint32_t> key_tmp;
  order_tmp.resize(n);
  key_tmp.resize(n);
  int32_t *src_o = order->data(), *dst_o = order_tmp.data();
  uint32_t *src_k = keys->data(), *dst_k = key_tmp.data();
  for (int pass = 0; pass < 4; pass++) {
    int shift = pass * 8;
    size_t counts[257] = {};
    // Counts are stored one slot up so that the prefix sum below turns counts[d] into the first
    // output slot for digit d. Digits {2, 0, 2} give start 0 for digit 0 and start 1 for digit 2.
    for (size_t i = 0; i < n; i++) counts[((src_k[i] >> shift) & 255) + 1]++;
    if (counts[1 + ((src_k[0] >> shift) & 255)] == n) continue;  // one bucket: nothing moves
    for (int b = 0; b < 256; b++) counts[b + 1] += counts[b];
    for (size_t i = 0; i < n; i++) {
      size_t at = counts[(src_k[i] >> shift) & 255]++;
      dst_o[at] = src_o[i];
      dst_k[at] = src_k[i];
    }
    std::swap(src_o, dst_o);
    std::swap(src_k, dst_k);
  }
  // Each performed pass swaps source and destination, so after an odd number of passes the result
  // sits in the scratch vectors and is copied back.
  if (src_o != order->data()) {
    for (size_t i = 0; i < n; i++) {
      (*order)[i] = src_o[i];
      (*keys)[i] = src_k[i];
    }
  }
}

// Side of point p against the line through a along r: the cross product's sign.
static float side_of(float px, float pz, float ax, float az, const float r[2]) {
  return (px - ax) * r[1] - (pz - az) * r[0];
}

static bool overlap(const billboard &a, const billboard &b, const float r[2]) {
  float ha = a.size * a.aspect / 2, hb = b.size * b.aspect / 2;
  float a0[2] = {a.x - r[0] * ha, a.z - r[1] * ha}, a1[2] = {a.x + r[0] * ha, a.z + r[1] * ha};
  float b0[2] = {b.x - r[0] * hb, b.z - r[1] * hb}, b1[2] = {b.x + r[0] * hb, b.z + r[1] * hb};
  // Every segment runs along r: they cross only on one line, where their
  // spans along r must meet.
  float sa0 = side_of(a0[0], a0[1], b0[0], b0[1], r), sa1 = side_of(a1[0], a1[1], b0[0], b0[1], r);
  float sb0 = side_of(b0[0], b0[1], a0[0], a0[1], r), sb1 = side_of(b1[0], b1[1], a0[0], a0[1], r);
  if (sa0 * sa1 < 0 && sb0 * sb1 < 0) return true;
  if (std::fabs(sa0) > 1e-4f || std::fabs(sa1) > 1e-4f) return false;
  // Each billboard is treated as its width segment in the x-z plane, with heights ignored. On a
  // common line, two segments overlap when their centres along r are closer than the sum of half
  // widths: half widths 1 and 0.5 overlap at 1.2 apart but not at 1.6.
  float ca = a.x * r[0] + a.z * r[1], cb = b.x * r[0] + b.z * r[1];
  return std::fabs(ca - cb) < ha + hb;
}

// With lookahead 4 and textures A B C A from position l, the second A moves to l + 1 and the run
// becomes A A B C, unless B or C overlaps it. Jumping past an overlapping billboard would change
// which of the two is drawn on top.
void billboard_batch(const billboard *items, std::vector<int32_t> *order, int lookahead, const float right[2]) {
  if (lookahead <= 1) return;
  int n = (int)order->size();
  int32_t *o = order->data();
  for (int l = 0; l + 1 < n; l++) {
    int limit = lookahead - 1 < n - l - 1 ? lookahead - 1 : n - l - 1;
    texture_handle t = items[o[l]].texture;
    for (int m = 1; m <= limit; m++) {
      if (items[o[l + m]].texture != t) continue;
      if (m > 1) {
        bool blocked = false;
        for (int k = 1; k < m && !blocked; k++) blocked = overlap(items[o[l + k]], items[o[l + m]], right);
        if (!blocked) {
          int32_t moved = o[l + m];
          for (int k = m; k > 1; k--) o[l + k] = o[l + k - 1];
          o[l + 1] = moved;
        }
      }
      break;
    }
  }
}

void billboard_right(const float backward[3], const float camera_right[3], float out[2]) {
  float x = backward[2], z = -backward[0];
  float l = std::sqrt(x * x + z * z);
  if (!(l > 1e-5f)) {
    x = camera_right[0];
    z = camera_right[2];
    l = std::sqrt(x * x + z * z);
    if (!(l > 1e-5f)) x = 1, z = 0, l = 1;
  }
  out[0] = x / l;
  out[1] = z / l;
}

void billboards_draw(const float camera_position[3], const float camera_rotation[9]) {
  static std::vector<int32_t> order;
  static std::vector<uint32_t> keys;
  float backward[3] = {camera_rotation[2], camera_rotation[5], camera_rotation[8]};
  float right_axis[3] = {camera_rotation[0], camera_rotation[3], camera_rotation[6]};
  int pool = track_loaded() ? PARTICLE_BILLBOARDS : 0;
  if (pool > billboards.count) pool = billboards.count;
  billboard_collect(billboards.items, billboards.count, pool, camera_position, backward, &order, &keys);
  if (draw_shortcuts.billboards_culled) {
    size_t kept = 0;
    for (size_t i = 0; i < order.size(); i++) {
      const billboard &b = billboards.items[order[i]];
      float half_width = b.size * b.aspect / 2, half_height = b.size / 2;
      // Quads stand on their bottom edge, so the bounding sphere is centred half a height up, with
      // the half diagonal as its radius.
      const float centre[3] = {b.x, b.y + half_height, b.z};
      if (!sphere_in_view(centre, std::sqrt(half_width * half_width + half_height * half_height))) continue;
      order[kept] = order[i], keys[kept] = keys[i], kept++;
    }
    order.resize(kept), keys.resize(kept);
  }
  billboard_radix_sort(&order, &keys);
  float r[2];
  billboard_right(backward, right_axis, r);
  billboard_batch(billboards.items, &order, settings.billboard_optimize_lookahead, r);
  // Counted before the GL check, so the statistic holds even when nothing is drawn.
  render_stats.billboards += (int32_t)order.size();
  if (!render_ready() || order.empty()) return;

  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDepthMask(GL_FALSE);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  texture_handle bound = 0;
  bool open = false;
  for (int32_t index : order) {
    const billboard &b = billboards.items[index];
    // A new GL_QUADS block starts at each texture change, because a texture cannot be bound
    // between glBegin and glEnd.
    if (b.texture != bound || !open) {
      if (open) glEnd();
      bind_texture(b.texture);
      bound = b.texture;
      glBegin(GL_QUADS);
      open = true;
    }
    // The quad spans size * aspect along r and rises size from its base point; texture v runs from
    // 1 at the bottom to 0 at the top.
    float h = b.size * b.aspect / 2;
    float dx = r[0] * h, dz = r[1] * h;
    glColor4ub(b.colour[0], b.colour[1], b.colour[2], b.colour[3]);
    glTexCoord2f(0, 1);
    glVertex3f(b.x - dx, b.y, b.z - dz);
    glTexCoord2f(1, 1);
    glVertex3f(b.x + dx, b.y, b.z + dz);
    glTexCoord2f(1, 0);
    glVertex3f(b.x + dx, b.y + b.size, b.z + dz);
    glTexCoord2f(0, 0);
    glVertex3f(b.x - dx, b.y + b.size, b.z - dz);
  }
  if (open) glEnd();
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}
