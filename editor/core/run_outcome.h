#pragma once
// The outcome of one run of the editor: what it failed to do. Every
// command that could not write, move, print, transfer or send something
// notes it here with the file or server and the reason; a batch run, a
// headless run and the window all read this one record, so a failure
// counts the same in each of them, whatever error number the last command
// left behind.
#include <string>
#include <string_view>
#include <vector>

struct RunFailure {
  std::string text;    // "[command] file: reason" (Big5), or a sentence that names both
  bool shown = false;  // already given to the user (a box a run without a window printed)
};

// Notes a failure of the run. shown: the user was already told in these
// words (a box), so a run without a window does not print it again.
void note_run_failure(std::string_view text, bool shown = false);
// Whether anything this run was asked to do did not happen.
bool run_failed();
const std::vector<RunFailure>& run_failures();
// A fresh run (the engine's start).
void reset_run_outcome();
