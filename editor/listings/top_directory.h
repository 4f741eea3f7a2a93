#pragma once
// The top directory: the level above all folders, built from the mounted
// file systems (local ones as drives, nfs, cifs and sshfs ones as network
// drives) with their size and free space, cached in "topdir.qx_" in the
// temp folder until the top directory is closed.
#include <cstdint>
#include <string>
#include <vector>

// Where the mounts are read from and how a mount's space is asked; tests
// point these at a table and sizes of their own.
struct MountSource {
  std::string table = "/proc/self/mounts";
  bool (*space)(const std::string& system_dir, std::uint64_t& total_kb, std::uint64_t& free_kb) = nullptr;
};
extern MountSource mount_source;

// KB as the top directory shows sizes: "%4d KB", "%4d MB", "%.02G MB" or
// "%.02f GB".
std::string format_disk_size(std::uint64_t kb);
// The lines of the top directory, line 0 holding " 0" (the cursor line of
// the cache), empty network sections already dropped.
std::vector<std::string> build_top_directory_lines();
// Remembers the cursor line in line 0 of the cache (a drive was entered).
void store_topdir_line(int line);
