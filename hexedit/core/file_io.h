#pragma once
// Low-level file helpers with 64-bit offsets. Everything here streams
// through a bounded buffer so files larger than memory work, and copies keep
// holes of sparse files as holes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/text_digest.h"

namespace octrune {

// Reads exactly count bytes at offset (fewer only at the end of the file).
// Returns the number read, or -1 on an error.
std::int64_t read_at(int fd, std::int64_t offset, void* buffer, std::int64_t count);
// Writes all count bytes at offset; false on an error.
bool write_at(int fd, std::int64_t offset, const void* buffer, std::int64_t count);

// Copies length bytes from in (at in_offset) to out (at out_offset) through a
// bounded buffer; holes in the source are skipped when the target range is
// known to read as zeros (skip_holes), so a sparse file stays sparse.
// When given, write_failed tells a failed copy whose write failed (the
// target's disk full) from one whose read did (errno says why either way).
bool copy_range(int in, std::int64_t in_offset, int out, std::int64_t out_offset,
                std::int64_t length, bool skip_holes, bool* write_failed = nullptr);

// Moves length bytes of fd at from to to (the ranges may overlap), as
// memmove does: what is a hole at from becomes a hole at to (punched; zeros
// written where the file system cannot punch), so a sparse file stays
// sparse when its tail moves. The file must already reach to + length.
bool move_range(int fd, std::int64_t from, std::int64_t to, std::int64_t length);

// Replaces target with what write_content writes into a fresh temporary
// file of the same folder, then flushes and renames it over target, so a
// failure never leaves a half-written file over a good one. An existing
// target keeps its permission bits, access list and attributes; through a
// symbolic link the file it names is written (made when missing) and the
// link stays.
// A target with other names or another owner is written in place (see
// platform::must_write_in_place); size, when known, is checked for room on
// the disk before its old bytes go. write_content always starts from an
// empty file, so what it leaves as holes reads as zeros.
// never_in_place: the content is read from the target itself, which an
// in-place write would empty first; it always goes by rename.
// touched, when given, tells a failed write that changed the target (in
// place, past its first step) from one that left it as it was.
// The temporary file goes when a signal (SIGTERM, SIGINT, SIGHUP) ends the
// program meanwhile; one a killed run left is removed before the next
// replacement of that target makes its own (platform::remove_stale_temp_files).
// A write in place is finished before such a signal ends the program; one
// a kill cuts short is named, with backup (where its old bytes are kept),
// at the next start (core/cut_saves.h), unless the file holds the bytes
// coming gives the mark of (the whole content, taken before the file is
// touched) or its backup's.
using ContentMark = std::function<platform::TextMark()>;
bool replace_file(const std::filesystem::path& target,
                  const std::function<bool(int fd)>& write_content, std::string& error,
                  std::int64_t size = -1, bool never_in_place = false, bool* touched = nullptr,
                  const std::filesystem::path& backup = {}, const ContentMark& coming = {});

// Copies the whole file source over target through replace_file.
bool copy_file_safely(const std::filesystem::path& source, const std::filesystem::path& target,
                      std::string& error);

// A new empty file from mkstemp in folder: "<prefix>XXXXXX<suffix>". Returns
// the descriptor (read-write, mode 0600) and sets path, or -1.
int make_temp_file(const std::filesystem::path& folder, const std::string& prefix,
                   const std::string& suffix, std::filesystem::path& path);

}  // namespace octrune
