// The choices of the "Video Mode" setting: "Default Fullscreen" (0 x 0, the
// desktop's mode), "Windowed" (xres x yres), then "%dx%d" for every display
// mode of the first mode's depth, in the platform's order. Built once at
// start-up before the configuration is read; the strings live until exit.
#pragma once

void build_video_mode_list();
// The full-screen size of a choice (0 x 0 for entries 0 and 1 and out of range).
void video_mode_size(int index, int *width, int *height);
