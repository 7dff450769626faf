// Shared between the device modules (devices, devices_axes, input_aliases);
// not for use outside platform. Main thread only.
#pragma once
#include "platform/devices.h"

// Device life: reading a polled device, taking it from and giving it back to
// the system.
void device_poll(input_device *d);
bool device_acquire(input_device *d);
void device_release(input_device *d);
// Splits "device.key3" / "device key 3" style names: the device part and the
// number; false when the name has neither form.
bool scan_device_part(const char *name, const char *dotted, const char *spaced, char *device, int *number);
// The table of absolute axes, kept for calibration.
void absolute_axes_add(const input_device *d);
void absolute_axes_clear();
// The input name aliases.
void aliases_clear();
