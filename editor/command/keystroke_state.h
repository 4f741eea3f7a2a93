#pragma once
// Playback, recording and [repeat key] as the input routine, the dispatcher
// and the interpreter see them. The keystroke recorder (editor/recorder)
// owns the files: it installs the reader of the playback file and the
// writer of the recording, and raises the flags.

struct KeystrokeState {
  bool playing = false;       // a playback runs
  bool recording = false;     // %InRecord
  int repeat_count = 0;       // [repeat key]: -1 for ever, n > 0 n more runs
  bool repeat_armed = false;  // [repeat key] was just answered
  // The next key of the playback file, or 0 at the end of a pass.
  int (*next_playback_key)() = nullptr;
  // Writes a key read from the keyboard; -1 refuses it.
  int (*record_key)(int code) = nullptr;
};
extern KeystrokeState keystrokes;
bool is_playback_active();
bool is_recording();
// During playback the event kind becomes 4 and 4 is returned, else 0.
int poll_playback();
int playback_next_key();
int key_repeat_count();
// After a failed macro: no playback, no repeat.
void stop_playback_and_repeat();
