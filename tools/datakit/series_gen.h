// The game's default points series, "korvath_cup.series", written at the top
// of the staging tree: nine opponents drawn from all three racing
// personalities of the built-in roster, one single-moto round on every track
// of the kit in the kit's order.
#pragma once
#include <string>

extern const char KIT_SERIES_FILE[];
// The file's text (the same bytes on every run).
std::string series_text();
// Writes it into root (ending in "/"); false when it can't.
bool series_generate(const std::string &root);
