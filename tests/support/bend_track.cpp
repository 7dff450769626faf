/*
 * Writes the bend track as a flat 256 ft square whose timing gates are passed in as literal text.
 */
#include "support/bend_track.h"

#include "support/flat_track.h"

void write_bend_track(const std::string &root, const std::string &name) {
  write_flat_track(root, name, 6,
                   "startinggate:\n[128 0 230] 0\n"
                   "checkpoints:\n20 [128 0 180] [0.707 0 -0.707]\n20 [198 0 110] [0.707 0 -0.707]\n"
                   "firstlap:\n0 1\nnormallap:\n0 1\n");
}
