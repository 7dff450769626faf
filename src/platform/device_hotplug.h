// Devices plugged in after start-up. The roll call and the resolution of the
// bindings happen once at start-up; a backend that adds a device later calls
// device_added_notify, and the hook (filled in by the layer that owns the
// bindings) retries whatever did not resolve. Main thread only.
#pragma once

void device_added_hook_set(void (*hook)());
bool device_added_hook_installed();
void device_added_notify();
