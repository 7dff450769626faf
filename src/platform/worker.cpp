/*
 * Runs one job on a thread of its own; the thread stores done with release order after the job
 * returns, and worker_done loads it with acquire, so the job's writes are visible once it reports
 * true. A null worker counts as done.
 */
#include "platform/worker.h"

#include <atomic>
#include <new>
#include <system_error>
#include <thread>

struct worker {
  std::thread thread;
  std::atomic<bool> done{false};
};

worker *worker_start(void (*job)(void *context), void *context) {
  if (!job) return nullptr;
  worker *w = new (std::nothrow) worker;
  if (!w) return nullptr;
  try {
    w->thread = std::thread([w, job, context] {
      job(context);
      w->done.store(true, std::memory_order_release);
    });
  } catch (const std::system_error &) {
    delete w;
    return nullptr;
  }
  return w;
}

bool worker_done(const worker *w) { return !w || w->done.load(std::memory_order_acquire); }

void worker_join(worker *w) {
  if (!w) return;
  if (w->thread.joinable()) w->thread.join();
  delete w;
}
