#pragma once
// The vocabulary of the command language: the table of built-in keywords
// (each room that owns commands hands over its rows), the hash by which a
// command word is found, and the list of user macros made by def name=text.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "editor/command/macro_place.h"

// The longest bracket command the interpreter runs.
constexpr int COMMAND_TEXT_LIMIT = 4095;

using CommandHandler = int (*)(const char* text, int length);

struct CommandEntry {
  const char* keyword;     // the command word(s); null in the terminator row
  std::uint16_t length;    // filled by init_command_table
  std::int32_t hash;       // filled by init_command_table
  CommandHandler handler;
};

constexpr int COMMAND_TABLE_SIZE = 419;
extern CommandEntry command_table[COMMAND_TABLE_SIZE + 1];
extern int command_count;

// Hashes of the nine block keywords, remembered by init_command_table.
struct BlockKeywordHashes {
  std::int32_t if_ = 0, elseif = 0, else_ = 0, end = 0, do_ = 0, repeat = 0, def = 0, xdef = 0,
               xml_repeat = 0;
};
extern BlockKeywordHashes block_keyword_hashes;

// The block keyword a bracket command (its text between the brackets,
// hashed as command_hash does) opens or closes, or None.
enum class BlockKeyword { None, If, Elseif, Else, End, Do, Repeat, Def, Xdef, XmlRepeat };
BlockKeyword block_keyword_of(std::int32_t h, const char* text, int length);

// Empties the table; add_command_rows then appends each room's rows (the
// program's composition does both before init_command_table).
void clear_command_rows();
void add_command_rows(std::span<const CommandEntry> rows);
// Lengths, hashes, block keyword hashes, then the sort (hash ascending as
// unsigned, longer keyword first among equal hashes). Safe to call again.
void init_command_table();
// Hash of the command word at the start of text (up to NUL, blank, "=" or
// "]"), bytes taken as signed, 32-bit wrap-around.
std::int32_t command_hash(const char* text);
std::int32_t command_hash(std::string_view word);
// Row index of the built-in the command text names, or -1.
int find_builtin_command(std::int32_t hash, const char* text);
// The row find_builtin_command finds for every text that begins with the
// known bytes (the whole text when whole); -1 when none does, -2 when the
// bytes after them could change it.
int find_builtin_command_by_prefix(std::int32_t hash, std::string_view known, bool whole);

class MacroSteps;

struct UserMacro {
  std::string name;
  int name_length = 0;
  const char* text = nullptr;  // the owned copy below, or a pointer into the defining text
  int text_length = 0;         // negative: the text is an owned copy of that many bytes
  std::int32_t hash = 0;
  UserMacro* next = nullptr;
  std::string owned;
  // The text taken apart into steps at its first run, kept until the macro
  // is defined again.
  std::shared_ptr<MacroSteps> steps;
  // Where its definition stands (none for one made by a command).
  MacroPlace place;
  // The macro file whose load defined it (its cache id; 0: none), so that
  // unloading that file takes back only what it still defines.
  int origin = 0;
};
extern UserMacro* user_macros;
// The macro file being loaded (its cache id), 0 outside a load: the user
// macros it defines note it as their origin.
extern int defining_macro_file;
extern UserMacro* current_definition;

// The user macro the command word at the start of text names, or null.
UserMacro* find_user_macro_row(std::int32_t hash, const char* text);
// Defines or replaces a user macro with an owned copy of its text; names
// are matched without regard to case, as the definition reader does.
UserMacro* define_user_macro(std::string_view name, std::string_view text);
void free_user_macros();

