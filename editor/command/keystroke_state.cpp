/*
 * Holds the single shared playback, recording and repeat state, with small functions to query or
 * clear it.
 */
#include "editor/command/keystroke_state.h"

#include "editor/command/input_state.h"

KeystrokeState keystrokes;

bool is_playback_active() { return keystrokes.playing; }
bool is_recording() { return keystrokes.recording; }

int poll_playback() {
  if (!keystrokes.playing) return 0;
  event_kind = 4;
  return 4;
}

// No reader installed gives 0, the same as the end of a pass.
int playback_next_key() { return keystrokes.next_playback_key ? keystrokes.next_playback_key() : 0; }

int key_repeat_count() { return keystrokes.repeat_count; }

// The recording flag and both hooks stay set.
void stop_playback_and_repeat() {
  keystrokes.playing = false;
  keystrokes.repeat_armed = false;
  keystrokes.repeat_count = 0;
}
