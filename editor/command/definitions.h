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

enum class DefinitionTable { Keys, Xdef };

// One slot of the xdef table: key_code 0 is an alias, else a temporary
// binding of the key called name.
struct XdefEntry {
  int key_code = 0;
  std::string name;
  std::string text;
  std::uint32_t flags = 0;
};

constexpr int XDEF_SLOTS = 256;
constexpr int DEFINITION_NAME_LIMIT = 255;
extern std::unique_ptr<XdefEntry> xdef_table[XDEF_SLOTS];
extern int xdef_count;

// 0, or -1 when an immediate command failed, a name was refused or the
// user stopped at an error (error_number set).
int load_definitions(DefinitionTable table, const char* text, int length);
int cmd_def(const char* text, int length);
int cmd_xdef(const char* text, int length);
// Around each key macro: with after == 0 every temporary key binding goes
// (aliases stay); after != 0 keeps everything when the count changed while
// the macro ran and a key binding is left, else frees every slot.
void free_xdef_keys(int after, int count_before);
void free_all_xdef_entries();
// The temporary binding for the key called name, or null.
const XdefEntry* find_xdef_key(const std::string& name);

// The key macro dispatch is running and where its text is kept.
void remember_running_key(const std::string* text, const std::string* const* field);
void forget_running_key();
// 1 when a key macro is recorded and its key now holds another text.
int running_key_replaced();
void abort_running_macros();

// Installs the alias lookup in the interpreter (start-up; again harmless).
void register_definition_reader();
