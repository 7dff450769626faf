// Where a key event goes once the loop has taken it from the queue. Every
// event first updates the riding actions' key values and the left-button flag
// (so a key released under a menu is not left held); then the consumers of
// `key_consumers` are offered it in order until one takes it:
//   calibration       a binding being set takes every press
//   console and chat  the open chat line takes its keys; the chat key opens it
//   menu              "esc" opens or closes the menu; an open menu takes every event
//   editor            the editor's own keys, in the editor view
//   camera            the view key, previous and next bike
//   riding            pause, single step, demo rewind and skip, screenshot
// A new consumer goes where its keys must win over the ones below it. Once the
// menu screen changed during a frame, that frame's further presses are dropped
// (the character after the chat key, the 13 after "enter" on "Quit").
// Main thread only.
#pragma once
#include <cstdint>

struct key_event {
  int32_t code;
  int32_t pressed;  // 1 press, 0 release
};

struct key_consumer {
  const char *name;
  // True when the event is taken: the consumers below never see it.
  bool (*take)(const key_event &e);
};

enum { KEY_CONSUMER_COUNT = 6 };
extern const key_consumer key_consumers[KEY_CONSUMER_COUNT];

// Handles one input event during a tick; returns the consumer that took it,
// nullptr when none did or the press was dropped.
const key_consumer *route_event(int32_t code, int32_t pressed);
