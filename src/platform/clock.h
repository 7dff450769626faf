// The system's millisecond clock and sleeping. Times are (seconds, microseconds)
// pairs compared as such. Tests may install a fake clock; it replaces both the
// reading and the sleeping, so a sleep simply advances the fake time. With the
// option "[stepped-clock:on]" the clock moves only by the program's sleeps (which
// still sleep): a scripted run meets the same frames however busy the machine.
#pragma once
#include <cstdint>

struct kv_time {
  int32_t sec;
  int32_t usec;
};

kv_time input_time();
// Sleeps for (sec, usec) from now: the OS sleep for 1 ms less, then yields
// until the moment has passed.
void sleep_until(int32_t sec, int32_t usec);

double time_to_seconds(kv_time t);
kv_time time_from_seconds(double s);
bool time_before(kv_time a, kv_time b);  // a strictly earlier than b
double clock_seconds();                  // input_time() as seconds
void sleep_seconds(double s);            // sleep_until for a length in seconds
// CPU seconds the calling thread has used (never the fake clock): for
// profiles that must not count other programs' time on a loaded machine.
double thread_cpu_seconds();
// CPU seconds of the whole process, every thread (never the fake clock).
double process_cpu_seconds();
// The monotonic clock at full resolution (never the fake clock): for
// measuring, not for pacing.
double precise_seconds();
// The process's resident memory now and at its peak, in bytes; false (both 0)
// where the system doesn't say.
bool process_memory(int64_t *resident, int64_t *peak);

struct clock_ops {
  kv_time (*now)();
  void (*sleep)(int32_t sec, int32_t usec);
};
// nullptr restores the real clock.
void clock_install(const clock_ops *ops);
