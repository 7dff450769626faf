/*
 * Loads pictures by name into GL textures and caches each under that name, stamped with the
 * current generation so a track change can free what the new track no longer uses. load_texture
 * tries the cache, then picks a reader from the file's magic (J6/J7, PPM or an ANIM1 sequence),
 * falling back to reading the name as a PNG; upload_chain then resamples non-power-of-two sides
 * and skips dropped levels before create_texture uploads every remaining level. Each upload adds
 * its bytes to texture_memory, and add_entry stores the growth since the load began as the entry's
 * size. The expected order per track is texture_new_generation, the loads, then
 * delete_stale_textures. Loads restamp reused entries, so only entries that were not requested
 * again are deleted.
 */
#include "render/texture.h"

#include <GL/gl.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/message_log.h"
#include "base/run_options.h"
#include "data/data.h"
#include "platform/log.h"
#include "render/gl_caps.h"
#include "base/alloc.h"
#include "image/image.h"
#include "render/rasterize_text.h"
#include "render/render_stats.h"
#include "render/texture_seq.h"

texture_manager textures;

// v & (v - 1) clears the lowest set bit, so it is zero only when one bit is set; v > 0 rules out 0
// and negatives.
static bool is_power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Queried once and kept in textures.max_side, falling back to 1024 if GL reports nothing positive;
// textures_release_all resets it to 0, so the next use queries again.
static int max_texture_side() {
  if (textures.max_side <= 0) {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    textures.max_side = side > 0 ? side : 1024;
  }
  return textures.max_side;
}

void bind_texture(uint32_t texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  render_stats.texture_binds++;
}

// The chain holds the levels back to back, each w*h*channels bytes. The loop stops only on a 1x1
// level, so the buffer must hold every level down to 1x1.
uint32_t create_texture(const unsigned char *chain, int width, int height, int channels, bool repeat_s,
                        bool repeat_t) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat_s ? GL_REPEAT : GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat_t ? GL_REPEAT : GL_CLAMP);
  // Drained so that only clamp-to-edge's own refusal is seen below.
  for (int k = 0; k < 32 && glGetError() != GL_NO_ERROR; k++) {
  }
  // When GL_CLAMP_TO_EDGE is refused, the wrap stays GL_CLAMP and the min filter becomes
  // nearest-texel, so minified texels are not blended.
  bool edge_error = textures.fake_edge_error;
  if (!repeat_s) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    if (glGetError() != GL_NO_ERROR) edge_error = true;
  }
  if (!repeat_t) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (glGetError() != GL_NO_ERROR) edge_error = true;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, edge_error ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  float border[4] = {0, 0, 0, 0};
  // GL_CLAMP can sample the border colour. RGB chains get the edge's most common colour; RGBA
  // chains keep transparent black.
  if (channels == 3) texture_border_colour(chain, width, height, border);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
  int w = width, h = height;
  for (int level = 0;; level++) {
    // The internal format is passed as the component count (3 or 4), which legacy GL accepts in
    // place of an enum.
    glTexImage2D(GL_TEXTURE_2D, level, channels, w, h, 0, format, GL_UNSIGNED_BYTE, chain);
    uint64_t bytes = (uint64_t)w * (uint64_t)h * (uint64_t)channels;
    textures.texture_memory += bytes;
    chain += bytes;
    if (w == 1 && h == 1) break;
    mip_next_size(&w, &h);
  }
  // Leaves texture 0 bound rather than restoring the previous binding, so callers must bind again
  // before drawing.
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

// Power-of-two rule and detail drop, then the GL texture. The chain stays the caller's.
static uint32_t upload_chain(const unsigned char *chain, int width, int height, int channels, int reduction,
                             bool repeat_s, bool repeat_t) {
  // Owned here and freed after the upload; free(nullptr) covers the power-of-two case. A resample
  // over the chain cap, or one whose allocation fails, makes the whole upload return 0.
  unsigned char *resampled = nullptr;
  if (!is_power_of_two(width) || !is_power_of_two(height)) {
    resampled = texture_resample(chain, width, height, channels, &width, &height);
    if (!resampled) return 0;
    chain = resampled;
  }
  int drop = texture_levels_dropped(width, height, reduction, max_texture_side());
  // Dropping a level means stepping the pointer past that level's bytes and shrinking the size, so
  // create_texture starts from a smaller level of the same chain.
  for (int k = 0; k < drop; k++) {
    chain += (size_t)width * (size_t)height * (size_t)channels;
    mip_next_size(&width, &height);
  }
  uint32_t id = create_texture(chain, width, height, channels, repeat_s, repeat_t);
  free(resampled);
  return id;
}

static int find_entry(uint32_t texture) {
  for (int i = 0; i < textures.count; i++)
    if (textures.entries[i].id == texture) return i;
  return -1;
}

const char *texture_name_of(uint32_t texture) {
  int i = find_entry(texture);
  return i >= 0 ? textures.entries[i].name : nullptr;
}

// Matches names case-insensitively, warning when the case differs but still returning the texture.
// A hit from an older non-zero generation is restamped and its size is added back, because
// texture_new_generation zeroed the memory count. Permanent entries (generation 0) are never
// recounted.
static uint32_t cached(const char *name) {
  for (int i = 0; i < textures.count; i++) {
    texture_entry &e = textures.entries[i];
    if (strcasecmp(e.name, name) != 0) continue;
    if (strcmp(e.name, name) != 0) post_messagef("Warning: case mismatch on '%.900s'", name);
    if (e.generation != 0 && e.generation != textures.texture_generation) {
      e.generation = textures.texture_generation;
      textures.texture_memory += (uint64_t)e.size;
    }
    return e.id;
  }
  return 0;
}

// The size is the number of bytes this load added to texture_memory, clamped to fit int32. The
// name is copied, so the caller's string may be temporary.
static void add_entry(uint32_t id, const char *name, uint64_t memory_before) {
  grow_array(&textures.entries, &textures.capacity, textures.count);
  char *copy = copy_text(name);
  uint64_t size = textures.texture_memory - memory_before;
  textures.entries[textures.count++] = {id, textures.texture_generation, (int32_t)(size > INT32_MAX ? INT32_MAX : size),
                                        copy};
}

// Uploads the frame at the first step, then takes over the frame and step arrays and clears *seq,
// so the caller's later cleanup cannot free them. Frames are uploaded at their own size, without
// resampling or detail drop.
static uint32_t add_animation(seq_file *seq, bool repeat_s, bool repeat_t) {
  const texture_frame &f = seq->frames[seq->sequence[0]];
  uint32_t id = create_texture(f.pixels, f.width, f.height, f.channels, repeat_s, repeat_t);
  grow_array(&textures.animations, &textures.animation_capacity, textures.animation_count);
  texture_animation &a = textures.animations[textures.animation_count++];
  a = {};
  a.id = id;
  a.sequence_length = seq->sequence_length;
  a.current_frame = seq->sequence[0];
  a.ticks_per_step = seq->ticks_per_step;
  a.loop = seq->loop;
  a.start_tick = 0;  // runs from the start until stopped
  a.stopped = false;
  a.frame_count = seq->frame_count;
  a.frames = seq->frames;
  a.sequence = seq->sequence;
  *seq = {};
  return id;
}

uint32_t load_texture(const char *requested) {
  if (!requested) return 0;
  int reduction = run_opts.texture_detail;
  const char *name = requested;
  // The "!" is stripped before the cache lookup, so "!a.png" and "a.png" share one entry.
  // Whichever is loaded first decides the detail.
  if (name[0] == '!') {
    name++;
    reduction = 0;
  }
  if (uint32_t id = cached(name)) return id;

  data_stream *s = data_open(name, "rb");
  if (!s) {
    if (debug_level >= 1) post_messagef("Can't open texture \"%.900s\"", name);
    return 0;
  }
  char magic[IMAGE_MAGIC_SIZE];
  if (!read_image_magic(s, magic)) {
    data_close(s);
    return 0;
  }
  bool repeat_s, repeat_t;
  texture_wrap_from_name(name, &repeat_s, &repeat_t);
  // Snapshot for add_entry, which sizes the entry from what this load alone uploads.
  uint64_t memory_before = textures.texture_memory;

  unsigned char *pixels = nullptr;
  int w = 0, h = 0, channels = 0;
  bool ok = false;
  if (strcmp(magic, "J7") == 0 || strcmp(magic, "J6") == 0) {
    channels = magic[1] == '7' ? 4 : 3;
    ok = read_j_image(s, magic, channels, &pixels, &w, &h);
  } else if (strcmp(magic, "P3") == 0 || strcmp(magic, "P6") == 0) {
    channels = 3;
    ok = read_ppm(s, magic, &pixels, &w, &h);
  } else if (strcmp(magic, "ANIM1") == 0) {
    seq_file seq = {};
    if (read_seq(s, name, &seq)) {
      data_close(s);
      const texture_frame &f = seq.frames[seq.sequence[0]];
      bool odd = !is_power_of_two(f.width) || !is_power_of_two(f.height);
      uint32_t id = add_animation(&seq, repeat_s, repeat_t);
      if (odd) post_messagef("Warning: Non power of 2 texture '%.950s'", name);
      add_entry(id, name, memory_before);
      return id;
    }
  }
  data_close(s);
  // Any unknown magic or failed reader ends in a PNG read by name. Failures return 0 and are not
  // cached, so a later request tries again.
  if (!ok && !read_png_color(name, &pixels, &w, &h, &channels)) return 0;

  uint32_t id = upload_chain(pixels, w, h, channels, reduction, repeat_s, repeat_t);
  free(pixels);
  if (!id) return 0;
  // w and h are still the source size, so the warning reports the picture as stored in the file.
  if (!is_power_of_two(w) || !is_power_of_two(h)) post_messagef("Warning: Non power of 2 texture '%.950s'", name);
  add_entry(id, name, memory_before);
  return id;
}

// --- animations ---------------------------------------------------------------

texture_animation *texture_animation_of(uint32_t texture) {
  for (int i = 0; i < textures.animation_count; i++)
    if (textures.animations[i].id == texture) return &textures.animations[i];
  return nullptr;
}

void start_texture_animation(uint32_t texture, int32_t start_tick) {
  if (texture_animation *a = texture_animation_of(texture)) {
    a->stopped = false;
    a->start_tick = start_tick;
  }
}

void stop_texture_animation(uint32_t texture) {
  if (texture_animation *a = texture_animation_of(texture)) a->stopped = true;
}

// step = elapsed / ticks_per_step, where ticks_per_step > 0 is enforced by read_seq, and ticks
// before start_tick count as 0. Example: with 5 ticks per step, 4 steps and elapsed 23, step is 4;
// looping wraps it to 0, and non-looping clamps it to 3. A texture is uploaded again only when its
// frame differs from current_frame. Every level is replaced in place, which relies on all frames
// sharing the first frame's size and channels.
void update_texture_animations(int32_t tick) {
  for (int i = 0; i < textures.animation_count; i++) {
    texture_animation &a = textures.animations[i];
    if (a.stopped) continue;
    int64_t elapsed = (int64_t)tick - a.start_tick;
    int64_t step = (elapsed > 0 ? elapsed : 0) / a.ticks_per_step;
    if (a.loop)
      step %= a.sequence_length;
    else if (step > a.sequence_length - 1)
      step = a.sequence_length - 1;
    int32_t frame = a.sequence[step];
    if (frame == a.current_frame) continue;
    const texture_frame &f = a.frames[frame];
    glBindTexture(GL_TEXTURE_2D, a.id);
    GLenum format = f.channels == 4 ? GL_RGBA : GL_RGB;
    const unsigned char *p = f.pixels;
    int w = f.width, h = f.height;
    for (int level = 0;; level++) {
      glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, format, GL_UNSIGNED_BYTE, p);
      p += (size_t)w * (size_t)h * (size_t)f.channels;
      if (w == 1 && h == 1) break;
      mip_next_size(&w, &h);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    a.current_frame = frame;
    a.uploads++;
  }
}

// Frees every frame's chain and both arrays, then zeroes the record. The GL texture is not deleted
// here; it goes with its cache entry.
static void free_animation(texture_animation &a) {
  for (int k = 0; k < a.frame_count; k++) free(a.frames[k].pixels);
  free(a.frames);
  free(a.sequence);
  a = {};
}

// --- companion maps -----------------------------------------------------------

static const char *const MAP_KINDS[3] = {".seq", ".png", ".ppm"};

static bool ends_with(const char *text, const char *end) {
  size_t n = strlen(text), m = strlen(end);
  return n >= m && strcmp(text + n - m, end) == 0;
}

// Everything from the last `separator` of `name` replaced by `middle` + each kind.
static uint32_t try_three(const char *name, char separator, const char *middle) {
  // Example: "statue.png" with '.' and "_norm" tries "statue_norm.seq", "statue_norm.png", then
  // "statue_norm.ppm"; the first that loads wins. Each try goes through load_texture, so a found
  // map is cached. A candidate too long for the buffer ends the search with 0.
  if (!name) return 0;
  const char *cut = strrchr(name, separator);
  if (!cut) return 0;
  for (const char *kind : MAP_KINDS) {
    char candidate[1200];
    int n = snprintf(candidate, sizeof candidate, "%.*s%s%s", (int)(cut - name), name, middle, kind);
    if (n <= 0 || n >= (int)sizeof candidate) return 0;
    if (uint32_t id = load_texture(candidate)) return id;
  }
  return 0;
}

static uint32_t find_map(const char *first, const char *second, texture_map_rule rule, const char *suffix) {
  char middle[32];
  if (rule == MAP_RULE_PART) {
    snprintf(middle, sizeof middle, "%s", suffix);
    if (uint32_t id = try_three(first, '.', middle)) return id;
    return try_three(second, '.', middle);
  }
  // The object rule gives up, without trying `second`, when `first` is null or has no dot.
  if (!first || !strchr(first, '.')) return 0;
  uint32_t id = 0;
  // Cutting at the last '-' keeps the wrapping in the map's name. Example: "rock-repeat.png"
  // yields "rock_norm-repeat.seq", then the .png and .ppm forms.
  if (ends_with(first, "-repeat.png") || ends_with(first, "-repeat.ppm") || ends_with(first, "-repeat.seq")) {
    snprintf(middle, sizeof middle, "%s-repeat", suffix);
    id = try_three(first, '-', middle);
  } else {
    snprintf(middle, sizeof middle, "%s", suffix);
    id = try_three(first, '.', middle);
  }
  if (id) return id;
  snprintf(middle, sizeof middle, "%s", suffix);
  return try_three(second, '.', middle);
}

uint32_t find_normal_map(const char *first, const char *second, texture_map_rule rule) {
  // With shaders active, a normal map needs a second texture unit; the specular check below needs
  // a third. Without shaders, the search goes ahead anyway.
  if (gl_caps.shaders_active && gl_caps.texture_units < 2) return 0;
  return find_map(first, second, rule, "_norm");
}

uint32_t find_spec_map(const char *first, const char *second, texture_map_rule rule) {
  if (gl_caps.shaders_active && gl_caps.texture_units < 3) return 0;
  return find_map(first, second, rule, "_spec");
}

// --- text ---------------------------------------------------------------------

uint32_t make_text_texture(const char *text, int width, int height) {
  uint64_t bytes = mip_chain_bytes(width, height, 4);
  // Refuses sizes whose chain is empty or over TEXTURE_CHAIN_CAP before allocating anything.
  if (bytes == 0 || bytes > TEXTURE_CHAIN_CAP) return 0;
  unsigned char *chain = (unsigned char *)malloc((size_t)bytes);
  if (!chain) return 0;
  for (uint64_t k = 0; k < bytes; k += 4) {
    chain[k] = chain[k + 1] = chain[k + 2] = 255;
    chain[k + 3] = 0;
  }
  rasterize_text(chain, width, height, text ? text : "");
  build_mip_chain(chain, width, height, 4, false);
  // A transparent white frame on every level, so the clamped edge fades out.
  unsigned char *level = chain;
  int w = width, h = height;
  for (;;) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        // Only the outermost ring of pixels on each level is rewritten; interior pixels are
        // skipped.
        if (x != 0 && y != 0 && x != w - 1 && y != h - 1) continue;
        unsigned char *p = level + ((size_t)y * (size_t)w + (size_t)x) * 4;
        p[0] = p[1] = p[2] = 255;
        p[3] = 0;
      }
    level += (size_t)w * (size_t)h * 4;
    if (w == 1 && h == 1) break;
    mip_next_size(&w, &h);
  }
  // Clamped on both axes and never put in the cache, so no name lookup or generation sweep will
  // find or delete it.
  uint32_t id = create_texture(chain, width, height, 4, false, false);
  free(chain);
  return id;
}

// --- generations --------------------------------------------------------------

void texture_new_generation() {
  // The memory count restarts at 0; cached() adds back the size of each reused entry as it is
  // requested again.
  textures.texture_generation++;
  textures.texture_memory = 0;
}

void delete_stale_textures() {
  // Walks backwards, so the memmove that closes each gap only shifts entries that have already
  // been visited.
  for (int i = textures.count - 1; i >= 0; i--) {
    texture_entry &e = textures.entries[i];
    if (e.generation == 0 || e.generation == textures.texture_generation) continue;
    if (debug_level >= 1) post_messagef("deleting tid %d (%.900s)", (int)e.id, e.name);
    GLuint id = e.id;
    glDeleteTextures(1, &id);
    free(e.name);
    memmove(&textures.entries[i], &textures.entries[i + 1], sizeof(texture_entry) * (size_t)(textures.count - i - 1));
    textures.count--;
  }
  // Runs after the entry sweep: an animation is removed once no entry holds its GL id, since that
  // texture was just deleted above.
  for (int i = textures.animation_count - 1; i >= 0; i--) {
    texture_animation &a = textures.animations[i];
    if (find_entry(a.id) >= 0) continue;
    if (debug_level >= 1) post_messagef("deleting anim %d for tid %d", i, (int)a.id);
    free_animation(a);
    memmove(&textures.animations[i], &textures.animations[i + 1],
            sizeof(texture_animation) * (size_t)(textures.animation_count - i - 1));
    textures.animation_count--;
  }
}

void textures_release_all() {
  for (int i = 0; i < textures.count; i++) {
    GLuint id = textures.entries[i].id;
    glDeleteTextures(1, &id);
    free(textures.entries[i].name);
  }
  for (int i = 0; i < textures.animation_count; i++) free_animation(textures.animations[i]);
  free(textures.entries);
  free(textures.animations);
  // Resets everything, including the generation. Later loads are therefore stamped 0 and become
  // permanent.
  textures = texture_manager{};
}
