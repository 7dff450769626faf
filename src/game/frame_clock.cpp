/*
 * Paces frames. frame_time_grant waits until a frame is due and returns the seconds to simulate,
 * and scale_to_server speeds up or slows down a frame's time by how far the server's tick leads
 * ours.
 */
#include "game/frame_clock.h"

#include "config/settings.h"
#include "platform/clock.h"

static void widen(double *shortest, double *longest, double elapsed) {
  if (shortest && elapsed < *shortest) *shortest = elapsed;
  if (longest && elapsed > *longest) *longest = elapsed;
}

// With a frame lock it returns exactly one lock period even when late. Otherwise it returns the
// real elapsed time, at least one tick and capped at 0.125 s. Warp grants 100 ticks.
double frame_time_grant(double *now, double previous, float lock_fps, bool warp, double *shortest, double *longest) {
  const double tick = settings.tick_length;
  double elapsed = *now - previous;
  if (lock_fps > 0) {
    if (elapsed < 1.0 / lock_fps) {
      sleep_seconds(1.0 / lock_fps - elapsed);
      *now = clock_seconds();
    }
    widen(shortest, longest, elapsed);
    return 1.0 / lock_fps;
  }
  widen(shortest, longest, elapsed);
  if (warp) return 100 * tick;
  while (elapsed < tick) {
    sleep_seconds(tick - elapsed);
    *now = clock_seconds();
    elapsed = *now - previous;
  }
  return elapsed < 0.125 ? elapsed : 0.125;
}

static double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

double scale_to_server(double frame_dt, int32_t server_tick, int32_t tick, int32_t start_tick) {
  double lead = (double)((int64_t)server_tick - tick - 1) * settings.tick_length;
  if (lead < 0) return frame_dt * (0.5 + 0.5 * clamp01(lead + 1));
  if (tick < start_tick) return frame_dt * (1 + 3 * clamp01(lead));
  return frame_dt * (1 + clamp01(8 * lead) / 8);
}
