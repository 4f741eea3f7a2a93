#pragma once
// The result of a size query, kept for the call after it. Callers convert
// each text twice, first for the size and then into a buffer of that size:
// the query converts into memory of its own, and the second call copies it
// when the input is the same text. A long text's result goes to pages
// handed back to the system a stretch at a time once copied, so that the
// process holds the result about once; a short text's to a buffer that is
// used again for the next one, so that converting a file a window at a
// time touches no fresh memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tranzel {

class BufferSink;

// Faults in at once the pages that lie whole within bytes .. bytes + n,
// about to be written: a fault for each page as the writing reaches it
// costs several times as much. Their bytes stay as they are; where the
// system cannot, the writing faults them in as usual.
void fault_in_for_writing(char* bytes, std::size_t n);
// Asks for large pages for the 2 MB stretches that lie whole within
// bytes .. bytes + n, which a long result is about to fill: a caller's
// fresh buffer in small pages costs a fault for every 4 KB written, and on
// a virtual machine its first touch from the program again (measured: 36
// MB written in 50 ms into small pages faulted in beforehand, in 6 ms into
// large ones).
// Nothing beyond those stretches changes; their bytes stay as they are.
void advise_large_pages(char* bytes, std::size_t n);
// Moves the small pages that lie whole within the 2 MB stretches of
// bytes .. bytes + n into large pages, their bytes as they are, before a
// conversion reads them: a caller's text read into fresh memory by the
// system sits in small pages, and on a virtual machine the program's first
// touch of each costs about as much as a fault (measured: 37 MB first read
// in 55-110 ms from small pages, in 2-8 ms after 13-16 ms moving them into
// large ones). Where the system cannot, they stay as they were.
void take_in_large_pages(const char* bytes, std::size_t n);

class KeptResult {
 public:
  KeptResult() = default;
  KeptResult(const KeptResult&) = delete;
  KeptResult& operator=(const KeptResult&) = delete;
  ~KeptResult() { release(); }

  // Texts from this long get pages of their own.
  static constexpr std::size_t kPagesFrom = 1u << 20;
  // The buffer of short texts is let go when it has grown past this.
  static constexpr std::size_t kBufferKept = 1u << 20;

  // Room for the result of input (twice its length: nearly every row puts
  // out as many bytes as its source takes); false when none was given.
  // With populate, the pages the result most likely fills are taken at
  // once; without, the writer takes them (threads each their own part's,
  // side by side).
  bool reserve(std::string_view input, bool populate = true);
  char* data() const { return data_; }
  std::size_t room() const { return room_; }

  // What the conversion made there (within the room) and the size it
  // answered, for the text of the input for conversion key of tables of
  // generation.
  void keep(std::string_view input, int key, unsigned generation, std::size_t made, std::size_t size);

  // Whether the kept result is that of this very text: the same place,
  // length, conversion and tables, and the same bytes (their hash).
  bool holds(std::string_view input, int key, unsigned generation) const;
  std::size_t made() const { return made_; }
  std::size_t size() const { return size_; }

  // Copies the result to out and lets the pages go.
  void copy_out(char* out);
  void release();

 private:
  char* data_ = nullptr;
  std::size_t room_ = 0, mapped_ = 0;
  // The buffer of short texts, and its size.
  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_size_ = 0;
  bool kept_ = false;
  const char* input_ = nullptr;
  std::size_t length_ = 0, made_ = 0, size_ = 0;
  std::uint64_t hash_ = 0;
  int key_ = -1;
  unsigned generation_ = 0;
};

}  // namespace tranzel
