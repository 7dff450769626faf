// The system clock: CLOCK_MONOTONIC read at millisecond resolution, which is
// what the log prefix and the event stamps are defined on.
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "platform/clock.h"
#include "platform/posix/clock_posix.h"

// The nanoseconds are cut to whole milliseconds before they become microseconds, so the stamp
// moves in steps of 1000 µs: tv_nsec 123456789 gives ms 123 and usec 123000. The seconds of the
// monotonic clock are narrowed to int32_t.
kv_time posix_time_now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  int32_t ms = (int32_t)(ts.tv_nsec / 1000000);
  return kv_time{(int32_t)ts.tv_sec, ms * 1000};
}

// Unlike posix_time_now, this keeps full microseconds, so the wait in posix_sleep_until ends
// within a microsecond of the deadline rather than on a millisecond step.
static bool before_now(kv_time deadline) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  kv_time now{(int32_t)ts.tv_sec, (int32_t)(ts.tv_nsec / 1000)};
  return time_before(now, deadline);
}

// The arguments are taken as a span measured from this call's first clock read, not as an absolute
// time; a span of zero or less returns at once.
void posix_sleep_until(int32_t sec, int32_t usec) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  long long start_us = (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
  long long want_us = (long long)sec * 1000000 + usec;
  if (want_us <= 0) return;
  long long end_us = start_us + want_us;
  kv_time deadline{(int32_t)(end_us / 1000000), (int32_t)(end_us % 1000000)};
  // All but the last millisecond is slept, and the rest is spent yielding until the deadline
  // passes: a span of 16000 µs naps 15000 µs and then yields for about 1000 µs. Spans of 1000 µs
  // or less only yield.
  long long nap_us = want_us - 1000;
  if (nap_us > 0) {
    timespec nap{(time_t)(nap_us / 1000000), (long)(nap_us % 1000000) * 1000};
    nanosleep(&nap, nullptr);
  }
  while (before_now(deadline)) sched_yield();
}

// 0 when the per-thread CPU clock can't be read.
double posix_thread_cpu_seconds() {
  timespec t;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

double posix_process_cpu_seconds() {
  timespec t;
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

double posix_precise_seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Linux reports both in /proc/self/status, in kB.
bool posix_process_memory(int64_t *resident, int64_t *peak) {
  *resident = *peak = 0;
  // The kB figures are scaled by 1024. The result is false when the file can't be opened or no
  // positive VmRSS line is found; a missing VmHWM line leaves the peak at 0.
  FILE *f = fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  long long kb;
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, "VmRSS:", 6) == 0 && sscanf(line + 6, "%lld", &kb) == 1) *resident = (int64_t)kb * 1024;
    if (strncmp(line, "VmHWM:", 6) == 0 && sscanf(line + 6, "%lld", &kb) == 1) *peak = (int64_t)kb * 1024;
  }
  fclose(f);
  return *resident > 0;
}
