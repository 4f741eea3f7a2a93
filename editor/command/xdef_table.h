#pragma once
// The xdef table: the temporary key bindings and command aliases "xdef"
// makes, each slot with its own copy of its text.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// One slot of the xdef table: key_code 0 is an alias, else a temporary
// binding of the key called name.
struct XdefEntry {
  int key_code = 0;
  std::string name;
  std::string text;
  std::uint32_t flags = 0;
};

constexpr int XDEF_SLOTS = 256;
constexpr int ERR_XDEF_TABLE_FULL = 85;
extern std::unique_ptr<XdefEntry> xdef_table[XDEF_SLOTS];
extern int xdef_count;

// The slot of the binding or alias called name (any case), or -1.
int find_xdef_slot(std::string_view name);
// A new empty slot, or -1 with error_number set when the table is full.
int new_xdef_slot();
// Around each key macro: with after == 0 every temporary key binding goes
// (aliases stay); after != 0 keeps everything when the count changed while
// the macro ran and a key binding is left, else frees every slot.
void free_xdef_keys(int after, int count_before);
void free_all_xdef_entries();
// The temporary binding for the key called name, or null.
const XdefEntry* find_xdef_key(const std::string& name);
