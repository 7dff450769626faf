// The per-frame record `--frame-stats FILE` writes: one line a pass of the
// main loop (wall time, process CPU, the main thread's CPU, ticks run, bikes drawn, triangles, draw
// calls, texture binds, resident memory), and at the end a summary (frames,
// frames a second, median and 95th-percentile frame time, the longest frame
// overall and after the gate drop, the main thread's median CPU a frame and
// its longest after the gate drop against it (a long wall time on a loaded
// machine may be other programs'; a long main-thread time is the program's),
// peak memory, and resident memory at the
// gate drop, its highest after it and at the end: a race's memory should stay
// flat once the gate has dropped), and the racing passes' median process CPU
// as a ratio to that of the baseline frame (render/baseline_frame.h), drawn
// before one frame in 30 and left out of that pass's line. Times are
// measured between successive passes, so a pass's line covers drawing, sound
// and its ticks. Main thread only.
#pragma once
#include <cstdint>
#include <cstdio>

// Opens FILE and writes its heading; false (and a message) when it can't.
bool frame_stats_open(const char *path);
bool frame_stats_active();
// The end of one pass: `ticks` run in it, the render statistics of its frame;
// `gate_dropped` once the race is under way (its first such pass marks the
// gate drop).
void frame_stats_pass(int32_t ticks, bool gate_dropped);
// At the start of a frame drawing the world: one pass in 30 draws the
// baseline frame into the viewport first (the frame then paints over it) and
// keeps its cost apart.
void frame_stats_baseline(int width, int height);
// Writes the summary (also to the log) and closes the file.
void frame_stats_close();

// The summary over frame times in seconds (sorted in place).
struct frame_summary {
  int64_t frames;
  double seconds;       // the frames' total
  double fps;           // frames / seconds
  double median, p95, longest;
};
frame_summary frame_summary_of(double *times, int64_t count);
