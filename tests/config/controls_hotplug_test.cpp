// A device plugged in after start-up: only the bindings that failed resolve.
#include <gtest/gtest.h>

#include "../platform/fake_device.h"
#include "config/binding_text.h"
#include "config/controls.h"
#include "config/controls_hotplug.h"
#include "config/settings.h"
#include "platform/device_hotplug.h"
#include "platform/keys.h"

namespace {

TEST(controls_hotplug, a_late_pad_resolves_only_what_was_missing) {
  // Closing every device first means only the fake pads added here exist, so a binding to
  // "Joystick2" can't resolve until the late pad appears.
  devices_close_all();
  settings_defaults();
  action_table_reset();
  fake_hardware first, late;
  ASSERT_TRUE(add_fake_device("Joystick 1", &first, 2, 4));
  binding_parse(&settings.bindings[BIND_THROTTLE], "(0,1)Joystick1.axis[0]");
  binding_parse(&settings.bindings[BIND_LEFT], "(-0.0625,-0.9375)Joystick2.axis[0]");
  binding_parse(&settings.bindings[BIND_CLUTCH], "(k)Joystick2 button 1");
  controls_resolve();  // the wiring hooked controls_resolve_missing to new devices
  axis_handle *throttle = settings.bindings[BIND_THROTTLE].axis;
  ASSERT_NE(throttle, nullptr);
  EXPECT_EQ(settings.bindings[BIND_LEFT].axis, nullptr);
  // A key binding that found no device keeps key code -1, just as an axis binding keeps a null
  // handle.
  EXPECT_EQ(settings.bindings[BIND_CLUTCH].key_code, -1);

  ASSERT_TRUE(add_fake_device("Joystick 2", &late, 2, 4));
  // device_added_notify runs the hooked resolver: the throttle keeps its very handle, while the
  // two failed bindings now resolve to the late pad's axis and button 1.
  device_added_notify();
  EXPECT_EQ(settings.bindings[BIND_THROTTLE].axis, throttle);  // left alone
  EXPECT_NE(settings.bindings[BIND_LEFT].axis, nullptr);
  EXPECT_EQ(settings.bindings[BIND_CLUTCH].key_code, key_code("Joystick2.key[1]"));

  controls_release();
  devices_close_all();
}

}  // namespace
