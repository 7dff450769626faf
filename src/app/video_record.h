// "--record-video": each drawn frame as a raw PPM picture on standard output,
// top row first. Only frames go to standard output. A reader that goes away
// (the game ignores SIGPIPE) or any failed write stops the recording with one
// message; the game goes on and shuts down as usual. Main thread only.
#pragma once

// Writes the frame buffer's pixels when recording is on; false once stopped.
bool video_record_frame(int width, int height);
