#pragma once
// [contexthelp]: the help text scrivane.txt opened at a built-in command,
// a set option or a system variable; a user macro or global variable at
// its definition in the loaded macro files. [set position 1] is taken
// first, so that [position 1] (a-end in our profile) goes back.

#include <filesystem>
#include <string>

int cmd_contexthelp(const char* text, int length);
// Opens each loaded macro file in turn and looks for the definition:
// "def NAME" for a user macro, else the variable's assignment. True when
// one was found (the cursor is on it); files opened for nothing are closed.
bool find_definition_in_macro_files(const std::string& name, bool is_macro);

// The help text of the running edition, found as the suite ships it
// ("scrivane.txt"; the ORNAVEL edition's own "ORNAVEL.TXT" when it has one),
// the settings folder first; empty when there is none.
std::filesystem::path help_text_file();
