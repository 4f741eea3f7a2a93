#pragma once
// The command line's own undo. What is typed on a document's command line
// is kept apart from the journal of its text, so [undo] in the text (from a
// key, the menu, or a command the command line runs) takes back the text
// and never the command line, and while the cursor stands in the command
// line, undo and redo take back its own editing first.
#include <string>

#include "editor/document/document.h"

// Saves the command line of doc as it is, before a change to it. The
// first step after a key starts a unit, as in the text's journal.
void record_command_line_step(Document& doc);
// Takes back the step just recorded when the change it announced failed.
void cancel_command_line_step(Document& doc);
// A key was pressed: the next command-line step starts a unit.
void raise_command_line_boundary();

// Whether [undo] or [redo] works on doc's command line: the cursor is in
// it, no text typed there is running, and it has a step to take.
bool command_line_undo_applies(const Document& doc);
bool command_line_redo_applies(const Document& doc);
// Takes back (or does again) the newest unit of doc's command line.
void undo_command_line(Document& doc);
void redo_command_line(Document& doc);

// The command line's text has run and is gone: its steps with it.
void forget_command_line_steps(const Document* doc);
void forget_all_command_line_steps();

// While a text typed on a command line runs, an [undo] in it works on the
// documents' text, as the same command from a key does.
class RunningCommandLine {
 public:
  RunningCommandLine();
  ~RunningCommandLine();
  RunningCommandLine(const RunningCommandLine&) = delete;
  RunningCommandLine& operator=(const RunningCommandLine&) = delete;
};

// Puts a saved command line back, the cursor in it at column.
void put_command_line(Document& doc, const std::string& text, int column);
