// A small generated track for the rides that meet the terrain's edge: a
// 256 ft square of flat dirt. The one start position faces -z; gate 0 lies
// straight ahead and faces the bend towards gate 1, 70 ft off to the right,
// so a rider holding only the throttle passes gate 0, misses gate 1 and
// meets the fence at z = 8. A lap is the two gates.
#pragma once
#include <string>

// Writes the track folder `name` under the data root.
void write_bend_track(const std::string &root, const std::string &name = "bend");
