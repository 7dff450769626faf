// Axis handles and the absolute axis list. A handle names its device by code,
// so a handle outliving its device reads 0 instead of touching freed memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/devices.h"
#include "platform/devices_internal.h"
#include "platform/log.h"


// A handle stores the device's code, not a pointer, so a lookup after devices_close_all finds no
// device.
struct axis_handle {
  int32_t device_code;
  int32_t axis;
};

// Aliases are resolved first; both "Dev.axis[n]" and "Dev axis n" are accepted. The device is
// acquired only when its first handle opens, and open_count counts live handles.
axis_handle *axis_open(const char *name) {
  if (!name) return nullptr;
  name = alias_lookup(name);
  char device[DEVICE_NAME_LENGTH + 1];
  int axis;
  if (!scan_device_part(name, "axis", "axis", device, &axis) || axis < 0) return nullptr;
  input_device *d = device_find(device);
  if (!d || axis >= d->axis_count) return nullptr;
  if (d->open_count == 0 && !device_acquire(d)) return nullptr;
  axis_handle *h = (axis_handle *)malloc(sizeof *h);
  if (!h) return nullptr;
  h->device_code = d->code;
  h->axis = axis;
  d->open_count++;
  return h;
}

// Whichever device now holds that base code is used. The axis is checked again because that device
// may have fewer axes.
static input_device *handle_device(const axis_handle *h) {
  input_device *d = h ? device_by_code(h->device_code) : nullptr;
  return d && d->code == h->device_code && h->axis < d->axis_count ? d : nullptr;
}

// A relative axis returns the motion gathered since the last read and zeroes it. An absolute axis
// is refreshed through read_axis when the device has one; otherwise the last stored value is
// returned.
int32_t axis_read(axis_handle *h) {
  input_device *d = handle_device(h);
  if (!d) return 0;
  device_poll(d);
  if (d->relative) {
    int32_t v = d->axes[h->axis];
    d->axes[h->axis] = 0;
    return v;
  }
  if (d->ops && d->ops->read_axis) d->axes[h->axis] = d->ops->read_axis(d, h->axis);
  return d->axes[h->axis];
}

// The device is released when its last handle closes. The handle is freed even when its device is
// gone.
void axis_close(axis_handle *h) {
  if (!h) return;
  input_device *d = handle_device(h);
  if (d && d->open_count > 0 && --d->open_count == 0) device_release(d);
  free(h);
}

bool axis_is_relative(const axis_handle *h) {
  input_device *d = handle_device(h);
  return d && d->relative;
}

enum { AXIS_LIST_LIMIT = DEVICE_LIMIT * 4, AXIS_NAME_SIZE = 220 };

// Fixed room: the calibration watches a handful of pots, not thousands.
static char axis_names[AXIS_LIST_LIMIT][AXIS_NAME_SIZE];
// A list of pointers into axis_names, always ended by an empty string; one extra slot holds that
// end mark when the list is full.
static const char *axis_list[AXIS_LIST_LIMIT + 1] = {""};
static int axis_list_count;

// Each axis is named "Dev axis i", and names already listed are skipped. At the limit the rest of
// this device's axes are logged and dropped.
void absolute_axes_add(const input_device *d) {
  for (int i = 0; i < d->axis_count; i++) {
    char name[AXIS_NAME_SIZE];
    snprintf(name, sizeof name, "%.200s axis %d", d->name, i);
    bool known = false;
    for (int k = 0; k < axis_list_count && !known; k++) known = strcmp(axis_list[k], name) == 0;
    if (known) continue;
    if (axis_list_count == AXIS_LIST_LIMIT) {
      log_printf("Too many absolute axes; \"%s\" not watched\n", name);
      return;
    }
    log_printf("Adding axis \"%s\"\n", name);
    memcpy(axis_names[axis_list_count], name, sizeof name);
    axis_list[axis_list_count] = axis_names[axis_list_count];
    axis_list[++axis_list_count] = "";
  }
}

// Only the count and the end mark are reset; the name buffers are reused by later adds.
void absolute_axes_clear() {
  axis_list_count = 0;
  axis_list[0] = "";
}

const char *const *absolute_axis_names() { return axis_list; }
