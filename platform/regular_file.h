#pragma once
// Opening outside files for reading without ever blocking on them.
//
// A name given by a user, a document or a peer can point at a FIFO (the
// open would wait for a writer for ever), a device (/dev/zero never ends)
// or a folder. These open with O_NONBLOCK, check the type on the
// descriptor itself (nothing can swap the file in between) and accept only
// plain files.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

namespace platform {

// A descriptor for reading, blocking again, or -1 with `error` set to a
// message naming the file ("...: not a regular file (device, pipe or
// socket)", "...: is a folder, not a file", or the system's reason).
int open_regular_file(const std::filesystem::path& name, std::string& error);
// The same for a name in a folder open as dir_fd (AT_FDCWD: the current
// folder) that is opened only when it is no link (O_NOFOLLOW).
int open_regular_file_at(int dir_fd, const std::string& name, std::string& error);

// Reads a whole plain file into `out`. A file longer than `max_bytes` is
// refused ("...: larger than N bytes") rather than read in part.
bool read_regular_file(const std::filesystem::path& name, std::size_t max_bytes,
                       std::string& out, std::string& error);

// The same open as a stdio stream for reading; nullptr (errno set: ENXIO
// for what is not a plain file) where open_regular_file refuses.
std::FILE* fopen_regular_file(const std::filesystem::path& name);

// Whether the name is a plain file now (a FIFO, device, socket or folder is
// not), for code that then reads it through a stream of its own.
bool names_plain_file(const std::filesystem::path& name);

}  // namespace platform
