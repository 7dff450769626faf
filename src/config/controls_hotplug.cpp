/*
 * Retries bindings left unresolved: a key name without a code and an axis name without an open
 * handle are looked up again, and each one that now resolves is logged. Bindings that already
 * resolved are left untouched.
 */
#include "config/controls_hotplug.h"

#include "config/settings.h"
#include "platform/devices.h"
#include "platform/keys.h"
#include "platform/log.h"

void controls_resolve_missing() {
  for (binding_item &b : settings.bindings) {
    if (b.key_name[0] && b.key_code < 0) {
      b.key_code = key_code(b.key_name);
      if (b.key_code >= 0) log_printf("Resolved \"%s\" for %s\n", b.key_name, b.label ? b.label : "a control");
    }
    if (b.axis_name[0] && !b.axis) {
      b.axis = axis_open(b.axis_name);
      if (b.axis) log_printf("Resolved \"%s\" for %s\n", b.axis_name, b.label ? b.label : "a control");
    }
  }
}
