#pragma once
// The work files handed to the print and fax programs. Each hand-off gets a
// file of its own in the temp folder, so that a second print started before
// the first program has read its file cannot replace what it prints. The
// print program removes the files it was handed when it ends; what is left
// (the program was killed, or never started reading) is removed here once
// both the editor that made it and the program it was handed to are gone.
#include <string>
#include <string_view>
#include <vector>

// A fresh empty file "<stem>-<pid>-XXXXXX<suffix>" in the temp folder (pid:
// this editor's), in the engine's form; empty when none can be made.
std::string new_handoff_file(std::string_view stem, std::string_view suffix = ".tmp");
// The file is read by process pid (0: not known, kept until the end; -1:
// no longer read, removed now).
void hand_off_file(const std::string& path, int pid);
// Removes the hand-off files whose reader has ended; at_end also those of
// an unknown reader. Files a running reader may still read stay. Then
// sweeps what other editors left: see sweep_abandoned_handoff_files.
void remove_finished_handoff_files(bool at_end);

// Hand-off files held open and locked while the program that reads them is
// started: it inherits the open files, and with them the lock, which lasts
// for as long as it (or a program it starts) runs.
class HeldHandoffFiles {
 public:
  explicit HeldHandoffFiles(const std::vector<std::string>& paths);
  ~HeldHandoffFiles();
  HeldHandoffFiles(const HeldHandoffFiles&) = delete;
  HeldHandoffFiles& operator=(const HeldHandoffFiles&) = delete;

 private:
  std::vector<int> fds_;
};

// Removes the print hand-off files ("preview-<pid>-XXXXXX.tmp",
// "p-<pid>-XXXXXX-<name>") of the temp folder that are this user's, older
// than this run, whose editor is gone and on which no program holds the
// lock any more. Files of this editor, of a living one, or of any other
// name are never touched. The number removed.
int sweep_abandoned_handoff_files();
