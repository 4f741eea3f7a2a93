/*
 * Keeps key bindings and aliases in a fixed array of owned slots, where a null pointer marks a
 * free one. Adding and freeing also adjust xdef_count, which must match the number of occupied
 * slots. Lookups scan upwards from slot 0, so the lowest matching slot wins.
 */
#include "editor/command/xdef_table.h"

#include "editor/core/errors.h"
#include "platform/paths.h"

std::unique_ptr<XdefEntry> xdef_table[XDEF_SLOTS];
int xdef_count = 0;

int find_xdef_slot(std::string_view name) {
  for (int i = 0; i < XDEF_SLOTS; ++i)
    if (xdef_table[i] && platform::equals_ignore_case(xdef_table[i]->name, name)) return i;
  return -1;
}

int new_xdef_slot() {
  if (xdef_count >= XDEF_SLOTS) {
    error_number = ERR_XDEF_TABLE_FULL;
    return -1;
  }
  for (int i = 0; i < XDEF_SLOTS; ++i) {
    if (!xdef_table[i]) {
      xdef_table[i] = std::make_unique<XdefEntry>();
      ++xdef_count;
      return i;
    }
  }
  error_number = ERR_XDEF_TABLE_FULL;
  return -1;
}

void free_xdef_keys(int after, int count_before) {
  bool any_key = false;
  for (const auto& slot : xdef_table) any_key = any_key || (slot && slot->key_code != 0);
  // With after != 0, a count gone from 3 to 4 keeps everything if one slot has a key code; an
  // unchanged count frees aliases too.
  const bool keep_all = after != 0 && xdef_count != count_before && any_key;
  if (keep_all) return;
  for (auto& slot : xdef_table) {
    if (slot && (after != 0 || slot->key_code != 0)) {
      slot.reset();
      --xdef_count;
    }
  }
}

void free_all_xdef_entries() {
  for (auto& slot : xdef_table) slot.reset();
  xdef_count = 0;
}

// The pointer dies with its slot, so don't hold it across free_xdef_keys.
const XdefEntry* find_xdef_key(const std::string& name) {
  const int i = find_xdef_slot(name);
  return i >= 0 && xdef_table[i]->key_code != 0 ? xdef_table[i].get() : nullptr;
}
