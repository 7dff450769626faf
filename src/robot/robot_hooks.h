// What the robot code offers the simulation's hooks; each program's wiring
// installs it (sim/collisions.h, forget_followed_lines_hook).
#pragma once

// A collision disturbs the slot's run: the lines its robot was following
// must not be credited from it, so its followed-line records are cleared.
void forget_followed_lines(int slot);
