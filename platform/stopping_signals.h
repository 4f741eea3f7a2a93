#pragma once
// What the signals that end a program (SIGTERM at logout, SIGINT from the
// terminal, SIGHUP when it closes, and the other signals whose default is
// to end the process) may not leave behind: the temporary file of a write
// on its way is removed first, and a write that must not stop halfway (a
// file written in place) is finished before the signal ends the process.
//
// One handler serves every program of the suite. It is installed on first
// use for each of these signals the program leaves at their default; a
// signal the program ignores (nohup) or handles itself stays so. What it
// does in the handler is only what a handler may do: unlink the names
// recorded, then end the process as the signal would have.
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

// While registered, the file is removed when a signal ends the process
// (which the signal then ends as it would have). Up to 16 files at once:
// the slot to forget it by, or -1 when none is free (the file is then
// removed by its owner, or swept by a later run). forget_on_signal once
// the file is gone or kept.
int remove_on_signal(const std::filesystem::path& file);
// The same for the name in the folder open as dir, which must stay open
// while the name is registered: a folder held by its descriptor is
// reached without its path.
int remove_on_signal_at(int dir, const std::string& name);
void forget_on_signal(int slot);
// Runs make, which makes a file, names it in name and returns its
// descriptor (-1: it made none), and registers the file (name, in the
// folder open as dir; AT_FDCWD for a path) in the same step: a signal that
// would end the program between the two waits until the file is
// registered, so that none is left that nobody knew of. The descriptor;
// slot is the registration's (-1: none).
int make_removed_on_signal(int dir, std::string& name, const std::function<int()>& make, int& slot);

// A file registered with remove_on_signal for as long as this lives: the
// temporary file of a write, which is renamed or removed before its end.
class RemovedOnSignal {
 public:
  explicit RemovedOnSignal(const std::filesystem::path& file) : slot_(remove_on_signal(file)) {}
  RemovedOnSignal(int dir, const std::string& name) : slot_(remove_on_signal_at(dir, name)) {}
  // Made by make and registered in one step (make_removed_on_signal); its
  // descriptor in fd.
  RemovedOnSignal(int dir, std::string& name, const std::function<int()>& make, int& fd)
      : fd_made_(make_removed_on_signal(dir, name, make, slot_)) {
    fd = fd_made_;
  }
  ~RemovedOnSignal() { forget_on_signal(slot_); }
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

 private:
  int slot_ = -1;
  int fd_made_ = -1;
};

// While one of these lives (in any thread), a signal that would end the
// process is held back: the work in hand (a file written in place, its
// old text put back, the record of it removed) is finished first. When
// the last one goes, a signal that came meanwhile ends the process as it
// would have, its registered files removed. SIGKILL cannot be held: what
// it cuts short is for the next start to find.
class StoppingSignalsHeld {
 public:
  StoppingSignalsHeld();
  ~StoppingSignalsHeld();
  StoppingSignalsHeld(const StoppingSignalsHeld&) = delete;
  StoppingSignalsHeld& operator=(const StoppingSignalsHeld&) = delete;
};

// The signal that came while a StoppingSignalsHeld lives and will end the
// process when the last one goes (0: none yet), so that the work in hand
// can be cut short where that is safe.
int held_stopping_signal();

}  // namespace platform
