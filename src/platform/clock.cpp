#include "platform/clock.h"
#include "platform/posix/clock_posix.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/options.h"

// The real clock lives in the POSIX backend.

static const clock_ops *installed_clock;

void clock_install(const clock_ops *ops) { installed_clock = ops; }

// "[stepped-clock:on]": time moves only by the program's own waits, which still
// sleep. A frame then lasts exactly what the loop grants it however slowly the
// machine draws it, so a script meets the same frames on a busy machine as on
// an idle one. Decided at the first reading, on the main thread at start-up.
static std::atomic<int64_t> stepped_us{-1};

static bool stepped() {
  // Read as text: option_flag logs a bad value, and the log reads the clock.
  static const bool on = [] {
    char value[8];
    const char *v = option_text("stepped-clock", "off", value, sizeof value);
    return !strcmp(v, "on") || !strcmp(v, "yes");
  }();
  if (on && stepped_us.load() < 0) {
    kv_time t = posix_time_now();
    int64_t unset = -1;
    stepped_us.compare_exchange_strong(unset, (int64_t)t.sec * 1000000 + t.usec);
  }
  return on;
}

kv_time input_time() {
  if (installed_clock) return installed_clock->now();
  if (!stepped()) return posix_time_now();
  int64_t us = stepped_us.load();
  return kv_time{(int32_t)(us / 1000000), (int32_t)(us % 1000000)};
}

void sleep_until(int32_t sec, int32_t usec) {
  if (installed_clock) {
    installed_clock->sleep(sec, usec);
    return;
  }
  if (stepped() && (sec > 0 || usec > 0)) stepped_us += (int64_t)sec * 1000000 + usec;
  posix_sleep_until(sec, usec);
}

double time_to_seconds(kv_time t) { return t.sec + t.usec * 1e-6; }

kv_time time_from_seconds(double s) {
  double whole = std::floor(s);
  kv_time t{(int32_t)whole, (int32_t)std::lround((s - whole) * 1e6)};
  if (t.usec >= 1000000) {
    t.sec++;
    t.usec -= 1000000;
  }
  return t;
}

bool time_before(kv_time a, kv_time b) { return a.sec < b.sec || (a.sec == b.sec && a.usec < b.usec); }

double clock_seconds() { return time_to_seconds(input_time()); }

void sleep_seconds(double s) {
  if (s <= 0) return;
  // Round up, so that a wait for less than a microsecond still passes time.
  long long us = (long long)std::ceil(s * 1e6);
  sleep_until((int32_t)(us / 1000000), (int32_t)(us % 1000000));
}

double thread_cpu_seconds() { return posix_thread_cpu_seconds(); }
double process_cpu_seconds() { return posix_process_cpu_seconds(); }
double precise_seconds() { return posix_precise_seconds(); }
bool process_memory(int64_t *resident, int64_t *peak) { return posix_process_memory(resident, peak); }
