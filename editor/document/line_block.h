#pragma once
// A LineBlock: one page of a document's lines, linked to its neighbours,
// with where the page is now (a frame of the pool, a slot of the swap file)
// or, for one read from a file and not changed since, where it is read from
// again. The page pool pages it in and out; the line store fills it.
#include <cstdint>

struct Document;
struct PrivateCopy;

// Where a line of a load begins in the file, and what the reading carries
// into it: enough to read the lines from there again.
struct LineStart {
  std::int64_t offset = 0;      // the first byte of the file not yet taken
  std::int16_t previous = -1;   // the byte taken before it, -1 for none
  bool carry = false;           // the line begins with carry_byte, cut from the line before
  unsigned char carry_byte = 0;
  bool appended = false;        // a line was made before it
};

struct LineBlock {
  LineBlock* prev;
  LineBlock* next;
  Document* owner;
  std::uint32_t used;        // bytes of the page taken by records
  std::int32_t line_count;
  std::int32_t frame;        // PageFrame index, -1 when not resident
  std::int32_t slot;         // swap slot number, -1 until the first page-out
  // A block read from a file and not changed since: the file's private copy
  // (held) and where the block's first line begins in it. Its page can be
  // read again from there, so it needs no slot. Null otherwise.
  PrivateCopy* source = nullptr;
  LineStart source_start{};
};
