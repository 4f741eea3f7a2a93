/*
 * Reduces a file to its length and a 64-bit XXH3 digest, and compares open files by content.
 * mark_of_file feeds each block it reads to a TextDigest; file_holds takes such a mark afresh and
 * compares it with an earlier one. Reads go through pread, so the descriptors' offsets neither
 * matter nor move.
 */
#include "platform/text_digest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace platform {

TextDigest::TextDigest() : state_(XXH3_createState()) {
  if (state_) XXH3_64bits_reset(static_cast<XXH3_state_t*>(state_));
}

TextDigest::~TextDigest() { XXH3_freeState(static_cast<XXH3_state_t*>(state_)); }

// Without a state (allocation failed) the bytes are dropped and value() gives 0.
void TextDigest::add(const void* data, std::size_t size) {
  if (state_) XXH3_64bits_update(static_cast<XXH3_state_t*>(state_), data, size);
}

std::uint64_t TextDigest::value() const { return state_ ? XXH3_64bits_digest(static_cast<XXH3_state_t*>(state_)) : 0; }

// A negative size reads to the end of the file; otherwise at most size bytes are read. For
// 1500000, full reads ask for 1048576, then 451424.
TextMark mark_of_file(int fd, std::int64_t size) {
  TextDigest digest;
  std::vector<char> block(std::size_t{1} << 20);
  off_t at = 0;
  while (size < 0 || at < size) {
    const std::size_t want = size < 0 ? block.size() : static_cast<std::size_t>(std::min<std::int64_t>(
                                                           static_cast<std::int64_t>(block.size()), size - at));
    const ssize_t n = ::pread(fd, block.data(), want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) {
      if (size >= 0) return {};  // shorter than said
      break;
    }
    digest.add(block.data(), static_cast<std::size_t>(n));
    at += n;
  }
  return {static_cast<std::int64_t>(at), digest.value()};
}

bool file_holds(int fd, const TextMark& mark) {
  struct stat st {};
  if (mark.size < 0 || ::fstat(fd, &st) != 0 || st.st_size != mark.size) return false;
  // Read to the end, not just to mark.size, so that bytes appended since the fstat change
  // now.size.
  const TextMark now = mark_of_file(fd);
  return now.size == mark.size && now.digest == mark.digest;
}

bool same_bytes(int a, int b) {
  struct stat sa {}, sb {};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || sa.st_size != sb.st_size) return false;
  std::vector<char> block_a(std::size_t{1} << 20), block_b(block_a.size());
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(a, block_a.data(), block_a.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // b may give fewer bytes per read than a, so its block is filled up to n before comparing.
    for (ssize_t got = 0; got < n;) {
      const ssize_t m = ::pread(b, block_b.data() + got, static_cast<std::size_t>(n - got), at + got);
      if (m < 0 && errno == EINTR) continue;
      if (m <= 0) return false;
      got += m;
    }
    if (std::memcmp(block_a.data(), block_b.data(), static_cast<std::size_t>(n)) != 0) return false;
    at += n;
  }
}

}  // namespace platform
