/*
 * Keeps the global statue table. Each entry is a placed model with a texture, maps, an optional
 * private collision shape, a ground-relative height and a 3x3 orientation. statue_add builds one
 * entry from names and placement, and statues_read turns the text format into statue_add calls.
 * emit_statues writes the same format; statues_write uses it for caller records and statues_save
 * for the editable tail of the table. statues_clear frees what each entry owns and empties the
 * table.
 */
#include "track/statues.h"
#include "base/kv_math.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/message_log.h"
#include "data/data.h"
#include "data/safe_write.h"
#include "platform/log.h"
#include "track/shape.h"
#include "track/billboards.h"
#include "track/heightfield.h"
#include "base/alloc.h"
#include "track/track_names.h"

statue_table statues;

static const double TWO_PI = 6.283185307179586;

static void normalise(double v[3]) {
  double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector is left as it is instead of being divided by zero.
  if (n > 0) v[0] /= n, v[1] /= n, v[2] /= n;
}


// The three axes become the columns of a row-major matrix: out[3*r + c] is component r of axis c.
static void store_axes(const double x[3], const double y[3], const double z[3], float out[9]) {
  for (int r = 0; r < 3; r++) {
    out[3 * r + 0] = (float)x[r];
    out[3 * r + 1] = (float)y[r];
    out[3 * r + 2] = (float)z[r];
  }
}

void statue_orientation(float heading, float x, float z, float out[9]) {
  // Headings at or above the facing threshold give the identity orientation; statue_add uses their
  // value for face_distance instead.
  if (heading >= STATUE_FACING_HEADING) {
    const double id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    store_axes(id[0], id[1], id[2], out);
    return;
  }
  // The heading rotates about the vertical axis; heading 0 gives an x axis of (1, 0, 0).
  double ax[3] = {std::cos(heading), 0, -std::sin(heading)};
  double ay[3] = {0, 1, 0};
  // Only headings above -2π tilt with the ground; lower ones stay upright, with y straight up.
  if (heading > -TWO_PI) {
    double h = height_at(x, z);
    // The up axis is the surface normal taken from forward differences one unit along x and z: a
    // rise of 0.5 over one unit of x gives (-0.5, 1, 0) before normalising.
    ay[0] = -((double)height_at(x + 1, z) - h);
    ay[2] = -((double)height_at(x, z + 1) - h);
    normalise(ay);
  }
  double az[3];
  // z is made perpendicular to the heading and the normal, then x is rebuilt from y and z. The
  // three axes stay orthonormal while y follows the slope exactly.
  cross(ax, ay, az);
  normalise(az);
  cross(ay, az, ax);
  normalise(ax);
  store_axes(ax, ay, az, out);
}

// Applies the heading about the vertical, then a tilt about the x axis; a tilt of 0 gives the same
// matrix as a flat statue_orientation.
void upright_orientation(float heading, float tilt, float out[9]) {
  double c = std::cos(heading), s = std::sin(heading), ct = std::cos(tilt), st = std::sin(tilt);
  const double ax[3] = {c, 0, -s};
  const double ay[3] = {st * s, ct, st * c};
  const double az[3] = {ct * s, -st, ct * c};
  store_axes(ax, ay, az, out);
}

int statue_add(float x, float y_offset, float z, float heading, const char *model_name,
               const char *texture_name, const char *shape_name) {
  // Non-finite placement is refused before anything is loaded, and the table is left unchanged.
  if (!std::isfinite(x) || !std::isfinite(y_offset) || !std::isfinite(z) || !std::isfinite(heading))
    return -1;
  statue st = {};
  st.texture = track_texture_load(texture_name);
  st.normal_map = track_normal_map(texture_name, model_name);
  st.spec_map = track_spec_map(texture_name, model_name);
  st.model = track_model_load(model_name);
  if (shape_name) {
    // shape_copy gives nullptr for a missing shape, so after the warning the statue is still
    // added, only without collision.
    st.shape = shape_copy(shape_load(shape_name));
    if (!st.shape) post_messagef("Warning: missing shape file %.900s", shape_name);
  }
  st.x = x;
  st.z = z;
  st.y_offset = y_offset;
  // The stored height is the ground under (x, z) plus the offset; y_offset is kept so that saving
  // writes the offset and not the absolute height.
  st.y = height_at(x, z) + y_offset;
  st.heading = heading;
  statue_orientation(heading, x, z, st.orientation);
  // Facing statues store 2^heading, so heading 3 gives 8; all others store 0.
  st.face_distance = heading >= STATUE_FACING_HEADING ? std::pow(2.0f, heading) : 0;
  if (!std::isfinite(st.face_distance)) st.face_distance = 3.4e38f;  // still "facing", never inf
  st.last_contact_tick = -1;
  st.model_name = copy_text(model_name);
  st.texture_name = copy_text(texture_name);
  st.shape_name = copy_text(shape_name);

  // grow_array makes room for one more entry before the copy; the returned index is the entry's
  // position in statues.items.
  grow_array((void **)&statues.items, &statues.capacity, statues.count, sizeof(statue));
  statues.items[statues.count] = st;
  return statues.count++;
}

void statues_read(data_stream *s) {
  float x, y, z, heading;
  char model[1024], texture[1024], shape[1024];
  // Each record is "[x y z] heading model texture shape", with each name capped at 1023
  // characters. Reading stops at the first record that does not yield all seven fields.
  while (data_scanf(s, " [ %f %f %f ] %f %1023s %1023s %1023s ", &x, &y, &z, &heading, model, texture, shape) ==
         7) {
    // A refused name leaves the statue without that piece.
    char model_name[TRACK_FILE_NAME_SIZE], texture_name[TRACK_FILE_NAME_SIZE], shape_name[TRACK_FILE_NAME_SIZE];
    // The literal "null" means the statue has no shape.
    const char *shape_used = strcmp(shape, "null") == 0 ? nullptr : track_file_name(shape, shape_name);
    if (statue_add(x, y, z, heading, track_file_name(model, model_name), track_file_name(texture, texture_name),
                   shape_used) < 0)
      log_printf("Skipping a statue with a bad number\n");
  }
}

// The one emitter of the statues format.
static bool emit_statues(data_stream *s, const statue_record *records, int count) {
  bool ok = true;
  for (int i = 0; i < count; i++) {
    const statue_record &r = records[i];
    // A skipped record is left out of the file but does not make the save fail.
    if (!std::isfinite(r.x) || !std::isfinite(r.y_offset) || !std::isfinite(r.z) || !std::isfinite(r.heading) ||
        !object_name_writable(r.model) || !object_name_writable(r.texture) ||
        (r.shape && !object_name_writable(r.shape))) {
      log_printf("Not writing a statue that could not be read back\n");
      continue;
    }
    // Uses the same layout as the scanf in statues_read, with "null" for a missing shape; once one
    // write fails, no further writes are tried.
    ok = ok && data_printf(s, "[%f %f %f] %f %s %s %s\n", r.x, r.y_offset, r.z, r.heading, r.model, r.texture,
                           r.shape ? r.shape : "null") >= 0;
  }
  return ok && data_flush(s) == 0;
}

bool statues_write(const char *name, const statue_record *records, int count) {
  data_stream *s = data_save_begin(name);
  if (!s) return false;
  bool ok = emit_statues(s, records, count);
  return data_save_finish(s, ok) == 0;
}

bool statues_save(const char *folder) {
  char path[1100];
  snprintf(path, sizeof path, "@%s/statues", folder);
  data_stream *s = data_save_begin(path);
  if (!s) {
    post_message("Can't open 'statues'\n");
    return false;
  }
  std::vector<statue_record> records;
  // Only entries from first_editable onward are saved, and those without a model or texture name
  // are left out.
  for (int32_t i = statues.first_editable; i < statues.count; i++) {
    const statue &st = statues.items[i];
    if (!st.model_name || !st.texture_name) continue;
    records.push_back({st.x, st.y_offset, st.z, st.heading, st.model_name, st.texture_name, st.shape_name});
  }
  bool ok = emit_statues(s, records.data(), (int)records.size());
  return data_save_finish(s, ok) == 0;
}

void statues_clear() {
  for (int32_t i = 0; i < statues.count; i++) {
    statue &st = statues.items[i];
    shape_free(st.shape);
    free(st.model_name);
    free(st.texture_name);
    free(st.shape_name);
  }
  free(statues.items);
  // Resetting the whole struct also returns count, capacity and first_editable to their defaults.
  statues = statue_table{};
}
