#pragma once
// Work that may run long (a query read to its end, an export), watched
// from the window's thread while another thread does it: the rows done so
// far, and the user's request to stop.
#include <atomic>
#include <cstdint>

namespace dabrix {

enum class LongWork { kQuery, kExport };

struct WorkProgress {
  std::atomic<std::uint64_t> rows{0};
  std::atomic<bool> stop{false};

  bool stopped() const { return stop.load(std::memory_order_relaxed); }
  void count(std::uint64_t done) { rows.store(done, std::memory_order_relaxed); }
};

}  // namespace dabrix
