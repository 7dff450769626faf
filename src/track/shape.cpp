/*
 * Reads sphere-list collision shapes from text streams and keeps one parsed copy per data name in
 * a growable cache. shape_read parses into caller storage. shape_load looks the name up in the
 * cache; otherwise it opens, parses and appends the file's shape. shape_copy makes a caller-owned
 * duplicate of the spheres with fresh world-centre storage. release frees both arrays of a shape
 * and zeroes it, and shape_cache_clear runs it over every cached entry before resetting the cache.
 */
#include "track/shape.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "data/data.h"
#include "platform/log.h"
#include "base/alloc.h"

namespace {

struct shape_entry {
  char *name;
  collision_shape shape;
};

struct shape_cache {
  shape_entry *entries;
  int count, capacity;
};
shape_cache cache;

// Fails both when the field is missing and when it parses to infinity or NaN, so one bad number
// rejects the whole shape.
bool read_float(data_stream *s, const char *format, float *v) { return data_scanf(s, format, v) == 1 && std::isfinite(*v); }

void release(collision_shape *shape) {
  free(shape->spheres);
  free(shape->world_centres);
  memset(shape, 0, sizeof *shape);
}

}  // namespace

bool shape_read(data_stream *s, collision_shape *out) {
  memset(out, 0, sizeof *out);
  int n = 0;
  if (!s || data_scanf(s, "%d", &n) != 1) return false;
  // The count comes from the file: a negative or absurd one gives no shape.
  if (n < 0 || n > SHAPE_MAX_SPHERES) return false;
  // A count of 0 passes and gives a shape with no spheres and a bounding radius of 0.
  out->spheres = (collision_sphere *)sim_calloc(n, sizeof(collision_sphere));
  out->world_centres = (float(*)[3])sim_calloc(n, sizeof(float[3]));
  out->count = n;
  float bound = 0;
  for (int i = 0; i < n; i++) {
    collision_sphere *c = &out->spheres[i];
    float v[4];
    // Centre coordinates are read and checked one at a time; the four physical values come from
    // one scanf and are checked in the loop below.
    bool ok = read_float(s, "%f", &c->centre[0]) && read_float(s, "%f", &c->centre[1]) &&
              read_float(s, "%f", &c->centre[2]) && data_scanf(s, "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]) == 4;
    for (int k = 0; ok && k < 4; k++) ok = std::isfinite(v[k]);
    if (!ok) {
      // The partly filled arrays are freed and out is zeroed, so the caller has nothing to free
      // after a failure.
      release(out);
      return false;
    }
    c->radius = v[0];
    c->friction = v[1];
    c->stiffness = v[2];
    c->damping = v[3];
    // This sphere's farthest reach from the body origin: a centre of (3, 4, 0) with radius 1 gives
    // 6.
    float r = std::sqrt(c->centre[0] * c->centre[0] + c->centre[1] * c->centre[1] + c->centre[2] * c->centre[2]) +
              c->radius;
    if (r > bound) bound = r;
  }
  out->bounding_radius = bound;
  return true;
}

const collision_shape *shape_load(const char *name) {
  if (!name) return nullptr;
  // Linear search by exact string comparison.
  for (int i = 0; i < cache.count; i++)
    if (strcmp(cache.entries[i].name, name) == 0) return &cache.entries[i].shape;
  data_stream *s = data_open(name, "rb");
  if (!s) {
    log_printf("Can't open shape file %s\n", name);
    return nullptr;
  }
  collision_shape shape;
  bool ok = shape_read(s, &shape);
  data_close(s);
  if (!ok) {
    log_printf("Can't read shape file %s\n", name);
    return nullptr;
  }
  // Capacity starts at 16 and doubles, and entries are moved by memcpy. A returned pointer
  // therefore stays valid only until the next growth; statue_add copies the shape at once.
  if (cache.count == cache.capacity) {
    int capacity = cache.capacity ? cache.capacity * 2 : 16;
    shape_entry *grown = (shape_entry *)sim_calloc(capacity, sizeof(shape_entry));
    if (cache.count) memcpy(grown, cache.entries, cache.count * sizeof(shape_entry));
    free(cache.entries);
    cache.entries = grown;
    cache.capacity = capacity;
  }
  shape_entry *e = &cache.entries[cache.count++];
  size_t len = strlen(name);
  // The cache owns its own copy of the name, which shape_cache_clear frees.
  e->name = (char *)sim_calloc(len + 1, 1);
  memcpy(e->name, name, len + 1);
  e->shape = shape;
  return &e->shape;
}

collision_shape *shape_copy(const collision_shape *shape) {
  if (!shape) return nullptr;
  collision_shape *c = (collision_shape *)sim_calloc(1, sizeof(collision_shape));
  c->count = shape->count;
  c->bounding_radius = shape->bounding_radius;
  c->spheres = (collision_sphere *)sim_calloc(shape->count, sizeof(collision_sphere));
  // World centres are not copied; the copy starts with zeroed ones.
  c->world_centres = (float(*)[3])sim_calloc(shape->count, sizeof(float[3]));
  if (shape->count) memcpy(c->spheres, shape->spheres, shape->count * sizeof(collision_sphere));
  return c;
}

void shape_free(collision_shape *shape) {
  if (!shape) return;
  // The struct itself is freed as well, so only copies made by shape_copy may be passed here,
  // never cached shapes.
  release(shape);
  free(shape);
}

void shape_cache_clear() {
  for (int i = 0; i < cache.count; i++) {
    free(cache.entries[i].name);
    release(&cache.entries[i].shape);
  }
  free(cache.entries);
  // Zeroing resets count and capacity, so the next shape_load starts a fresh 16-entry array.
  memset(&cache, 0, sizeof cache);
}
