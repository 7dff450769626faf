// Ground textures: the detail slots and block textures composed from tiles,
// decals and the shading atlas, the shading of one sample and the decals.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/message_log.h"
#include "base/run_options.h"
#include "data/data.h"
#include "data/safe_write.h"
#include "image/image.h"
#include "platform/log.h"
#include "platform/video.h"
#include "render/gl_caps.h"
#include "render/ground.h"
#include "render/render_stats.h"
#include "render/texture.h"
#include "track/heightfield.h"
#include "track/lighting.h"
#include "track/terrain_render.h"

// A shading texture covers 448 samples plus a 32-sample margin on each side, 512 texels at most; a
// block texture covers 64 × 64 tiles, one level-6 cell.
constexpr int ATLAS_STEP = 448, ATLAS_MARGIN = 32, BLOCK_TILES = 64;

// Largest power of two ≤ v, 1 for v < 2: 300 gives 256.
static int largest_pow2_at_most(int v) {
  int p = 1;
  while (p * 2 <= v) p *= 2;
  return p;
}

// A white and black checkerboard of `square` texels darkened by `factor`,
// with its mip chain.
static uint32_t placeholder(int dim, int square, int factor) {
  std::vector<unsigned char> chain(mip_chain_bytes(dim, dim, 3));
  for (int y = 0; y < dim; y++)
    for (int x = 0; x < dim; x++) {
      unsigned char v = ((x / square + y / square) & 1) ? 0 : (unsigned char)factor;
      unsigned char *p = &chain[((size_t)y * dim + x) * 3];
      p[0] = p[1] = p[2] = v;
    }
  build_mip_chain(chain.data(), dim, dim, 3, false);
  uint32_t t = create_texture(chain.data(), dim, dim, 3, false, false);
  if (!t) return 0;
  glBindTexture(GL_TEXTURE_2D, t);
  // With an FBO, compose regenerates the mips (glGenerateMipmapEXT); with SGIS generation the
  // driver redoes them after each copy; otherwise compose updates level 0 alone, so sampling stays
  // on it with GL_NEAREST.
  if (ground.use_fbo) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  } else if (gl_caps.has_generate_mipmap) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// --- shading atlas ------------------------------------------------------------

static void atlas_texels(const heightfield *hf, int ti, int tj, std::vector<unsigned char> *out) {
  // Texture (ti, tj) starts at sample 448 × ti − 32 on each axis, edge samples repeated past the
  // field: ti = 1 starts at sample 416.
  int size_x = ground.atlas_size[ti], size_z = ground.atlas_size[tj], side = hf->samples_per_side;
  out->resize((size_t)size_x * size_z * 3);
  for (int z = 0; z < size_z; z++) {
    int sz = std::clamp(ATLAS_STEP * tj - ATLAS_MARGIN + z, 0, side - 1);
    for (int x = 0; x < size_x; x++) {
      int sx = std::clamp(ATLAS_STEP * ti - ATLAS_MARGIN + x, 0, side - 1);
      memcpy(&(*out)[((size_t)z * size_x + x) * 3], &hf->shading[((size_t)sz * side + sx) * 3], 3);
    }
  }
}

// create makes the texture and writes its id into ground.atlas; otherwise the whole texture is
// replaced in place.
static void atlas_upload(int ti, int tj, bool create) {
  std::vector<unsigned char> px;
  atlas_texels(ground.hf, ti, tj, &px);
  uint32_t &t = ground.atlas[tj * ground.atlas_side + ti];
  if (create) {
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, ground.atlas_size[ti], ground.atlas_size[tj], 0, GL_RGB,
                 GL_UNSIGNED_BYTE, px.data());
  } else {
    glBindTexture(GL_TEXTURE_2D, t);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, ground.atlas_size[ti], ground.atlas_size[tj], GL_RGB, GL_UNSIGNED_BYTE,
                    px.data());
  }
}

// --- composition ----------------------------------------------------------------

static void draw_decals(int x0, int z0, int n) {
  // Maps the world square of the n × n tiles at (x0, z0) onto x, y in [−1, 1] at z = −1, which
  // compose's frustum spreads over the viewport, and alpha-blends each decal over what is there.
  if (!ground.decal_count) return;
  const heightfield *hf = ground.hf;
  float lo_x = x0 * hf->tile_size, lo_z = z0 * hf->tile_size, hi_x = (x0 + n) * hf->tile_size,
        hi_z = (z0 + n) * hf->tile_size;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Static so its buffer is reused; decals_in_area clears it first.
  static std::vector<int32_t> near;
  decals_in_area(lo_x, lo_z, hi_x, hi_z, &near);
  for (int32_t k : near) {
    const ground_decal &d = ground.decals[k];
    // Half extents of the decal's rotated rectangle: a closer test than the grid cell that listed
    // it.
    float hx = std::fabs(d.size * d.aspect * d.cos_angle / 2) + std::fabs(d.size * d.sin_angle / 2);
    float hz = std::fabs(d.size * d.aspect * d.sin_angle / 2) + std::fabs(d.size * d.cos_angle / 2);
    if (d.x + hx < lo_x || d.x - hx > hi_x || d.z + hz < lo_z || d.z - hz > hi_z) continue;
    // The s axis is the width (size × aspect), the t axis the length (size); corners lie at the
    // centre ± s ± t.
    float sx = d.cos_angle * d.size * d.aspect / 2, sz = -d.sin_angle * d.size * d.aspect / 2;
    float tx = d.sin_angle * d.size / 2, tz = d.cos_angle * d.size / 2;
    // With the workaround a decal over 256 is cut into pieces × pieces quads, pieces a power of
    // two up to 64, doubled until a piece is ≤ 256: size 1000 gives 4 (250 each).
    int pieces = 1;
    if (ground.ati_workaround && d.size > 256)
      for (pieces = 2; d.size / pieces > 256 && pieces < GROUND_MAX_DECALS_PIECES; pieces *= 2) {
      }
    glBindTexture(GL_TEXTURE_2D, d.texture);
    render_stats.decals++;
    glBegin(GL_QUADS);
    for (int pj = 0; pj < pieces; pj++)
      for (int pi = 0; pi < pieces; pi++) {
        static const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (auto &c : corner) {
          float u = (float)(pi + c[0]) / pieces, v = (float)(pj + c[1]) / pieces;
          float wx = d.x + (2 * u - 1) * sx + (2 * v - 1) * tx, wz = d.z + (2 * u - 1) * sz + (2 * v - 1) * tz;
          glTexCoord2f(u, v);
          glVertex3f((wx - lo_x) / (hi_x - lo_x) * 2 - 1, (wz - lo_z) / (hi_z - lo_z) * 2 - 1, -1);
        }
      }
    glEnd();
  }
}

// The area in samples (two per tile) is multiplied by the shading atlas: DST_COLOR × src plus dst
// × SRC_COLOR gives 2 × texture × colour, so a stored 128 leaves the colour about as it was and
// lower values darken.
static void draw_shading(int x0, int z0, int n) {
  int s0x = 2 * x0, s0z = 2 * z0, s1x = 2 * (x0 + n), s1z = 2 * (z0 + n);
  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  float span = (float)(s1x - s0x);
  // The area may straddle the 448-sample textures: one piece per texture.
  for (int tj = s0z / ATLAS_STEP; tj <= (s1z - 1) / ATLAS_STEP && tj < ground.atlas_side; tj++)
    for (int ti = s0x / ATLAS_STEP; ti <= (s1x - 1) / ATLAS_STEP && ti < ground.atlas_side; ti++) {
      int ax = std::max(s0x, ti * ATLAS_STEP), bx = std::min(s1x, (ti + 1) * ATLAS_STEP);
      int az = std::max(s0z, tj * ATLAS_STEP), bz = std::min(s1z, (tj + 1) * ATLAS_STEP);
      float wx = (float)ground.atlas_size[ti], wz = (float)ground.atlas_size[tj];
      glBindTexture(GL_TEXTURE_2D, ground.atlas[tj * ground.atlas_side + ti]);
      glBegin(GL_QUADS);
      static const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (auto &c : corner) {
        int sx = c[0] ? bx : ax, sz = c[1] ? bz : az;
        // Sample sx is texel sx − 448 × ti + 32 of texture ti; the 0.5 reaches that texel's
        // centre.
        glTexCoord2f(((float)(sx - ATLAS_STEP * ti) + ATLAS_MARGIN + 0.5f) / wx,
                     ((float)(sz - ATLAS_STEP * tj) + ATLAS_MARGIN + 0.5f) / wz);
        glVertex3f((float)(sx - s0x) / span * 2 - 1, (float)(sz - s0z) / span * 2 - 1, -1);
      }
      glEnd();
    }
}

// Composes n x n tiles from tile (x0, z0) into `target`; false when postponed.
static bool compose(uint32_t target, int x0, int z0, int n) {
  // Without an FBO the composition is drawn in the current framebuffer and copied into target, so
  // it needs a viewport at least dim by dim; with one it is drawn straight into target's level 0.
  const heightfield *hf = ground.hf;
  int dim = ground.dim;
  // The frame's viewport is the drawable (asking the window would take the
  // window lock the frame already holds).
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  // false leaves the caller's dirty flag or invalid slot as it was, to be tried in a later frame.
  if (!ground.use_fbo && (viewport[2] < dim || viewport[3] < dim)) return false;  // can't hold it yet
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_FOG);
  glDisable(GL_LIGHTING);
  glDisable(GL_ALPHA_TEST);
  if (ground.use_fbo) {
    gl_procs.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, ground.fbo);
    gl_procs.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
    GLenum status = gl_procs.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    // An incomplete framebuffer still returns true, so the caller counts the target as composed.
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
      post_messagef("Framebuffer error %x", (unsigned)status);
      gl_procs.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
      glPopAttrib();
      glDepthMask(GL_TRUE);
      return true;
    }
  }
  glViewport(0, 0, dim, dim);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // At distance 1 this frustum is 2 wide, so x, y in [−1, 1] at z = −1 fill the dim × dim viewport
  // exactly.
  glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 2);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  int tiles = hf->tiles_per_side;
  float step = 2.0f / (float)n;
  uint32_t bound = 0;
  bool open = false;
  for (int z = 0; z < n; z++)
    for (int x = 0; x < n; x++) {
      // The tile's surface picture, its tilemap value taken mod MAX_SURFACES.
      uint32_t t = hf->surfaces[hf->tilemap[(size_t)(z0 + z) * tiles + x0 + x] % MAX_SURFACES].texture;
      // Quads of one texture share a glBegin; binding is not allowed inside glBegin / glEnd, so a
      // new texture closes it first.
      if (t != bound || !open) {
        if (open) glEnd();
        glBindTexture(GL_TEXTURE_2D, t);
        bound = t;
        glBegin(GL_QUADS);
        open = true;
      }
      float ax = -1 + x * step, az = -1 + z * step;
      // Each tile shows the middle of its picture, 1/16 in from every edge.
      glTexCoord2f(0.0625f, 0.0625f);
      glVertex3f(ax, az, -1);
      glTexCoord2f(0.9375f, 0.0625f);
      glVertex3f(ax + step, az, -1);
      glTexCoord2f(0.9375f, 0.9375f);
      glVertex3f(ax + step, az + step, -1);
      glTexCoord2f(0.0625f, 0.9375f);
      glVertex3f(ax, az + step, -1);
    }
  if (open) glEnd();
  // Decals go over the tiles, then the shading multiplies both.
  draw_decals(x0, z0, n);
  draw_shading(x0, z0, n);
  glBindTexture(GL_TEXTURE_2D, target);
  if (ground.use_fbo) {
    gl_procs.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gl_procs.glGenerateMipmapEXT(GL_TEXTURE_2D);
  } else {
    // Copies the framebuffer's lower-left dim × dim into level 0.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, dim, dim);
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  glDepthMask(GL_TRUE);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  // A software rasteriser frees the memory of a queued pass only when it
  // reuses that pass's slot, and each composition (a framebuffer of its own)
  // takes a new slot while the last is still drawing: a run of compositions
  // (the ground at set-up, blocks dug up in a race) would leave every extra
  // slot holding its binned triangles for good, and resident memory climbing
  // with the machine's load. Finished here, the queue stays one pass deep.
  if (gl_caps.software_rasteriser) glFinish();
  ground.compositions++;
  return true;
}

// --- per frame ------------------------------------------------------------------

static void scroll_level(int k, const int origin[2]) {
  // Moves level k's window to origin: cells still inside keep their slot (texture, valid, mark);
  // new cells take the textures of cells that left, invalid and unmarked. Example: origin x + 1 on
  // the same row: columns 0..2 take old columns 1..3, column 3 takes old column 0. Before the
  // first update (origin −1) every slot is reassigned in order and invalidated.
  int *old = ground.origin[k];
  if (old[0] == origin[0] && old[1] == origin[1]) return;
  ground_slot before[GROUND_SLOTS];
  memcpy(before, ground.slots[k], sizeof before);
  bool used[GROUND_SLOTS] = {};
  ground_slot *now = ground.slots[k];
  bool had = old[0] >= 0;
  // Cells still inside keep their slot; the rest reuse the freed textures.
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      int pc = origin[0] + c - old[0], pr = origin[1] + r - old[1];
      if (had && pc >= 0 && pc < 4 && pr >= 0 && pr < 4) {
        now[r * 4 + c] = before[pr * 4 + pc];
        used[pr * 4 + pc] = true;
      } else {
        now[r * 4 + c].texture = 0;
      }
    }
  // Each zero texture takes the next unused old slot; exactly as many remain unused as there are
  // zeros.
  int next = 0;
  for (int s = 0; s < GROUND_SLOTS; s++) {
    if (now[s].texture) continue;
    while (used[next]) next++;
    now[s] = before[next];
    used[next] = true;
    now[s].valid = false;
    now[s].mark = 0;
  }
  old[0] = origin[0];
  old[1] = origin[1];
}

// The blocks whose tiles, decals or shading changed. After a load that is
// every block: race set-up composes them (ground_textures_prepare) so that
// the first frame does not; later changes mark only the blocks they touch.
static int compose_dirty_blocks() {
  // Composes every dirty block in this one call; a postponed one stays dirty.
  int blocks = ground.blocks_per_side, done = 0;
  for (int b = 0; b < blocks * blocks; b++)
    if (ground.block_dirty[b] && compose(ground.blocks[b], (b % blocks) * BLOCK_TILES, (b / blocks) * BLOCK_TILES,
                                         BLOCK_TILES)) {
      ground.block_dirty[b] = false;
      done++;
    }
  return done;
}

int ground_textures_prepare() {
  if (!ground.hf || !ground.blocks) return 0;
  return compose_dirty_blocks();
}

// Per frame: scroll the six windows to the camera, compose all dirty blocks, then at most one
// slot: the first invalid one from the coarsest level down to detail_level, or else the stalest
// marked slot (lowest mark).
void ground_textures_update() {
  if (!ground.hf || !ground.blocks) return;
  ground.compositions = 0;
  // The renderer string is checked once per process.
  static bool checked;
  if (!checked) {
    checked = true;
    if (gl_caps.renderer && strstr(gl_caps.renderer, "ATI Radeon X1270")) {
      ground.ati_workaround = true;
      log_printf("Working around ATI Radeon X1270 bug\n");
    }
  }
  if (ground.force_ati_workaround) ground.ati_workaround = true;
  const heightfield *hf = ground.hf;
  int cell[2];
  for (int c = 0; c < 2; c++) {
    float p = ground.camera[c == 0 ? 0 : 2];
    if (!(p >= -hf->extent)) p = -hf->extent;
    if (p > 2 * hf->extent) p = 2 * hf->extent;
    cell[c] = (int)std::floor(p / hf->spacing);
  }
  int counts[GROUND_LEVELS];
  for (int k = 0; k < GROUND_LEVELS; k++) {
    int origin[2];
    // The same windows mark_active uses for depth n − k, so slots line up with the nodes drawn at
    // that depth.
    ground_window(k, ground.n, cell, origin, &counts[k]);
    scroll_level(k, origin);
  }
  compose_dirty_blocks();
  // Levels below detail_level are never composed or used.
  for (int k = GROUND_LEVELS - 1; k >= ground.detail_level; k--)
    for (int r = 0; r < counts[k]; r++)
      for (int c = 0; c < counts[k]; c++) {
        ground_slot &s = ground.slots[k][r * 4 + c];
        if (s.valid) continue;
        if (!compose(s.texture, (ground.origin[k][0] + c) << k, (ground.origin[k][1] + r) << k, 1 << k)) return;
        s.valid = true;
        s.mark = 0;
        // One slot per frame, even after a success.
        return;
      }
  ground_slot *best = nullptr;
  int best_k = 0, best_r = 0, best_c = 0;
  for (int k = ground.detail_level; k < GROUND_LEVELS; k++)
    for (int r = 0; r < counts[k]; r++)
      for (int c = 0; c < counts[k]; c++) {
        ground_slot &s = ground.slots[k][r * 4 + c];
        if (s.mark > 0 && (!best || s.mark < best->mark)) best = &s, best_k = k, best_r = r, best_c = c;
      }
  if (best && compose(best->texture, (ground.origin[best_k][0] + best_c) << best_k,
                      (ground.origin[best_k][1] + best_r) << best_k, 1 << best_k))
    best->mark = 0;
}

// A node of depth d spans 2^(n − d) tiles, so level n − d is the finest that holds it in one cell;
// the search goes coarser until a valid slot's window covers the node's first tile, else falls
// back to the level-6 block. Example n = 8, d = 6, detail_level 0: 4 tiles, levels 2 to 5, then
// block tile / 64.
uint32_t ground_texture_for(int d, int a, int b, int *level) {
  int n = ground.n;
  int e_tiles = 1 << (n - d);  // tiles per node side
  int tx = a * e_tiles, tz = b * e_tiles;
  for (int k = std::max(ground.detail_level, n - d); k < GROUND_LEVELS; k++) {
    int cx = (tx >> k) - ground.origin[k][0], cz = (tz >> k) - ground.origin[k][1];
    int count = std::min(4, 1 << (n - k));
    // Levels whose window is not set yet, or that miss the node, are skipped.
    if (ground.origin[k][0] < 0 || cx < 0 || cz < 0 || cx >= count || cz >= count) continue;
    const ground_slot &s = ground.slots[k][cz * 4 + cx];
    if (s.valid) {
      *level = k;
      return s.texture;
    }
  }
  *level = 6;
  return ground.blocks ? ground.blocks[(tz / BLOCK_TILES) * ground.blocks_per_side + tx / BLOCK_TILES] : 0;
}

// --- changes ---------------------------------------------------------------------

void ground_mark_area(int s0x, int s0z, int s1x, int s1z, bool shading_dirty) {
  // Samples are clamped to the field. With shading_dirty only the shading textures over the
  // samples grow their dirty rectangles, and blocks and slots wait for shading_refresh; otherwise
  // the touched blocks go dirty and the touched slots are stamped stale.
  if (!ground.hf || !ground.blocks) return;
  int side = ground.side;
  s0x = std::clamp(s0x, 0, side - 1), s1x = std::clamp(s1x, 0, side - 1);
  s0z = std::clamp(s0z, 0, side - 1), s1z = std::clamp(s1z, 0, side - 1);
  if (shading_dirty) {
    // A sample within 32 of a texture's edge also sits in its neighbour's margin, hence the ±
    // ATLAS_MARGIN.
    for (int tj = std::max(0, (s0z - ATLAS_MARGIN) / ATLAS_STEP);
         tj <= std::min(ground.atlas_side - 1, (s1z + ATLAS_MARGIN) / ATLAS_STEP); tj++)
      for (int ti = std::max(0, (s0x - ATLAS_MARGIN) / ATLAS_STEP);
           ti <= std::min(ground.atlas_side - 1, (s1x + ATLAS_MARGIN) / ATLAS_STEP); ti++)
      {
        int t = tj * ground.atlas_side + ti;
        int32_t *r = &ground.atlas_dirty_rect[4 * t];
        if (!ground.atlas_dirty[t]) {
          r[0] = s0x, r[1] = s0z, r[2] = s1x, r[3] = s1z;
        } else {
          r[0] = std::min(r[0], s0x), r[1] = std::min(r[1], s0z);
          r[2] = std::max(r[2], s1x), r[3] = std::max(r[3], s1z);
        }
        ground.atlas_dirty[t] = true;
      }
    return;
  }
  // Tile t spans samples 2t..2t + 2, so sample s touches tiles (s − 1) / 2 to s / 2: sample 4
  // touches tiles 1 and 2, sample 5 only tile 2.
  int t0x = std::max(0, (s0x - 1) / 2), t1x = std::min(ground.hf->tiles_per_side - 1, s1x / 2);
  int t0z = std::max(0, (s0z - 1) / 2), t1z = std::min(ground.hf->tiles_per_side - 1, s1z / 2);
  int blocks = ground.blocks_per_side;
  for (int bz = t0z / BLOCK_TILES; bz <= t1z / BLOCK_TILES; bz++)
    for (int bx = t0x / BLOCK_TILES; bx <= t1x / BLOCK_TILES; bx++) ground.block_dirty[bz * blocks + bx] = true;
  // stamp > 0 since 0 means unmarked; a slot already stale keeps its older stamp, so the oldest
  // change is redrawn first.
  int stamp = ground.frame_counter > 0 ? ground.frame_counter : 1;
  for (int k = ground.detail_level; k < GROUND_LEVELS; k++) {
    if (ground.origin[k][0] < 0) continue;
    int count = std::min(4, 1 << (ground.n - k));
    for (int r = 0; r < count; r++)
      for (int c = 0; c < count; c++) {
        int cx = (ground.origin[k][0] + c) << k, cz = (ground.origin[k][1] + r) << k, w = 1 << k;
        if (cx > t1x || cx + w <= t0x || cz > t1z || cz + w <= t0z) continue;
        ground_slot &s = ground.slots[k][r * 4 + c];
        if (s.mark == 0) s.mark = stamp;
      }
  }
}

// Uploads up to count dirty shading textures (all when count ≤ 0), round-robin from atlas_cursor
// so a later texture never waits behind the first ones; one call visits each texture at most once.
void shading_refresh(int count) {
  if (!ground.hf || !ground.atlas) return;
  int total = ground.atlas_side * ground.atlas_side, done = 0;
  for (int visited = 0; visited < total && (count <= 0 || done < count); visited++) {
    int t = ground.atlas_cursor;
    ground.atlas_cursor = (ground.atlas_cursor + 1) % total;
    if (!ground.atlas_dirty[t]) continue;
    ground.atlas_dirty[t] = false;
    int ti = t % ground.atlas_side, tj = t / ground.atlas_side;
    atlas_upload(ti, tj, false);
    // Only the blocks and slots over what changed are composed again.
    const int32_t *r = &ground.atlas_dirty_rect[4 * t];
    ground_mark_area(r[0], r[1], r[2], r[3], false);
    done++;
  }
}

// The normal averages the unit normals of the eight triangles between (i, j) and its ring of
// neighbours, each turned to face up; flat ground gives (0, 1, 0).
void shading_of_sample(const heightfield *hf, int i, int j, const float sun_vector[3], const float sun_color[3],
                       const float ambient[3], unsigned char out[3]) {
  static const int ring[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  float centre[3] = {0, sample_height(hf, i, j), 0}, sum[3] = {0, 0, 0};
  for (int k = 0; k < 8; k++) {
    const int *p = ring[k], *q = ring[(k + 1) & 7];
    float a[3] = {p[0] * hf->spacing, sample_height(hf, i + p[0], j + p[1]) - centre[1], p[1] * hf->spacing};
    float b[3] = {q[0] * hf->spacing, sample_height(hf, i + q[0], j + q[1]) - centre[1], q[1] * hf->spacing};
    float nx = a[1] * b[2] - a[2] * b[1], ny = a[2] * b[0] - a[0] * b[2], nz = a[0] * b[1] - a[1] * b[0];
    if (ny < 0) nx = -nx, ny = -ny, nz = -nz;
    float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 0) sum[0] += nx / len, sum[1] += ny / len, sum[2] += nz / len;
  }
  float len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
  float dot = len > 0 ? (sum[0] * sun_vector[0] + sum[1] * sun_vector[1] + sum[2] * sun_vector[2]) / len : 0;
  int side = hf->samples_per_side;
  int ci = std::clamp(i, 0, side - 1), cj = std::clamp(j, 0, side - 1);
  // A shadow byte of 255 removes the sun entirely, leaving the ambient term.
  float shadow = hf->shadows ? hf->shadows[(size_t)cj * side + ci] : 0;
  float l = std::clamp(dot, 0.0f, 1.0f) * (1 - shadow / 255);
  // Light is halved before scaling, so full sun with no ambient stores about 128, which
  // draw_shading doubles back to 1. Example sun 1, l 1, ambient 0.2: 1.2 × 0.5 × 255 = 153.
  for (int c = 0; c < 3; c++)
    out[c] = (unsigned char)std::clamp(std::lround((sun_color[c] * l + ambient[c]) * 0.5f * 255), 0l, 255l);
}

// --- decals ----------------------------------------------------------------------

void decal_add(float x, float z, float angle, float size, float aspect, uint32_t texture) {
  // A zero texture or any non-finite field adds nothing.
  if (!texture || !std::isfinite(x) || !std::isfinite(z) || !std::isfinite(angle) || !std::isfinite(size) ||
      !std::isfinite(aspect))
    return;
  if (ground.decal_count == ground.decal_capacity) {
    // Capacity doubles, starting at 16.
    int cap = ground.decal_capacity ? ground.decal_capacity * 2 : 16;
    ground_decal *grown = new ground_decal[cap];
    if (ground.decal_count) memcpy(grown, ground.decals, sizeof(ground_decal) * ground.decal_count);
    delete[] ground.decals;
    ground.decals = grown;
    ground.decal_capacity = cap;
  }
  ground_decal &d = ground.decals[ground.decal_count++];
  d = {texture, x, z, angle, size, aspect, std::sin(angle), std::cos(angle)};
  // Stored even without a terrain; the grid takes it at its next entry, from decal_grid_entered
  // on.
  if (!ground.hf) return;
  float hx = std::fabs(size * aspect * d.cos_angle / 2) + std::fabs(size * d.sin_angle / 2);
  float hz = std::fabs(size * aspect * d.sin_angle / 2) + std::fabs(size * d.cos_angle / 2);
  float sp = ground.hf->spacing;
  // The clamp keeps the int conversion defined for huge coordinates; the + 1 carries the box past
  // a partial sample.
  auto cell = [](float v) { return (int)std::clamp(v, -1e6f, 1e6f); };
  ground_mark_area(cell((x - hx) / sp), cell((z - hz) / sp), cell((x + hx) / sp) + 1, cell((z + hz) / sp) + 1, false);
}

// Decals whose picture could not be loaded: not drawn, but written back by
// a save as they were read, so that editing a track never loses them.
struct kept_decal {
  float x, z, angle, size, aspect;
  std::string texture;
};
static std::vector<kept_decal> kept_decals;

// Half extents of the axis-aligned box around the rotated rectangle: angle 0, size 10, aspect 2
// gives hx 10, hz 5.
static void decal_extent(const ground_decal &d, float *hx, float *hz) {
  *hx = std::fabs(d.size * d.aspect * d.cos_angle / 2) + std::fabs(d.size * d.sin_angle / 2);
  *hz = std::fabs(d.size * d.aspect * d.sin_angle / 2) + std::fabs(d.size * d.cos_angle / 2);
}

// Grid cell of a world coordinate, clamped to the grid.
static int decal_cell(float v, float extent) {
  // Cell floor(v / extent × 8), clamped to 0..7, NaN landing in 0. Example extent 1024, v 300:
  // floor(2.34) = 2.
  float c = std::floor(v / extent * (float)DECAL_GRID);
  if (!(c > 0)) return 0;
  return c >= DECAL_GRID - 1 ? DECAL_GRID - 1 : (int)c;
}

// Enters the decals added since the last call (needs the terrain's extent).
static void decal_grid_enter() {
  // Decals are entered in index order, so each cell's list stays ascending; without a positive
  // extent they wait.
  if (!ground.hf || !(ground.hf->extent > 0)) return;
  float extent = ground.hf->extent;
  for (; ground.decal_grid_entered < ground.decal_count; ground.decal_grid_entered++) {
    const ground_decal &d = ground.decals[ground.decal_grid_entered];
    float hx, hz;
    decal_extent(d, &hx, &hz);
    for (int cz = decal_cell(d.z - hz, extent); cz <= decal_cell(d.z + hz, extent); cz++)
      for (int cx = decal_cell(d.x - hx, extent); cx <= decal_cell(d.x + hx, extent); cx++)
        ground.decal_grid[cz * DECAL_GRID + cx].push_back(ground.decal_grid_entered);
  }
}

void decals_changed() {
  for (std::vector<int32_t> &cell : ground.decal_grid) cell.clear();
  ground.decal_grid_entered = 0;
}

void decals_in_area(float lo_x, float lo_z, float hi_x, float hi_z, std::vector<int32_t> *out) {
  out->clear();
  decal_grid_enter();
  if (!ground.decal_count || !ground.hf || !(ground.hf->extent > 0)) return;
  float extent = ground.hf->extent;
  int x0 = decal_cell(lo_x, extent), x1 = decal_cell(hi_x, extent);
  int z0 = decal_cell(lo_z, extent), z1 = decal_cell(hi_z, extent);
  for (int cz = z0; cz <= z1; cz++)
    for (int cx = x0; cx <= x1; cx++) {
      const std::vector<int32_t> &cell = ground.decal_grid[cz * DECAL_GRID + cx];
      out->insert(out->end(), cell.begin(), cell.end());
    }
  // A single cell's list is already ascending without repeats.
  if (x0 != x1 || z0 != z1) {
    std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
  }
}

bool decals_read_next(data_stream *s, decal_record *out) {
  decal_record &r = *out;
  // %1023s fits the 1024-byte texture with its terminator; the trailing space skips whitespace
  // before the next record.
  if (data_scanf(s, "[ %f %f ] %f %f %f %1023s ", &r.x, &r.z, &r.angle, &r.size, &r.aspect, r.texture) != 6)
    return false;
  // A non-finite field ends the file like a bad record.
  return std::isfinite(r.x) && std::isfinite(r.z) && std::isfinite(r.angle) && std::isfinite(r.size) &&
         std::isfinite(r.aspect);
}

// kept_decals restarts with each load, and a missing file is no error; decals whose texture loads
// go to the ground, the rest to kept_decals.
static bool ground_load_decals(heightfield *, const char *folder) {
  kept_decals.clear();
  char path[2048];
  snprintf(path, sizeof path, "%s/decals", folder);
  data_stream *s = data_open(path, "r");
  if (!s) return true;  // optional
  decal_record r;
  while (decals_read_next(s, &r)) {
    uint32_t t = load_texture(r.texture);
    if (t)
      decal_add(r.x, r.z, r.angle, r.size, r.aspect, t);
    else
      kept_decals.push_back({r.x, r.z, r.angle, r.size, r.aspect, r.texture});
  }
  data_close(s);
  return true;
}

static bool ground_save_decals(const heightfield *, const char *folder) {
  // Nothing to write: returns true without creating the file.
  if (!ground.decals && kept_decals.empty()) return true;
  char path[2048];
  snprintf(path, sizeof path, "%s/decals", folder);
  data_stream *s = data_save_begin(path);
  if (!s) {
    data_save_report("track \"decals\"", data_save_error());
    return false;
  }
  for (int k = 0; k < ground.decal_count; k++) {
    const ground_decal &d = ground.decals[k];
    const char *name = texture_name_of(d.texture);
    // A record without a name would swallow the next one when read back.
    if (!name || !name[0]) continue;
    if (data_printf(s, "[%f %f] %f %f %f %s\n", d.x, d.z, d.angle, d.size, d.aspect, name) < 0) break;
  }
  for (const kept_decal &d : kept_decals)
    if (data_printf(s, "[%f %f] %f %f %f %s\n", d.x, d.z, d.angle, d.size, d.aspect, d.texture.c_str()) < 0) break;
  // A failed write shows in the stream: the save ends with its reason.
  int error = data_save_end(s);
  if (error) data_save_report("track \"decals\"", error);
  return error == 0;
}

// --- life -------------------------------------------------------------------------

bool ground_textures_create(heightfield *hf) {
  ground_textures_release();
  ground.hf = hf;
  // Example: ground_texture_size 700 becomes 512; without FBOs at most 256 and no more than the
  // drawable's smaller side, since compositions then draw in the window's framebuffer: an 800 ×
  // 200 window gives 128.
  int dim = std::clamp(run_opts.ground_texture_size, 32, 1024);
  dim = largest_pow2_at_most(dim);
  ground.use_fbo = gl_caps.has_framebuffer_object && gl_procs.glGenFramebuffersEXT;
  if (!ground.use_fbo) {
    int w = 0, h = 0;
    window_drawable_size(&w, &h);
    dim = std::min(dim, 256);
    if (w > 0 && h > 0) dim = std::min(dim, largest_pow2_at_most(std::min(w, h)));
  }
  ground.dim = dim;
  ground.detail_level = std::clamp(run_opts.ground_texture_drop, 0, 10);
  int side = hf->samples_per_side;
  // The count of 448-sample textures, ceil((side − 1) / 448) in units of 64 samples: side − 1 =
  // 2048 gives (32 + 6) / 7 = 5, covering 2240.
  ground.atlas_side = ((side - 1) / 64 + 6) / 7;
  int w = ground.atlas_side;
  ground.atlas = new uint32_t[(size_t)w * w]();
  ground.atlas_size = new int32_t[w];
  ground.atlas_dirty = new bool[(size_t)w * w]();
  ground.atlas_dirty_rect = new int32_t[(size_t)w * w * 4]();
  for (int i = 0; i < w; i++) {
    // Smallest power of two covering the samples left plus both margins, capped at 512: side − 1 =
    // 2048, i = 4 needs 2048 − 1792 + 64 = 320, giving 512.
    int need = side - 1 - ATLAS_STEP * i + 2 * ATLAS_MARGIN, p = 1;
    while (p < need && p < 512) p *= 2;
    ground.atlas_size[i] = p;
  }
  for (int j = 0; j < w; j++)
    for (int i = 0; i < w; i++) atlas_upload(i, j, true);
  log_printf("%dx%d low detail textures needed for %dx%d field\n", w, w, side, side);
  if (ground.use_fbo) {
    gl_procs.glGenFramebuffersEXT(1, &ground.fbo);
    post_message("Using frame buffer objects");
  }
  // The slot placeholders grow darker and their squares smaller (64 >> k texels) level by level.
  static const int factors[GROUND_LEVELS] = {255, 212, 170, 127, 85, 42};
  for (int k = 0; k < GROUND_LEVELS; k++) {
    ground.origin[k][0] = ground.origin[k][1] = -1;
    for (int s = 0; s < GROUND_SLOTS; s++) {
      ground.slots[k][s] = {placeholder(dim, std::max(1, std::min(dim, 64 >> k)), factors[k]), false, 0};
    }
  }
  // One block per 64 tiles a side; size_shift 6 gives one. Every block starts dirty, so
  // ground_textures_prepare composes them all.
  ground.blocks_per_side = 1 << (hf->size_shift - 6);
  int blocks = ground.blocks_per_side * ground.blocks_per_side;
  ground.blocks = new uint32_t[blocks];
  ground.block_dirty = new bool[blocks];
  for (int b = 0; b < blocks; b++) {
    ground.blocks[b] = placeholder(dim, 16, 0);
    ground.block_dirty[b] = true;
  }
  return true;
}

// Also drops the decals, their grid and kept_decals; ground.hf is left for the caller to clear.
void ground_textures_release() {
  for (auto &level : ground.slots)
    for (ground_slot &s : level)
      if (s.texture) glDeleteTextures(1, &s.texture), s = {};
  if (ground.blocks) glDeleteTextures(ground.blocks_per_side * ground.blocks_per_side, ground.blocks);
  if (ground.atlas) glDeleteTextures(ground.atlas_side * ground.atlas_side, ground.atlas);
  if (ground.fbo && gl_procs.glDeleteFramebuffersEXT) gl_procs.glDeleteFramebuffersEXT(1, &ground.fbo);
  ground.fbo = 0;
  delete[] ground.blocks;
  delete[] ground.block_dirty;
  delete[] ground.atlas;
  delete[] ground.atlas_size;
  delete[] ground.atlas_dirty;
  delete[] ground.atlas_dirty_rect;
  delete[] ground.decals;
  decals_changed();
  ground.blocks = nullptr;
  ground.block_dirty = nullptr;
  ground.atlas = nullptr;
  ground.atlas_size = nullptr;
  ground.atlas_dirty = nullptr;
  ground.atlas_dirty_rect = nullptr;
  ground.decals = nullptr;
  ground.decal_count = ground.decal_capacity = 0;
  kept_decals.clear();
  ground.atlas_side = ground.blocks_per_side = 0;
}

void ground_install_decal_ops() {
  terrain_render.decals_read = ground_load_decals;
  terrain_render.decals_store = ground_save_decals;
}
