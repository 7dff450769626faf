// The POSIX clock behind platform/clock.h: the monotonic time since start and
// a sleep to an absolute time. Thread-safe.
#pragma once
#include <cstdint>

#include "platform/clock.h"

kv_time posix_time_now();
void posix_sleep_until(int32_t sec, int32_t usec);
double posix_thread_cpu_seconds();
double posix_process_cpu_seconds();
double posix_precise_seconds();
bool posix_process_memory(int64_t *resident, int64_t *peak);
