// The frame that frame costs are compared against, drawn in the same run:
// 32,768 textured triangles covering the viewport (a 128 x 128 grid of quads,
// one mipmapped 256 x 256 texture, depth test, one glDrawElements), then
// glFinish. The benchmarks draw it between their measured frames and
// `--frame-stats` before a frame now and then, so that both give a frame's
// cost as a ratio to it on the machine as it is at that moment. Leaves the GL
// state as it found it (the depth buffer cleared, the colour painted over).
// Main thread; the renderer started.
#pragma once

void baseline_frame_draw(int width, int height);
