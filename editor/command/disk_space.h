#pragma once
// Free and total space of the file system that holds a folder, in
// kilobytes (64-bit counts).
#include <cstdint>

// folder null or empty: the current folder. 0, or -1 when the folder
// cannot be asked (both counts 0).
int get_disk_space_kb(const char* folder, std::uint64_t& free_kb, std::uint64_t& total_kb);
