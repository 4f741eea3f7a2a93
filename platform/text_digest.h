#pragma once
// The digest (XXH3, 64 bits) of a text, taken block by block: what tells a
// file that holds the whole text a save was writing from one that a kill
// cut short.
#include <cstddef>
#include <cstdint>

namespace platform {

class TextDigest {
 public:
  TextDigest();
  ~TextDigest();
  TextDigest(const TextDigest&) = delete;
  TextDigest& operator=(const TextDigest&) = delete;
  void add(const void* data, std::size_t size);
  std::uint64_t value() const;

 private:
  void* state_;
};

// The size and digest of a text.
struct TextMark {
  std::int64_t size = -1;  // -1: not known
  std::uint64_t digest = 0;
};

// The mark of what the open file fd holds, read from its start (pread: its
// offset stays), of its first size bytes (-1: all of it); nothing known
// (size -1) when they cannot be read.
TextMark mark_of_file(int fd, std::int64_t size = -1);
// Whether the open file fd holds exactly the text of mark (one whose size
// is not known matches nothing).
bool file_holds(int fd, const TextMark& mark);
// Whether the open files a and b hold the same bytes, read from their
// starts (pread).
bool same_bytes(int a, int b);

}  // namespace platform
