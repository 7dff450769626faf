// korvath-view --turntable: the kit's bikes with their riders and its statues,
// each from 8 angles round it, as one PNG of `w` x `h` cells (a row per
// model). Needs the window open and the renderer started; loads no track.
// Returns the program's exit code.
#pragma once

int turntable_draw(const char *out, int w, int h);
