#pragma once
// A private copy of a large file as the editor reads it, made in the swap
// folder where no other program reaches it. A page read from the file and
// not changed since need not be written to the swap file: it is read again
// from the copy, which stays as it was while the file itself may be changed
// or replaced by other programs. Where the file system shares blocks between
// files the copy is a clone, made at once; elsewhere a thread copies the
// file just ahead of the reading. The load reads its lines from the copy,
// never from the file, so a page always holds what its copy holds.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

// How a load turned bytes into lines, so that they can be read again the
// same way.
struct ReadRules {
  bool expand_tabs = true;
  int tab_width = 8;
  int wrap_width = 0;
  bool ignore_eof = false;
};

struct PrivateCopy {
  int fd = -1;
  std::int64_t length = 0;              // the file's length when the copy began
  std::atomic<std::int64_t> copied{0};  // bytes of the file in the copy so far
  std::atomic<bool> stopped{false};     // no more bytes will come (done or failed)
  std::atomic<bool> cancel{false};
  int source_fd = -1;                   // the file, while the thread copies it
  std::thread copier;
  int holders = 0;                      // the load and the blocks read from it
  ReadRules rules;
  std::int64_t end = 0;                 // where the load stopped (the end or a ^Z)
  std::uint64_t serial = 0;             // no other copy of this run has it
};

// Starts a copy of the open file fd of `length` bytes. Null when none can be
// made (no swap folder, no space, ...): the load then goes on without one.
// The copy is held once for the caller.
PrivateCopy* start_private_copy(int fd, std::int64_t length);
// Waits until the first `upto` bytes are in the copy or the copying stopped;
// the number of bytes the copy holds.
std::int64_t wait_for_private_copy(PrivateCopy& copy, std::int64_t upto);
// Stops the copying thread (the load is over) and lets go of the file.
void finish_private_copy(PrivateCopy& copy);
// Reads n bytes of the copy at offset; false when they cannot be read.
bool read_private_copy(const PrivateCopy& copy, unsigned char* into, std::size_t n, std::int64_t offset);
// The bytes of the copy from offset on, up to limit, read a window at a
// time so that pages read one after another share a read: points at
// `available` of them (valid until the next call), null when they cannot be
// read.
constexpr std::size_t PRIVATE_COPY_WINDOW = 128 * 1024;
const unsigned char* peek_private_copy(const PrivateCopy& copy, std::int64_t offset, std::int64_t limit,
                                       std::size_t& available);

void hold_private_copy(PrivateCopy* copy);
// Lets go of one hold; the last one removes the copy.
void release_private_copy(PrivateCopy* copy);
// Copies alive (tests and leak checks).
int private_copies_alive();
