// Bindings that name a device plugged in after start-up. Only the bindings that
// did not resolve are retried: resolving everything again would drop the
// values of controls being held. Main thread only.
#pragma once

// Resolves the key codes and axes still missing.
void controls_resolve_missing();
// Hooks controls_resolve_missing to the platform's device-added notice.
void controls_watch_hotplug();
