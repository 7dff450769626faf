/*
 * Keeps the track's billboard table and converts it to and from the billboards text format.
 * billboards_read scans records and passes each picture spec through billboard_spec_from_file to
 * billboard_add. billboard_add parses an optional "#rrggbb#" tint, loads the texture and appends
 * to four parallel arrays that share one count and capacity. Saving goes through emit_billboards,
 * the single writer used by both billboards_save (the live table from first_editable on) and
 * billboards_write (records the caller supplies). emit_billboards skips anything the reader could
 * not take back. billboards_clear frees the names and arrays and zeroes the table, so every index
 * handed out before it is stale.
 */
#include "track/billboards.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/message_log.h"
#include "data/data.h"
#include "data/safe_write.h"
#include "platform/log.h"
#include "track/heightfield.h"
#include "track/track_names.h"
#include "base/alloc.h"

billboard_table billboards;

// Returns the digit's value, or -1 for any other character; a -1 makes split_colour treat the
// whole text as a bare name.
static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rrggbb#name": fills rgb and returns the name after the prefix; any other
// text is a bare name.
static const char *split_colour(const char *spec, uint8_t rgb[3]) {
  // The length test comes first so spec[7] is never read past the end. For "#ff8000#tree" the
  // digits give rgb 255, 128, 0 and the returned name is "tree"; rgb[3], the alpha, is never
  // touched.
  if (strlen(spec) < 8 || spec[0] != '#' || spec[7] != '#') return spec;
  int v[6];
  for (int k = 0; k < 6; k++)
    if ((v[k] = hex_digit(spec[1 + k])) < 0) return spec;
  for (int k = 0; k < 3; k++) rgb[k] = (uint8_t)(v[2 * k] * 16 + v[2 * k + 1]);
  return spec + 8;
}

// Non-finite numbers are refused before anything grows, so a refused call leaves the table
// unchanged.
int billboard_add(float x, float y_offset, float z, float size, float aspect, const char *texture_spec) {
  if (!std::isfinite(x) || !std::isfinite(y_offset) || !std::isfinite(z) || !std::isfinite(size) ||
      !std::isfinite(aspect))
    return -1;
  billboard_table &t = billboards;
  // Each grow call starts from the same capacity so the four parallel arrays grow alike; only the
  // last call stores its result back in t.capacity.
  int32_t cap = t.capacity;
  grow_array((void **)&t.items, &cap, t.count, sizeof(billboard));
  cap = t.capacity;
  grow_array((void **)&t.render_a, &cap, t.count, sizeof(int32_t));
  cap = t.capacity;
  grow_array((void **)&t.render_b, &cap, t.count, sizeof(int32_t));
  grow_array((void **)&t.names, &t.capacity, t.count, sizeof(char *));

  billboard b = {};
  b.x = x;
  b.z = z;
  b.y_offset = y_offset;
  // y is fixed from the ground height at insertion. y_offset is kept so the height can be
  // recomputed later, as update_starter does when it moves the start flagger.
  b.y = height_at(x, z) + y_offset;
  b.size = size;
  b.aspect = aspect;
  b.colour[0] = b.colour[1] = b.colour[2] = b.colour[3] = 255;
  const char *name = nullptr;
  if (texture_spec) {
    name = split_colour(texture_spec, b.colour);
    // A spec that is only a tint prefix leaves an empty name, which is treated as no texture.
    if (!name[0]) name = nullptr;
  }
  b.texture = name ? track_texture_load(name) : 0;
  int index = t.count++;
  t.items[index] = b;
  t.render_a[index] = t.render_b[index] = 0;
  // The name is kept even when no texture could be loaded, so a save writes back what was read.
  t.names[index] = copy_text(name);
  return index;
}

const char *billboard_spec_from_file(const char *spec, char out[BILLBOARD_SPEC_SIZE]) {
  uint8_t tint[4];
  const char *picture = split_colour(spec, tint);
  char resolved[TRACK_FILE_NAME_SIZE];
  const char *used = picture[0] ? track_file_name(picture, resolved) : "";
  // %.*s copies the tint prefix first: picture - spec bytes, which is 0 when there is no prefix. A
  // refused picture name leaves only that prefix.
  snprintf(out, BILLBOARD_SPEC_SIZE, "%.*s%s", (int)(picture - spec), spec, used ? used : "");
  return out;
}

void billboards_read(data_stream *s) {
  float x, y, z, size, aspect;
  char name[1024];
  // The 1023 width leaves room for the terminator in name. The loop ends at the first record with
  // fewer than six fields.
  while (data_scanf(s, " [ %f %f %f ] %f %f %1023s ", &x, &y, &z, &size, &aspect, name) == 6) {
    char spec[BILLBOARD_SPEC_SIZE];
    if (billboard_add(x, y, z, size, aspect, billboard_spec_from_file(name, spec)) < 0)
      log_printf("Skipping a billboard with a bad number\n");
  }
}

bool object_name_writable(const char *name) {
  if (!name || !name[0]) return false;
  size_t n = 0;
  for (const char *p = name; *p; p++, n++)
    if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f') return false;
  // 1023 matches the %1023s width the readers use, so a longer name would be split when read back.
  return n <= 1023;
}

// The one emitter of the billboards format.
static bool emit_billboards(data_stream *s, const billboard_record *records, int count) {
  bool ok = true;
  for (int i = 0; i < count; i++) {
    const billboard_record &r = records[i];
    // A record without a name is skipped because the reader would take the next record's first
    // number as this one's name.
    if (!r.texture) continue;
    if (!std::isfinite(r.x) || !std::isfinite(r.y_offset) || !std::isfinite(r.z) || !std::isfinite(r.size) ||
        !std::isfinite(r.aspect) || !object_name_writable(r.texture)) {
      log_printf("Not writing a billboard that could not be read back\n");
      continue;
    }
    // Once ok is false, && skips every remaining write, though the loop still runs to the end.
    ok = ok && data_printf(s, "[%f %f %f] %f %f ", r.x, r.y_offset, r.z, r.size, r.aspect) >= 0;
    // White is the tint a bare name gets on reading, so it is written without a prefix.
    if (r.colour[0] == 255 && r.colour[1] == 255 && r.colour[2] == 255)
      ok = ok && data_printf(s, "%s\n", r.texture) >= 0;
    else
      ok = ok && data_printf(s, "#%02x%02x%02x#%s\n", r.colour[0], r.colour[1], r.colour[2], r.texture) >= 0;
  }
  return ok && data_flush(s) == 0;
}

bool billboards_write(const char *name, const billboard_record *records, int count) {
  data_stream *s = data_save_begin(name);
  if (!s) return false;
  bool ok = emit_billboards(s, records, count);
  return data_save_finish(s, ok) == 0;
}

bool billboards_save(const char *folder) {
  char path[1100];
  // A folder name close to the buffer's size is cut short by snprintf.
  snprintf(path, sizeof path, "@%s/billboards", folder);
  data_stream *s = data_save_begin(path);
  if (!s) {
    post_message("Can't open 'billboards'\n");
    return false;
  }
  std::vector<billboard_record> records;
  // Entries before first_editable are never saved. A nullptr name is dropped later by
  // emit_billboards.
  for (int32_t i = billboards.first_editable; i < billboards.count; i++) {
    const billboard &b = billboards.items[i];
    records.push_back({b.x, b.y_offset, b.z, b.size, b.aspect, {b.colour[0], b.colour[1], b.colour[2]},
                       billboards.names[i]});
  }
  bool ok = emit_billboards(s, records.data(), (int)records.size());
  return data_save_finish(s, ok) == 0;
}

void billboards_clear() {
  for (int32_t i = 0; i < billboards.count; i++) free(billboards.names[i]);
  free(billboards.items);
  free(billboards.render_a);
  free(billboards.render_b);
  free(billboards.names);
  // Zeroing also resets count, capacity and first_editable, so the next billboard_add starts a
  // fresh table.
  billboards = billboard_table{};
}
