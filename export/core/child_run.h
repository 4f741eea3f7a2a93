#pragma once
// Runs some work in a child process of its own, so that a fault in a
// library it calls (a crash, a stray read, an abort, an endless loop) ends
// the child and never the program. The child hands its results back
// through a pipe; whatever it writes to stderr (a sanitizer's report, say)
// is caught rather than shown, and only its summary line is kept.
//
// The child is forked, not started afresh, so it needs no program of its
// own: it runs only the work and ends with _exit, so none of the parent's
// exit handlers run in it. Should a lock that another of the parent's
// threads held at the fork hold the child up, the quiet limit ends it.
#include <chrono>
#include <functional>
#include <string>

#include "platform/atomic_file.h"

namespace dabrix {

struct ChildOutcome {
  std::string output;       // everything the child wrote to its pipe
  bool finished = false;    // the work returned and the child exited with 0
  bool timed_out = false;   // no sign of life within the limit: it was killed
  bool overflowed = false;  // it wrote more than 1 GiB: it was killed
  int exit_code = -1;       // when it exited
  int signal = 0;           // when a signal ended it
  std::string messages;     // the end of what it wrote to stderr

  // Why the child did not finish, in a few words: "killed by signal 11
  // (Segmentation fault)", or the tool and kind of a sanitizer's summary
  // ("AddressSanitizer: heap-buffer-overflow in iconv"), ...
  std::string failure() const;
};

// Forks; the child runs work(fd) with fd the write end of the pipe, then
// exits with 0 (2 when work throws). The parent reads until the child
// ends; a child that writes nothing for quiet_limit, or more than 1 GiB,
// is killed. The child
// never outlives the parent and leaves no core file.
ChildOutcome run_in_child(const std::function<void(int fd)>& work, std::chrono::milliseconds quiet_limit);

// The child writes its answer with this; false when the pipe is gone.
using platform::write_all;

}  // namespace dabrix
