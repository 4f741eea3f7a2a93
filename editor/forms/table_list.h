#pragma once
// TABLE.LST: which template file belongs to a table of which shape. A
// table's shape is its signature: the spans between its corners and the
// sum of the kinds of its other glyphs. Each line of the list is a template
// name and the five numbers ("%s %3d %3d %3d %3d %4d").
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "editor/document/document.h"

using TableSignature = std::array<int, 5>;

// The signature of the table from line first down (to last when not 0, or
// to the first line without glyphs after a corner); none when a corner is
// missing. The current line is restored.
std::optional<TableSignature> table_signature(Document& doc, int first, int last);
// The template the list gives for the table at the cursor: 1 found (name
// set), 0 not in the list (or no list), -1 the cursor is in no table, -2 the
// table has no signature. The cursor is left on the table's first line.
int lookup_table_list(std::string& name);
// Writes the document's table under the file name of path into the list,
// replacing the line of that name; 0 or -1.
int update_table_list(Document& doc, std::string_view path);

// The save command's question for a target naming a ".TAB" file: Y saves the
// document as a template into the "table" folder and enters it in the list
// (target then names that file), N saves to target as asked. 0 to go on
// with target, 1 when the document was saved here, -1 for Esc.
int save_table_definition(Document& doc, std::string& target);
