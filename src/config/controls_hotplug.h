// Bindings that name a device plugged in after start-up. Only the bindings that
// did not resolve are retried: resolving everything again would drop the
// values of controls being held. Main thread only.
#pragma once

// Resolves the key codes and axes still missing; the game's wiring hooks it
// to the platform's device-added notice (device_added_hook_set).
void controls_resolve_missing();
