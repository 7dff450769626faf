/*
 * Records the time and memory of each main-loop pass to a text file and summarizes them when the
 * file is closed. One file-scope state, fs, holds the open file, the previous pass's wall,
 * process-CPU and main-thread-CPU readings, and the sample vectors. frame_stats_open resets that
 * state; frame_stats_pass takes new readings, stores the differences and writes one line.
 * frame_stats_baseline times an extra baseline frame and hides its cost from the next pass, and
 * frame_stats_close writes the summary and releases the file. Every entry point does nothing while
 * no file is open.
 */
#include "app/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/message_log.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "render/baseline_frame.h"
#include "render/frame.h"
#include "render/render_stats.h"

namespace {

struct frame_stats_state {
  FILE *file;
  // These are the readings at the end of the previous pass; each pass's figures are differences
  // from them.
  double last_wall, last_cpu, last_main;
  std::vector<double> times, main_times;
  int64_t drop_frame;  // the first pass after the gate drop, 1-based; 0 before it
  // drop_resident is resident memory at the drop pass; highest_after_drop is the most seen from
  // that pass on.
  int64_t drop_resident, highest_after_drop;
  double longest_after_drop;
  // The main thread's own CPU: a frame long on it is the program's doing,
  // where a long wall time on a loaded machine may be other programs'.
  double longest_main_after_drop;
  // This is the 1-based pass number where longest_main_after_drop was seen.
  int64_t longest_main_frame;
  // Process CPU of the racing passes and of the baseline frames drawn.
  std::vector<double> racing_cpu, baseline_cpu;
  // Counts down the calls left before the next baseline frame is drawn.
  int64_t passes_to_baseline;
};
// Zero-initialized at file scope, so the file starts null and all calls are inert until open.
frame_stats_state fs;

// Divides by 1048576, so 3145728 bytes gives 3.0.
double megabytes(int64_t bytes) { return (double)bytes / (1024.0 * 1024.0); }

}  // namespace

frame_summary frame_summary_of(double *times, int64_t count) {
  frame_summary s = {};
  // Empty input returns all zeros, with no sort or indexing.
  if (count <= 0) return s;
  std::sort(times, times + count);
  s.frames = count;
  for (int64_t i = 0; i < count; i++) s.seconds += times[i];
  s.fps = s.seconds > 0 ? (double)count / s.seconds : 0;
  // With 4 frames the median is the average of times[1] and times[2]; with 5 frames it is
  // times[2].
  s.median = count % 2 ? times[count / 2] : 0.5 * (times[count / 2 - 1] + times[count / 2]);
  // Nearest rank: the smallest time at least 95 % of the frames don't exceed.
  int64_t rank = (int64_t)std::ceil(0.95 * (double)count);
  // With 40 frames the rank is ceil(38) = 38, giving times[37]; the clamp keeps the index within
  // 0..count−1.
  s.p95 = times[std::clamp<int64_t>(rank, 1, count) - 1];
  s.longest = times[count - 1];
  return s;
}

bool frame_stats_open(const char *path) {
  // Closing first writes the summary of any file already open before the new one replaces it.
  frame_stats_close();
  fs.file = fopen(path, "w");
  if (!fs.file) {
    post_messagef("Can't write \"%s\"", path);
    return false;
  }
  fprintf(fs.file,
          "# frame wall_ms cpu_ms main_ms ticks bikes triangles draw_calls texture_binds rss_mb heap_mb heap_free_mb\n");
  fs.times.clear();
  fs.times.reserve(1 << 16);
  fs.main_times.clear();
  fs.main_times.reserve(1 << 16);
  fs.drop_frame = fs.drop_resident = fs.highest_after_drop = 0;
  fs.longest_after_drop = fs.longest_main_after_drop = 0;
  fs.longest_main_frame = 0;
  fs.racing_cpu.clear();
  fs.baseline_cpu.clear();
  fs.passes_to_baseline = 0;
  // Starting the readings here means the first pass is measured from the moment the file was
  // opened.
  fs.last_wall = precise_seconds();
  fs.last_cpu = process_cpu_seconds();
  fs.last_main = thread_cpu_seconds();
  return true;
}

bool frame_stats_active() { return fs.file != nullptr; }

void frame_stats_pass(int32_t ticks, bool gate_dropped) {
  if (!fs.file) return;
  double wall = precise_seconds(), cpu = process_cpu_seconds(), main = thread_cpu_seconds();
  double dw = wall - fs.last_wall, dc = cpu - fs.last_cpu, dm = main - fs.last_main;
  fs.last_wall = wall, fs.last_cpu = cpu, fs.last_main = main;
  fs.times.push_back(dw);
  fs.main_times.push_back(dm);
  int64_t resident = 0, peak = 0;
  process_memory(&resident, &peak);
  if (gate_dropped) {
    if (!fs.drop_frame) {
      // times was just appended, so its size is this pass's 1-based number.
      fs.drop_frame = (int64_t)fs.times.size();
      fs.drop_resident = resident;
    } else {
      // The drop pass itself holds the wait for the gate, not a racing frame.
      fs.longest_after_drop = std::max(fs.longest_after_drop, dw);
      fs.racing_cpu.push_back(dc);
      if (dm > fs.longest_main_after_drop) {
        fs.longest_main_after_drop = dm;
        fs.longest_main_frame = (int64_t)fs.times.size();
      }
    }
    // The highest resident value includes the drop pass itself.
    fs.highest_after_drop = std::max(fs.highest_after_drop, resident);
  }
  int64_t heap = 0, heap_free = 0;
  heap_figures(&heap, &heap_free);
  fprintf(fs.file, "%lld %.3f %.3f %.3f %d %d %lld %d %d %.1f %.1f %.1f\n", (long long)fs.times.size(), 1e3 * dw,
          1e3 * dc, 1e3 * dm, (int)ticks, (int)render_stats.bikes, (long long)(render_stats.triangles + render_stats.ground_triangles),
          (int)render_stats.draw_calls, (int)render_stats.texture_binds, megabytes(resident), megabytes(heap),
          megabytes(heap_free));
}

void frame_stats_baseline(int width, int height) {
  // The post-decrement runs only once the file is open and rendering is ready. After a draw the
  // counter is 29; the next 29 calls bring it down to 0 and return, and the 30th call sees 0,
  // draws and resets it. After open the counter is 0, so the first ready call draws.
  if (!fs.file || !render_ready() || fs.passes_to_baseline-- > 0) return;
  fs.passes_to_baseline = 29;
  // What the last frame left queued belongs to the pass, not the baseline.
  frame_finish();
  const double w0 = precise_seconds(), c0 = process_cpu_seconds(), m0 = thread_cpu_seconds();
  baseline_frame_draw(width, height);
  const double dw = precise_seconds() - w0, dc = process_cpu_seconds() - c0, dm = thread_cpu_seconds() - m0;
  fs.baseline_cpu.push_back(dc);
  // Moving the last readings forward by the baseline's cost removes that cost from the next pass's
  // differences.
  fs.last_wall += dw, fs.last_cpu += dc, fs.last_main += dm;
}

void frame_stats_close() {
  if (!fs.file) return;
  // These calls sort the samples in place; that is harmless because the samples are discarded
  // below.
  frame_summary s = frame_summary_of(fs.times.data(), (int64_t)fs.times.size());
  frame_summary m = frame_summary_of(fs.main_times.data(), (int64_t)fs.main_times.size());
  int64_t resident = 0, peak = 0;
  process_memory(&resident, &peak);
  char line[1024];
  int n = snprintf(line, sizeof line,
                   "frames %lld, %.2f fps, median %.3f ms, 95th percentile %.3f ms, longest %.3f ms, main thread median "
                   "%.3f ms, peak memory %.1f MB",
                   (long long)s.frames, s.fps, 1e3 * s.median, 1e3 * s.p95, 1e3 * s.longest, 1e3 * m.median,
                   megabytes(peak));
  // The drop figures are appended only when the first part fit, with n as the write offset.
  if (fs.drop_frame && n > 0 && n < (int)sizeof line)
    snprintf(line + n, sizeof line - n,
             ", gate drop at frame %lld, longest after it %.3f ms (%.2f x median), longest on the main thread after it "
             "%.3f ms at frame %lld (%.2f x its median), resident at the gate drop %.1f MB, highest after it %.1f MB, "
             "at the end %.1f MB",
             (long long)fs.drop_frame, 1e3 * fs.longest_after_drop,
             s.median > 0 ? fs.longest_after_drop / s.median : 0.0, 1e3 * fs.longest_main_after_drop,
             (long long)fs.longest_main_frame, m.median > 0 ? fs.longest_main_after_drop / m.median : 0.0,
             megabytes(fs.drop_resident), megabytes(fs.highest_after_drop), megabytes(resident));
  // A truncated snprintf returns more than it wrote, so the real length is measured again.
  n = (int)strlen(line);
  // The CPU ratio needs at least one racing pass and one baseline frame.
  if (!fs.racing_cpu.empty() && !fs.baseline_cpu.empty() && n < (int)sizeof line) {
    frame_summary racing = frame_summary_of(fs.racing_cpu.data(), (int64_t)fs.racing_cpu.size());
    frame_summary base = frame_summary_of(fs.baseline_cpu.data(), (int64_t)fs.baseline_cpu.size());
    snprintf(line + n, sizeof line - n,
             ", racing frames' median CPU %.3f ms, the baseline frame's %.3f ms (median of %lld), %.2f x baseline",
             1e3 * racing.median, 1e3 * base.median, (long long)base.frames,
             base.median > 0 ? racing.median / base.median : 0.0);
  }
  // The summary starts with "#", like the heading line.
  fprintf(fs.file, "# %s\n", line);
  fclose(fs.file);
  fs.file = nullptr;
  fs.times.clear();
  fs.main_times.clear();
  fs.racing_cpu.clear();
  fs.baseline_cpu.clear();
  log_printf("Frame statistics: %s\n", line);
}
