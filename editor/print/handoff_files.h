#pragma once
// The work files handed to the print and fax programs. Each hand-off gets a
// file of its own in the temp folder, so that a second print started before
// the first program has read its file cannot replace what it prints. A file
// is removed once the program that reads it has ended (checked at the next
// hand-off and at the editor's end).
#include <string>
#include <string_view>

// A fresh empty file "<stem>XXXXXX<suffix>" in the temp folder, in the
// engine's form; empty when none can be made.
std::string new_handoff_file(std::string_view stem, std::string_view suffix = ".tmp");
// The file is read by process pid (0: not known, kept until the end; -1:
// no longer read, removed now).
void hand_off_file(const std::string& path, int pid);
// Removes the hand-off files whose reader has ended; at_end also those of
// an unknown reader. Files a running reader may still read stay.
void remove_finished_handoff_files(bool at_end);
