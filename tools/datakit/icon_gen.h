// The desktop icon, drawn by the generator like every other picture: RGBA,
// transparent outside a rounded square. Never part of the game's archive.
#pragma once
#include <string>

#include "picture.h"

kit_picture icon_draw(int size);
// Writes korvath-48.png, korvath-128.png and korvath-256.png into dir.
bool icon_write_all(const std::string &dir);
