#include "convert/src/kept_result.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

// The C library's header may lack it: the system's number since Linux 6.1
// (an older system refuses it, and the pages stay as they are).
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tranzel {

namespace {

// Copied a stretch at a time, each stretch's pages handed back after it: a
// large page, which the result's pages are where the system gives them (a
// fault and a table entry for 2 MB instead of for every 4 KB).
constexpr std::size_t kStretch = 2u << 20;

std::uint64_t hash_of(std::string_view text) { return XXH3_64bits(text.data(), text.size()); }

// The advice for the pages of the given size that lie whole within bytes ..
// bytes + n: those partly outside hold the caller's other data.
void advise_whole_pages(char* bytes, std::size_t n, std::uintptr_t page, int advice) {
  const auto first = (reinterpret_cast<std::uintptr_t>(bytes) + page - 1) / page * page;
  const auto last = reinterpret_cast<std::uintptr_t>(bytes + n) / page * page;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, advice);
}

}  // namespace

void advise_large_pages(char* bytes, std::size_t n) { advise_whole_pages(bytes, n, kStretch, MADV_HUGEPAGE); }

void fault_in_for_writing(char* bytes, std::size_t n) { advise_whole_pages(bytes, n, 4096, MADV_POPULATE_WRITE); }

void take_in_large_pages(const char* bytes, std::size_t n) {
  // Only the address is passed on: the bytes are not written.
  advise_whole_pages(const_cast<char*>(bytes), n, kStretch, MADV_COLLAPSE);
}

bool KeptResult::reserve(std::string_view input, bool populate) {
  release();
  const std::size_t room = input.size() * 2 + 4096;
  if (input.size() < kPagesFrom) {
    if (buffer_size_ < room) {
      buffer_.reset();  // the old one goes before the new one comes
      buffer_.reset(new char[room]);
      buffer_size_ = room;
    }
    data_ = buffer_.get();
    room_ = room;
    return true;
  }
  // Address space only: pages are taken as the conversion writes them.
  const std::size_t mapped = (room + kStretch - 1) / kStretch * kStretch;
  // Aligned to a large page: a stretch more is reserved and the ends cut
  // off.
  void* m = ::mmap(nullptr, mapped + kStretch, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
  if (m == MAP_FAILED) return false;
  char* const start = static_cast<char*>(m);
  char* const p = start + (kStretch - reinterpret_cast<std::uintptr_t>(start) % kStretch) % kStretch;
  if (p > start) ::munmap(start, static_cast<std::size_t>(p - start));
  if (p + mapped < start + mapped + kStretch)
    ::munmap(p + mapped, static_cast<std::size_t>(start + mapped + kStretch - (p + mapped)));
  ::madvise(p, mapped, MADV_HUGEPAGE);
  // The pages the result will most likely fill, taken in one go rather
  // than a fault at a time (where the system cannot, as it goes).
  if (populate) ::madvise(p, std::min(mapped, (input.size() + kStretch - 1) / kStretch * kStretch), MADV_POPULATE_WRITE);
  data_ = p;
  room_ = room;
  mapped_ = mapped;
  return true;
}

void KeptResult::keep(std::string_view input, int key, unsigned generation, std::size_t made, std::size_t size) {
  kept_ = true;
  input_ = input.data();
  length_ = input.size();
  hash_ = hash_of(input);
  key_ = key;
  generation_ = generation;
  made_ = made;
  size_ = size;
  // What the conversion did not reach goes back at once.
  const std::size_t used = (made + kStretch - 1) / kStretch * kStretch;
  if (mapped_ && used < mapped_) {
    ::munmap(data_ + used, mapped_ - used);
    mapped_ = used;
  }
}

bool KeptResult::holds(std::string_view input, int key, unsigned generation) const {
  return kept_ && key == key_ && generation == generation_ && input.data() == input_ && input.size() == length_ &&
         hash_of(input) == hash_;
}

void KeptResult::copy_out(char* out) {
  if (!mapped_) {
    std::memcpy(out, data_, made_);
  } else {
    advise_large_pages(out, made_);
    for (std::size_t at = 0; at < made_; at += kStretch) {
      const std::size_t n = std::min(kStretch, made_ - at);
      fault_in_for_writing(out + at, n);
      std::memcpy(out + at, data_ + at, n);
      ::madvise(data_ + at, kStretch, MADV_DONTNEED);
    }
  }
  release();
}

void KeptResult::release() {
  if (mapped_) ::munmap(data_, mapped_);
  if (buffer_size_ > kBufferKept) {
    buffer_.reset();
    buffer_size_ = 0;
  }
  data_ = nullptr;
  room_ = mapped_ = 0;
  kept_ = false;
  made_ = size_ = 0;
}

}  // namespace tranzel
