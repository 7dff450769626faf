// Small generated tracks for tests that ride on level ground: a square of
// flat dirt, 2 ft between height samples, 2^(size_shift+1) + 1 samples a side
// (size_shift 5: 128 ft, 6: 256 ft), one tile kind, and the timing gates given
// as the text of a "timing_gates" file.
#pragma once
#include <string>

// Writes track folder `name` under the data root; false when a file can't be
// written.
bool write_flat_track(const std::string &root, const std::string &name, int size_shift, const std::string &gates);

// Gates for a 128 ft square: six start places in a row at z = 100 facing -z,
// then `checkpoints` (1..3) gates 8 ft wide straight ahead at z = 80, 50, 20,
// every lap through them in order.
std::string flat_track_gates(int checkpoints);
