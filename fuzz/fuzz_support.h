// Shared by the fuzz targets: a private data root in a temporary folder, the
// input written there as a file (or split into the files of a folder) and
// read back through the game's own data layer and readers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The data root (KV_HOME and XDG_DATA_HOME point into it), ending in "/".
const std::string &fuzz_root();
// Writes bytes to root + name (folders made); the full path.
std::string fuzz_put(const char *name, const uint8_t *data, size_t size);
// Splits the input at each "\n====\n" into at most `count` parts.
std::vector<std::string> fuzz_split(const uint8_t *data, size_t size, size_t count);
// Removes root + name.
void fuzz_remove(const char *name);
