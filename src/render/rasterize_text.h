// Paints text into an RGBA picture (level 0 only) with the digit fonts. The
// fonts arrive with the text renderer; until then nothing is painted, so
// text textures stay transparent. Main thread only.
#pragma once

void rasterize_text(unsigned char *rgba, int width, int height, const char *text);
