// Ctrl-C and SIGTERM end the game the way the menus' Quit does: the main loop
// sees the quit flag and the normal shutdown runs. A closed pipe is a failed
// write, not a signal.
#include <signal.h>

#include "platform/video.h"

static void on_quit_signal(int) { request_quit(); }

void install_quit_signals() {
  struct sigaction sa = {};
  sa.sa_handler = on_quit_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A reader of the recorded video that goes away ("| head") must not end the
  // game before it saves: the failed write says so instead.
  signal(SIGPIPE, SIG_IGN);
}
