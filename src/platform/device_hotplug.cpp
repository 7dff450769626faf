/*
 * Keeps one hook that device_added_notify calls; with none set, a notice does nothing.
 */
#include "platform/device_hotplug.h"

static void (*added_hook)();

void device_added_hook_set(void (*hook)()) { added_hook = hook; }
bool device_added_hook_installed() { return added_hook != nullptr; }

void device_added_notify() {
  if (added_hook) added_hook();
}
