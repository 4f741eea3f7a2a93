#pragma once
// A side's fix index from its files: loaded from the index files while they
// are fresh, else rebuilt from the fix lists and written again. Each index
// also lies in one file ready to map (b5_map.ndx, gb_map.ndx), stamped with
// what it was made from: a process whose index files or fix lists are the
// very ones of such an image maps it instead of reading and sorting. The
// build writes one beside the shipped lists, so that a first run with a
// fresh settings folder pays for no rebuild.
#include "convert/src/fix_index.h"

#include <filesystem>
#include <string>

namespace tranzel {

bool IndexIsStale(Side side);
// What stat tells of the files that change when a side's fix list is
// edited, here or in another program (the list and the regional terms in
// the settings folder, and the index a rebuild writes there), as one
// number: a process compares it before each conversion and takes the
// side's index again when it changed.
std::uint64_t SideFilesStamp(Side side);
// Loads or rebuilds the index (force: rebuilds whatever the ages say).
void BuildSideIndex(FixIndex& index, bool force);

// Writes the image of the index made from the fix lists in folder (with
// the regional terms, as the shipped settings have it) into that folder;
// false and why when it cannot.
bool WriteReadyIndex(Side side, const std::filesystem::path& folder, std::string& error);

}  // namespace tranzel
