// Helpers for tests that step bikes with the generated collision shapes.
#pragma once
#include <ode/ode.h>

#include "test_env.h"

// Position and both velocities of a body are finite.
bool body_finite(dBodyID b);
// Copies the data kit's generated bike and rider shape files into the data
// root `home` and clears the shape cache; false when this build has not
// produced them.
bool install_generated_shapes(const temp_dir &home);
