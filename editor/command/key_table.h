#pragma once
// The key table: every key the editor knows by name ("c-right", "s-f6",
// "mouse-ld"), its code and the macro bound to it, and the dispatcher that
// runs a key's macro or types the character of a plain byte.
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/command/key_codes.h"
#include "editor/command/macro_place.h"
#include "editor/command/keystroke_state.h"
#include "editor/core/errors.h"

struct KeyDefinition {
  std::uint32_t code = 0;     // the low 16 bits are compared
  const char* name = nullptr;
  std::string macro;          // always an owned copy: no row points into a macro file
  bool has_macro = false;
  int flags = 0;
  int origin = 0;             // the macro file that bound it (0: none)
  MacroPlace place;           // where that binding stands in it
};

constexpr int KEY_TABLE_ROWS = 463;

// Key errors (message numbers).
constexpr int ERR_MACRO_FILE_NOT_FOUND = 26;
constexpr int ERR_KEY_USER_MACRO = 35;
constexpr int ERR_KEY_NESTING = 38;
// The rows in table order (the terminator row is not stored): to read, and
// to change (the next reset then looks at every row).
const KeyDefinition* key_rows();
KeyDefinition* key_table();
int key_table_size();
// The row of the key whose macro runs now (-1: none): a reload of the
// macro file that bound it stops that macro.
extern int running_key_row;
// The row to bind a key in (a row from find_key_row); the next reset
// knows it was changed.
KeyDefinition& bind_key_row(int row);

// Back to the default bindings.
void reset_key_table();
// The first row with this name (any case), or -1.
int find_key_row(std::string_view name);
// The row's 16-bit key code, or -1.
int find_key_code(std::string_view name);
// The name of the first row with this code; else the last typed character,
// or "null".
std::string key_name_of_code(int code);

int dispatch_key(int code);
int cmd_key(const char* text, int length);
int cmd_escape(const char* text, int length);

// One line a key ("def NAME=macro"), in table order: the key part of the
// .KEYDEFS listing.
std::string key_definitions_listing();


// Keys that beeped since start (no sound device headless).
extern int key_beep_count;
// While a listing is current the dispatcher offers it every key first; a
// key it used (1) goes no further. Installed by the listings.
extern int (*listing_key_hook)(int code);
extern bool literal_next;
extern bool big5_trail_pending;
extern int key_nesting;

void reset_key_dispatch();
