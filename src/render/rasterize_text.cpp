#include "render/rasterize_text.h"

void rasterize_text(unsigned char *, int, int, const char *) {}
