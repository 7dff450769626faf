#include <mutex>

#include "platform/devices.h"
#include "platform/input.h"
#include "platform/script.h"
#include "platform/video.h"

// The window's event queue: a ring in time order, oldest at head.
struct input_queue {
  input_event events[INPUT_QUEUE_SIZE];
  int head, count;
  std::mutex mutex;
};
static input_queue queue;

input_queue *input_event_queue() { return &queue; }

static input_event &at(int i) { return queue.events[(queue.head + i) % INPUT_QUEUE_SIZE]; }

bool input_queue_add(int32_t code, int32_t pressed, kv_time time) {
  std::lock_guard<std::mutex> lock(queue.mutex);
  if (queue.count >= INPUT_QUEUE_SIZE) return false;
  int i = queue.count++;
  at(i) = input_event{code, pressed, time};
  // Move back past every later event, so sources with their own stamps interleave.
  while (i > 0 && time_before(time, at(i - 1).time)) {
    input_event t = at(i - 1);
    at(i - 1) = at(i);
    at(i) = t;
    i--;
  }
  return true;
}

void input_queue_clear() {
  std::lock_guard<std::mutex> lock(queue.mutex);
  queue.head = queue.count = 0;
}

int input_queue_count() {
  std::lock_guard<std::mutex> lock(queue.mutex);
  return queue.count;
}

static bool take_if(bool any, kv_time t, input_event *out) {
  std::lock_guard<std::mutex> lock(queue.mutex);
  if (queue.count == 0) return false;
  if (!any && time_before(t, at(0).time)) return false;
  *out = at(0);
  queue.head = (queue.head + 1) % INPUT_QUEUE_SIZE;
  queue.count--;
  return true;
}

// Devices whose buttons are bound are polled only when the queue has nothing
// due, so a busy keyboard does not cost a device read per event.
bool input_next_event(kv_time t, input_event *out) {
  script_event_cutoff(&t);
  window_pump_events();
  if (take_if(false, t, out)) return true;
  devices_poll_flagged();
  return take_if(false, t, out);
}

bool input_next_event_any(input_event *out) {
  script_event_cutoff(nullptr);
  window_pump_events();
  if (take_if(true, kv_time{0, 0}, out)) return true;
  devices_poll_flagged();
  return take_if(true, kv_time{0, 0}, out);
}
