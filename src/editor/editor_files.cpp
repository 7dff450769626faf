// "edinfo", the all-or-nothing save of the track folder and "track.pov".
#include "editor/editor_files.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/message_log.h"
#include "data/data.h"
#include "data/safe_write.h"
#include "editor/editor.h"
#include "editor/editor_state.h"
#include "editor/editor_terrain.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "render/model.h"
#include "track/billboards.h"
#include "track/heightfield.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track/track_list.h"
#include "track/track_load.h"

namespace {

// line holds EDINFO_LINE characters plus the terminator.
constexpr int EDINFO_LINE = 1000;

// The files of one save, in writing order; "decals" only when the ground
// has decals.
const char *const SAVED_FILES[] = {"billboards", "timing_gates", "terrain.hf", "terrain.png", "shading.ppm",
                                   "shadingx2.ppm", "tilemap", "decals", "statues", "edinfo"};

// "Can't save track "<file>": <reason>", on screen and in the log.
void report_track_file(const char *file, int error) {
  char kind[64];
  snprintf(kind, sizeof kind, "track \"%s\"", file);
  data_save_report(kind, error);
}

// Matches word only when it ends at a space or at the end of s, so "add_gradients" is not
// "add_gradient"; rest then points just after the word.
bool word_is(const char *s, const char *word, const char **rest) {
  size_t n = strlen(word);
  if (strncmp(s, word, n) != 0 || (s[n] && !isspace((unsigned char)s[n]))) return false;
  *rest = s + n;
  return true;
}

bool write_billboards(const std::string &path) {
  std::vector<billboard_record> records;
  // Only billboards from first_editable on are written; those before it are left out of the file.
  for (int32_t i = billboards.first_editable; i < billboards.count; i++) {
    const billboard &b = billboards.items[i];
    records.push_back({b.x, b.y_offset, b.z, b.size, b.aspect, {b.colour[0], b.colour[1], b.colour[2]},
                       billboards.names[i]});
  }
  if (billboards_write(path.c_str(), records.data(), (int)records.size())) return true;
  report_track_file("billboards", data_save_error());
  return false;
}

bool write_statues(const std::string &path) {
  std::vector<statue_record> records;
  for (int32_t i = statues.first_editable; i < statues.count; i++) {
    const statue &st = statues.items[i];
    // Statues without a model or texture name are left out of the file.
    if (!st.model_name || !st.texture_name) continue;
    records.push_back({st.x, st.y_offset, st.z, st.heading, st.model_name, st.texture_name, st.shape_name});
  }
  if (statues_write(path.c_str(), records.data(), (int)records.size())) return true;
  report_track_file("statues", data_save_error());
  return false;
}


bool write_edinfo(const std::string &path) {
  data_stream *s = data_save_begin(path.c_str());
  // A failed begin reports data_save_error; otherwise data_save_finish gets edinfo_write's result,
  // and zero means the file was written.
  int error = s ? data_save_finish(s, edinfo_write(s)) : data_save_error();
  if (error) report_track_file("edinfo", error);
  return error == 0;
}

bool is_file(const std::string &path) {
  fs_status st;
  // False for a missing path and for a folder.
  return fs_stat(path.c_str(), &st) && !st.is_folder;
}

// Root 0 + the loaded track's folder + "/"; false without either.
bool personal_track_folder(std::string *out) {
  const char *root = data_roots(0);
  if (!root || !track_state.folder[0]) return false;
  *out = std::string(root) + track_state.folder + "/";
  return true;
}

}  // namespace

// --- edinfo ---------------------------------------------------------------------------------

// How far from the origin an "edinfo" number may lie: four track widths
// (4096 ft without a track). The profile drawing and Set From Terrain step
// along a gradient, so a huge one would hang the editor.
static float edinfo_reach() { return 4 * std::fmax(terrain.extent, 1024.0f); }

// With extent 2048 the limit is 4 * 2048 = 8192; with extent 0 it is 4096.
static bool edinfo_number_ok(float v) { return std::isfinite(v) && std::fabs(v) <= edinfo_reach(); }

// Returns the number of rejected lines; lines with any other leading word are ignored and not
// counted. Each add_gradient becomes current with a default profile, and its first good add_point
// replaces that profile. Positions 0, 0.5, 0.5 keep the first two and drop the third.
int edinfo_read(data_stream *s) {
  char line[EDINFO_LINE + 1];
  int dropped = 0, number = 0;
  bool points_read = false;
  while (data_gets(s, line, sizeof line)) {
    number++;
    const char *p = line, *rest;
    while (isspace((unsigned char)*p)) p++;
    if (word_is(p, "add_gradient", &rest)) {
      float v[4];
      if (sscanf(rest, "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]) != 4 || !edinfo_number_ok(v[0]) ||
          !edinfo_number_ok(v[1]) || !edinfo_number_ok(v[2]) || !edinfo_number_ok(v[3])) {
        log_printf("edinfo line %d: bad gradient, skipped\n", number);
        dropped++;
        continue;
      }
      gradient g{{v[0], v[1]}, {v[2], v[3]}, {}, {}, {}};
      gradient_reset_profile(&g);
      editor.gradients.push_back(g);
      editor.current_gradient = (int)editor.gradients.size() - 1;
      points_read = false;
    } else if (word_is(p, "add_point", &rest)) {
      int type;
      float t, h;
      bool bad = editor.current_gradient < 0 || sscanf(rest, "%d %f %f", &type, &t, &h) != 3 ||
                 !edinfo_number_ok(t) || !edinfo_number_ok(h);
      gradient *g = bad ? nullptr : &editor.gradients[editor.current_gradient];
      // Positions must rise: equal ones would divide by zero.
      if (g && points_read && !(t > g->position.back())) bad = true;
      if (bad) {
        log_printf("edinfo line %d: bad profile point, skipped\n", number);
        dropped++;
        continue;
      }
      if (!points_read) {
        g->position.clear();
        g->height.clear();
        g->segment.clear();
        points_read = true;
      }
      g->position.push_back(t);
      g->height.push_back(h);
      // Type 1 is a curve; any other number is read as a line.
      g->segment.push_back(type == 1 ? SEGMENT_CURVE : SEGMENT_LINE);
    }
  }
  return dropped;
}

// Stops at the first failed write and returns false, and the save then reports the error.
bool edinfo_write(data_stream *s) {
  for (const gradient &g : editor.gradients) {
    // %.9g gives every float back exactly: close points stay distinct.
    if (data_printf(s, "add_gradient %.9g %.9g %.9g %.9g\n", g.start[0], g.start[1], g.end[0], g.end[1]) < 0)
      return false;
    for (size_t k = 0; k < g.position.size(); k++)
      if (data_printf(s, "add_point %d %.9g %.9g\n", g.segment[k] == SEGMENT_CURVE ? 1 : 0, g.position[k], g.height[k]) <
          0)
        return false;
  }
  return true;
}

void editor_read_edinfo() {
  char name[TRACK_NAME_SIZE + 16];
  snprintf(name, sizeof name, "@%s/edinfo", track_state.folder);
  // A missing "edinfo" leaves no gradients and no warning.
  data_stream *s = data_open(name, "r");
  if (!s) return;
  int dropped = edinfo_read(s);
  data_close(s);
  if (dropped) post_messagef("Warning: %d bad lines of 'edinfo' skipped", dropped);
  // current_gradient stays on the last gradient read, but no point is selected.
  editor.point = -1;
}

// --- save -------------------------------------------------------------------------------------

bool editor_save() {
  std::string target;
  if (!editor.ready || !personal_track_folder(&target)) {
    post_message("Can't save: no personal folder");
    editor_set_status("Save failed!");
    return false;
  }
  // Every file is first written into a staging folder under the personal copy; the && chain stops
  // at the first writer that fails, so later files are never staged.
  std::string staging = target + EDITOR_STAGING_FOLDER;
  auto staged = [&](const char *name) { return staging + "/" + name; };
  bool ok = write_billboards(staged("billboards")) && timing_gates_save_to(staged("timing_gates").c_str()) &&
            heightfield_save(staging.c_str()) && write_statues(staged("statues")) &&
            write_edinfo(staged("edinfo"));
  if (ok) {
    // Every file is complete and on disk: replace the old ones together.
    for (const char *name : SAVED_FILES) {
      // Files that were not staged, such as "decals" for a ground with none, leave their old
      // copies in place.
      if (!is_file(staged(name))) continue;
      // A replace error is reported and marks the save failed, while the loop goes on with the
      // remaining files.
      int error = data_replace(staged(name).c_str(), (target + name).c_str());
      if (error) {
        report_track_file(name, error);
        ok = false;
      }
    }
  }
  // What is left was not moved: the temporaries of a failed save. A folder
  // standing in the way is not ours and stays.
  for (const char *name : SAVED_FILES)
    if (is_file(staged(name))) remove(staged(name).c_str());
  remove(staging.c_str());
  // Only unsaved is cleared; changed stays set, so editor_track_changed still has the track read
  // again.
  if (ok) editor.unsaved = false;
  editor_set_status(ok ? "Saved!" : "Save failed!");
  return ok;
}

// --- restoring shipped tracks -----------------------------------------------------------------

bool track_edited_copy(const char *folder) {
  // True only for a track whose terrain (plain or .gz) is shipped and whose personal folder holds
  // at least one of the saved file names.
  const char *root = data_roots(0);
  if (!root || !folder || !folder[0]) return false;
  const std::string shipped = std::string(folder) + "/terrain.hf";
  if (!data_shipped(shipped.c_str()) && !data_shipped((shipped + ".gz").c_str())) return false;
  for (const char *name : SAVED_FILES)
    if (is_file(std::string(root) + folder + "/" + name)) return true;
  return false;
}

bool track_restore_shipped(const char *folder, char *backup, size_t size) {
  if (!track_edited_copy(folder)) {
    post_messagef("No edited copy of %.100s to restore", folder ? folder : "");
    return false;
  }
  const std::string root = data_roots(0), base = root + EDITOR_BACKUP_FOLDER;
  const char *slash = strrchr(folder, '/');
  const std::string name = slash ? slash + 1 : folder;
  std::string target;
  fs_status st;
  // Picks the first free number: if "name-1" exists and "name-2" doesn't, the backup goes to
  // "name-2". name is the last part of the folder path.
  for (int n = 1;; n++) {
    target = base + "/" + name + "-" + std::to_string(n);
    if (!fs_stat(target.c_str(), &st)) break;
  }
  if (!fs_make_folder(base.c_str()) || !fs_make_folder(target.c_str())) {
    post_messagef("Can't make the backup folder %.200s", target.c_str());
    return false;
  }
  bool ok = true;
  const std::string copy = root + folder + "/";
  for (const char *file : SAVED_FILES) {
    if (!is_file(copy + file)) continue;
    // Moving the files out of the personal copy leaves only the shipped files for that track.
    int error = data_replace((copy + file).c_str(), (target + "/" + file).c_str());
    if (error) {
      report_track_file(file, error);
      ok = false;
    }
  }
  data_rescan();
  // When the restored track is the loaded one, files_changed flags it for reading again.
  if (track_loaded() && strcmp(track_state.folder, folder) == 0) track_state.files_changed = true;
  if (backup && size) snprintf(backup, size, "%s", target.c_str());
  if (ok) post_messagef("Shipped %.100s restored; your edit is in %.200s", name.c_str(), target.c_str());
  return ok;
}

int tracks_restore_shipped() {
  int restored = 0;
  // The list's folders are copied first: restoring changes nothing in it, but
  // the scan below asks the index again.
  std::vector<std::string> folders;
  for (int i = 0; i < track_list.count; i++) folders.push_back(track_list.names[i]);
  for (const std::string &f : folders)
    if (track_edited_copy(f.c_str()) && track_restore_shipped(f.c_str(), nullptr, 0)) restored++;
  if (restored == 0) post_message("No edited shipped track to restore");
  // Returns how many tracks were restored; a track whose restore fails is not counted.
  return restored;
}

// --- track.pov --------------------------------------------------------------------------------

void pov_identifier(const char *file_name, char *out, size_t size) {
  // Drops a leading '@' and the extension. begin keeps the last slash, which then becomes '_', so
  // "models/car.obj" gives "_car"; a name starting with a digit, such as "3d", gains a leading '_'
  // and becomes "_3d".
  if (!size) return;
  std::string name = file_name ? file_name : "";
  if (!name.empty() && name[0] == '@') name = name.substr(1);
  size_t slash = name.rfind('/');
  size_t begin = slash == std::string::npos ? 0 : slash;
  size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a folder name, so the rest of the name is kept.
  size_t end = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name.size() : dot;
  std::string id = end > begin ? name.substr(begin, end - begin) : std::string();
  for (char &c : id)
    if (!isalnum((unsigned char)c)) c = '_';
  bool digit = !id.empty() && isdigit((unsigned char)id[0]);
  snprintf(out, size, "%s%s", digit ? "_" : "", id.c_str());
}

bool editor_write_pov() {
  std::string target;
  if (!editor.ready || !personal_track_folder(&target)) {
    editor_set_status("Pov failed!");
    return false;
  }
  data_stream *s = data_save_begin((target + "track.pov").c_str());
  if (!s) {
    report_track_file("track.pov", data_save_error());
    editor_set_status("Pov failed!");
    return false;
  }
  char id[1100];
  bool ok = true;
  for (int32_t i = 0; i < statues.count; i++) {
    const statue &st = statues.items[i];
    const model *m = model_by_id(st.model);
    if (!m || !st.model_name) continue;
    // Only the first statue with a given model name that has a model declares it; later ones reuse
    // the identifier.
    bool seen = false;
    for (int32_t j = 0; j < i && !seen; j++)
      seen = statues.items[j].model_name && model_by_id(statues.items[j].model) &&
             strcmp(statues.items[j].model_name, st.model_name) == 0;
    if (seen) continue;
    pov_identifier(st.model_name, id, sizeof id);
    data_printf(s, "#declare %s = ", id);
    // ok gathers the model writers' failures and is passed to data_save_finish.
    ok = model_write_pov(m, s) && ok;
  }
  data_puts(s, "#declare statues = union {\n");
  for (int32_t i = 0; i < statues.count; i++) {
    const statue &st = statues.items[i];
    if (!model_by_id(st.model) || !st.model_name) continue;
    pov_identifier(st.model_name, id, sizeof id);
    data_printf(s, "\tobject {\n\t\t%s\n", id);
    // A name with a quote or backslash would break out of the scene's string.
    if (st.texture_name && st.texture_name[0] && !strpbrk(st.texture_name, "\"\\")) {
      const char *name = st.texture_name[0] == '@' ? st.texture_name + 1 : st.texture_name;
      size_t n = strlen(st.texture_name);
      // ".ppm" with at least one character before it selects ppm; any other name is treated as
      // png.
      const char *kind = n >= 5 && strcmp(st.texture_name + n - 4, ".ppm") == 0 ? "ppm" : "png";
      data_printf(s, "\t\ttexture { uv_mapping pigment { image_map { %s \"%s\"} } scale <1,-1,1> }\n", kind, name);
    }
    const float *o = st.orientation;
    // The nine orientation values are written in the order 0, 3, 6, 1, 4, 7, 2, 5, 8, the
    // transpose of their stored order, followed by a zero translation.
    data_printf(s, "\t\tmatrix <%f,%f,%f,%f,%f,%f,%f,%f,%f,0,0,0>\n", o[0], o[3], o[6], o[1], o[4], o[7], o[2], o[5],
                o[8]);
    data_printf(s, "\t\ttranslate <%f,%f,%f>\n\t}\n", st.x, st.y, st.z);
  }
  data_puts(s, "}\n#declare billboards = union {\n");
  for (int32_t i = 0; i < billboards.count; i++) {
    // Billboards without a name are not written.
    const char *name = billboards.names ? billboards.names[i] : nullptr;
    if (!name || !name[0]) continue;
    pov_identifier(name, id, sizeof id);
    const billboard &b = billboards.items[i];
    data_printf(s, "object {\n\t%s()\n\ttranslate <%f,%f,%f>\n}\n", id, b.x, b.y, b.z);
  }
  data_puts(s, "}\n#declare ground = height_field {\n\tpng \"terrain.png\"\n");
  // POV-Ray's height_field spans 0 to 1 on each axis. The z flip plus translate keeps it in 0 to
  // 1, then the scale and the min_height shift map the image's range onto the terrain's heights.
  data_printf(s, "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n\tscale <%f,%f,%f>\n", terrain.extent,
              terrain.max_height - terrain.min_height, terrain.extent);
  data_printf(s, "\ttranslate <0,%f,0>\n}\n", terrain.min_height);
  int error = data_save_finish(s, ok);
  if (error) report_track_file("track.pov", error);
  ok = error == 0;
  editor_set_status(ok ? "Pov!" : "Pov failed!");
  return ok;
}
