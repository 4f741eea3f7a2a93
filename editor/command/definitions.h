#pragma once
// The definition reader: "def NAME=macro text" binds a key or makes a user
// macro, "xdef NAME=text" inside a key macro makes a temporary binding for
// the next keystroke (a key name) or a command alias that lasts until the
// key macro ends. The same reader runs the body of [def]/[xdef] and whole
// macro files, where "set" lines, "%" assignments, ";;" comments, ":labels"
// and immediate commands may stand between definitions. Every definition
// keeps its own copy of its text, so freeing the defining text (the
// [execute] copy, an unloaded macro file) leaves no definition dangling.
#include <cstdint>
#include <memory>
#include <string>

#include "editor/command/xdef_table.h"

constexpr int DEFINITION_NAME_LIMIT = 255;

enum class DefinitionTable { Keys, Xdef };

// 0, or -1 when an immediate command failed, a name was refused or the
// user stopped at an error (error_number set).
int load_definitions(DefinitionTable table, const char* text, int length);
int cmd_def(const char* text, int length);
int cmd_xdef(const char* text, int length);

// Every running macro text stops at its next command.
void abort_running_macros();

// Installs the alias lookup in the interpreter (start-up; again harmless).
void register_definition_reader();
