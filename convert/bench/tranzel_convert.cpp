// A small program that converts a file through libtranzel.so as a caller
// would: loads the library, then takes the file a window of lines at a
// time, asks for each window's size, converts it into a buffer of that size
// and writes the result. The benchmark times it as a whole process against
// iconv and opencc.
//
//   tranzel_convert [--one-cpu] [--report] [--window BYTES | --whole | --copy] gbtobig5|big5togb|uniconvert|big5toutf8 IN OUT
//
// IN may be a pipe (/dev/stdin): it is read to its end first (4 GiB at
// most); a device or a folder is refused, naming it.
// OUT, a plain file or a name not there yet, is written as every writer of
// the suite writes (platform/atomic_file_writer.h): into a temporary file
// beside it that takes its place only once the whole result is in it, with
// the old file's mode and owner, through a link only where the kernel's
// rule would follow it. A run that fails or is stopped leaves an earlier
// output as it was, and says why, naming the file. A pipe or a device
// (/dev/stdout, /dev/null) takes the result as it comes.
// uniconvert turns simplified UTF-8 into traditional UTF-8; big5toutf8 is
// uniconvert from Big5 to UTF-8, keeping the character forms. --one-cpu keeps
// the process on one processor; --report prints the library's start-up
// (loading it and its first conversion, of a few bytes) in microseconds,
// and the peak resident memory before the input was read and at the end (KiB).
// --window sets the input bytes a window takes (for tests: many windows on
// a short file). TRANZEL_LIBRARY names another build of the library to
// load (to compare the outputs of two builds).
//
// The windows are small enough to stay in the processor's cache from the
// input through both calls to the write, and each thread reads its window
// into a buffer it uses again for every window: the process touches little
// fresh memory whatever the file's size (mapping the file instead costs a
// page fault every few pages, dear on a virtual machine).
//
// On several processors (up to eight) as many threads each take the next
// window, read it and convert it; then whichever thread finds the writing
// free writes, in the file's order, every window converted so far, while
// the others go on converting: no thread waits for another's write, nor
// spins on the file's lock. Threads run at most some windows per thread
// ahead of the writing, in buffers shared by all, the one given back last
// taken first (in the cache, its pages already there). The buffers live
// in slots of one mapping reserved before the threads start.
//
// Window k takes the bytes from the first cut at or past k times the window
// size to the first cut at or past k + 1 times it. A cut is a place after a
// line feed that is a character of its own: no fix source holds one (fix
// lists are lines), so each window converts as it would in the whole file
// and the windows' results one after another are the whole file's result.
// In UTF-8 every line feed is. In GB and Big5 a byte from 0x81 up opens a
// pair that takes the next byte, whatever it is, and no byte below 0x81
// opens one, so a character begins right after such a byte: a line feed
// stands alone when the bytes from 0x81 up between it and the last byte
// below 0x81 before it (or the file's start) are even in number. Lines
// commonly end in a Chinese character or full-width punctuation, so the
// byte before a line feed alone says too little. Whether a place is a cut
// depends on the bytes a short way before it only, so each thread finds its
// window's ends by itself; a run longer than that way makes no cut.
//
// --whole instead converts the file in one call of each kind, as a caller
// that holds the whole text does: the size, then the text into a buffer of
// that size (the library then works in parts, on several threads itself).
// --copy does what such a caller does around its two calls and nothing
// else: reads the file whole into fresh memory and writes it out as it
// is; the benchmark shows what that alone costs beside iconv.
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"

namespace {

using Convert = int (*)(const char*, int, char*, int);
using UniConvert = int (*)(const char*, int, char*, int, int, int, int, int);

// Input bytes a window takes before it looks for its end.
constexpr std::size_t kWindow = 32u << 10;
// Past this many threads the output's writing (one thread at a time) sets
// the pace. On a machine whose processors are all taken by other work a
// process gets more processor time the more threads it runs (measured on
// 8 virtual cores, quiet and beside a parallel build).
constexpr std::size_t kMostThreads = 8;
// Windows converted ahead of the next to write, for each thread: enough
// that the others go on while a thread waits for a processor (a time slice
// or a few) with the window the writing needs next.
constexpr std::size_t kAheadPerThread = 64;
// Windows up to this size read and convert in slots reserved at the start.
constexpr std::size_t kSlotsUpTo = 1u << 20;
// Bytes read past a window's nominal end, where its last line ends in
// nearly every text.
constexpr std::size_t kPastEnd = 4u << 10;
// The longest run of bytes from 0x81 up before a line feed that is looked
// through to tell whether the line feed stands alone (a line of 255
// Chinese characters), and what is read before a window's nominal start
// for it.
constexpr std::size_t kLongestRun = 510;
constexpr std::size_t kBefore = kLongestRun + 2;

long peak_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

int fail(const char* what) {
  std::fprintf(stderr, "tranzel_convert: %s\n", what);
  return 1;
}

std::size_t processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<std::size_t>(CPU_COUNT(&set));
}

// Writes the parts one after another where the file stands, several to a
// call: a file takes a few hundred kilobytes at once for less than the
// same bytes a window at a time (measured: about 40 % less system time),
// and far larger calls cost more again.
bool write_parts(int fd, std::vector<iovec>& parts) {
  constexpr std::size_t kPartsAtOnce = 16;
  for (std::size_t first = 0;;) {
    while (first < parts.size() && parts[first].iov_len == 0) ++first;
    if (first == parts.size()) return true;
    const std::size_t count = std::min(parts.size() - first, kPartsAtOnce);
    ssize_t w = ::writev(fd, parts.data() + first, static_cast<int>(count));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    // Past the parts written whole, and into the one written in part.
    for (; first < parts.size() && static_cast<std::size_t>(w) >= parts[first].iov_len; ++first)
      w -= static_cast<ssize_t>(parts[first].iov_len);
    if (w > 0) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + w;
      parts[first].iov_len -= static_cast<std::size_t>(w);
    }
  }
}

// Reads n bytes at offset; false when the file ended before them.
bool read_all(int fd, char* bytes, std::size_t n, off_t offset) {
  while (n > 0) {
    const ssize_t r = ::pread(fd, bytes, n, offset);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    bytes += r;
    n -= static_cast<std::size_t>(r);
    offset += r;
  }
  return true;
}

// Address space for at least n bytes in whole large pages, aligned to one,
// which the system backs with large pages where it gives them: a fault
// every 2 MB instead of every 4 KB (dear on a virtual machine). Only what
// is written is ever touched. No data when the mapping failed.
class LargePages {
 public:
  static constexpr std::size_t kLarge = 2u << 20;

  explicit LargePages(std::size_t n) {
    // Whole large pages: a part of one is made of small pages.
    const std::size_t bytes = (n + kLarge - 1) / kLarge * kLarge;
    void* m = mmap(nullptr, bytes + kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return;
    map_ = static_cast<char*>(m);
    mapped_ = bytes + kLarge;
    data_ = map_ + (kLarge - reinterpret_cast<std::uintptr_t>(map_) % kLarge) % kLarge;
    madvise(data_, bytes, MADV_HUGEPAGE);
  }
  LargePages(const LargePages&) = delete;
  LargePages& operator=(const LargePages&) = delete;
  ~LargePages() {
    if (map_) munmap(map_, mapped_);
  }
  char* data() const { return data_; }

 private:
  char* map_ = nullptr;
  std::size_t mapped_ = 0;
  char* data_ = nullptr;
};

// Memory for the windows' buffers, reserved once before the threads
// start. Taken a page at a time as buffers grow, it would cost a page
// fault every 4 KB and, on several threads, a malloc arena each whose
// growth changes the process's mappings while the others run.
class Slots {
 public:
  Slots(std::size_t count, std::size_t size)
      : size_((size + 4095) / 4096 * 4096), count_(count), pages_(count_ * size_) {
    if (!pages_.data()) count_ = 0;
  }

  // The next slot, or none when all are taken.
  char* take() {
    const std::size_t k = next_++;
    return k < count_ ? pages_.data() + k * size_ : nullptr;
  }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_, count_;
  LargePages pages_;
  std::atomic<std::size_t> next_{0};
};

// Memory of its own for a buffer that outgrew its slot (a line longer
// than a window): in large pages from their size up, as the slots are,
// since a long line's bytes in small pages would cost a fault for every
// 4 KB read into them and every 4 KB the library writes.
class Owned {
 public:
  explicit Owned(std::size_t n) {
    if (n < LargePages::kLarge) {
      small_.reset(new char[n]);
      data_ = small_.get();
      return;
    }
    large_ = std::make_unique<LargePages>(n);
    data_ = large_->data();
    if (!data_) throw std::bad_alloc();
  }
  char* data() const { return data_; }

 private:
  std::unique_ptr<char[]> small_;
  std::unique_ptr<LargePages> large_;
  char* data_ = nullptr;
};

// A buffer that grows without clearing what it gets; keep: bytes at its
// start that survive the growth. It starts in a slot when one is given
// and moves to memory of its own only when it outgrows it.
class Buffer {
 public:
  Buffer() = default;
  Buffer(char* slot, std::size_t size) : data_(slot), size_(slot ? size : 0) {}

  char* room(std::size_t n, std::size_t keep = 0) {
    if (n > size_) {
      auto grown = std::make_unique<Owned>(n + n / 8);
      if (keep) std::memcpy(grown->data(), data_, keep);
      owned_ = std::move(grown);
      data_ = owned_->data();
      size_ = n + n / 8;
    }
    return data_;
  }
  char* data() const { return data_; }

 private:
  std::unique_ptr<Owned> owned_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

class Job {
 public:
  Job(int in_fd, std::size_t length, int out_fd, bool utf8, std::size_t window,
      const std::function<int(const char*, int, char*, int)>& convert)
      : in_fd_(in_fd),
        length_(length),
        out_fd_(out_fd),
        utf8_(utf8),
        window_(window),
        windows_((length + window - 1) / window),
        convert_(convert),
        done_(windows_) {}

  // Converts the whole input on up to threads threads; false when a read,
  // a call or a write failed.
  bool run(std::size_t threads) {
    threads = std::max<std::size_t>(1, std::min(threads, windows_));
    ahead_ = threads * kAheadPerThread;
    // A slot to read into for each thread, and one for each window
    // converted ahead of the writing or being converted; windows of the
    // usual size only.
    if (window_ <= kSlotsUpTo)
      slots_ = std::make_unique<Slots>(threads + ahead_ + threads + 1, kBefore + window_ + kPastEnd + window_ / 4 + 64);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back([this] { work(); });
    work();
    for (std::thread& h : helpers) h.join();
    return !failed_ && written_ == windows_;
  }
  // Why the output could not be written (0: it was, or something else failed).
  int write_error() const { return write_errno_; }

 private:
  // A window's result, once converted, until it is written.
  struct Done {
    Buffer* out = nullptr;
    std::size_t bytes = 0;
    bool ready = false;
  };

  // The buffer given back last, which is in the cache and has its pages,
  // or a new one when all are in use.
  Buffer* take_buffer() {
    const std::lock_guard lock(mutex_);
    if (spare_.empty()) return slots_ ? &buffers_.emplace_back(slots_->take(), slots_->size()) : &buffers_.emplace_back();
    Buffer* b = spare_.back();
    spare_.pop_back();
    return b;
  }

  // Whether the line feed at lf in a GB or Big5 text is a character of its
  // own, from the bytes before it, held in p from from on (from + kBefore
  // <= lf + 1 unless from is the input's start).
  static bool stands_alone(const unsigned char* p, std::size_t from, std::size_t lf) {
    std::size_t run = 0;
    for (std::size_t k = lf; k > from && p[k - 1] >= 0x81; --k)
      if (++run > kLongestRun) return false;
    // The run ends at a byte below 0x81 or the input's start (held bytes
    // reach kLongestRun past any run looked through).
    return run % 2 == 0;
  }

  // Where the input's first cut at or past want lies (the input's length
  // when none does), found in in, which holds the input from from on
  // (from + kBefore <= want unless from is the input's start) up to to;
  // SIZE_MAX when the bytes held end before that is known.
  std::size_t cut_from(const char* in, std::size_t from, std::size_t to, std::size_t want) const {
    if (want == 0) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(in) - from;
    // A line feed at x - 1, so x at or past want.
    for (std::size_t lf = want - 1; lf < to;) {
      const auto* found = static_cast<const unsigned char*>(std::memchr(p + lf, '\n', to - lf));
      if (!found) break;
      lf = static_cast<std::size_t>(found - p);
      const std::size_t x = lf + 1;
      if (x >= length_) return length_;
      // A window must not begin with what reads as a byte-order mark, which
      // the library passes as no character at a text's start only (the
      // input's last two bytes are too short for one).
      if (x + 3 > to && to < length_) return SIZE_MAX;
      const bool mark_next = x + 3 <= to && std::memcmp(p + x, "\xEF\xBB\xBF", 3) == 0;
      if (!mark_next && (utf8_ || stands_alone(p, from, lf))) return x;
      lf = x;
    }
    return to >= length_ ? length_ : SIZE_MAX;
  }

  // Where the input's first cut at or past want lies, read from the file
  // a stretch at a time without keeping it; SIZE_MAX when a read failed.
  std::size_t cut_in_file(std::size_t want) const {
    constexpr std::size_t kStretch = 1u << 20;
    std::vector<char> held(kBefore + kStretch);
    for (;;) {
      const std::size_t from = want >= kBefore ? want - kBefore : 0;
      const std::size_t to = std::min(length_, want + kStretch);
      if (!read_all(in_fd_, held.data(), to - from, static_cast<off_t>(from))) return SIZE_MAX;
      if (const std::size_t x = cut_from(held.data(), from, to, want); x != SIZE_MAX) return x;
      // Every line feed up to three bytes before to was decided; those
      // after it may need what follows.
      want = to - 2;
    }
  }

  // Reads window k into in and converts it into out, the bytes made into
  // bytes; false when a read or a call failed.
  bool convert_window(std::size_t k, Buffer& in, Buffer& out, std::size_t& bytes) {
    bytes = 0;
    const std::size_t want = k * window_, next = want + window_;
    {
      // A long line that a window before took whole holds this one.
      const std::lock_guard lock(mutex_);
      if (want >= no_cut_from_ && next <= no_cut_end_) return true;
    }
    // The bytes before the window's nominal start tell whether a cut lies
    // there; a little past its nominal end, where its last line ends.
    const std::size_t from = want >= kBefore ? want - kBefore : 0;
    std::size_t to = std::min(length_, next + kPastEnd);
    if (!read_all(in_fd_, in.room(to - from), to - from, static_cast<off_t>(from))) return false;
    const std::size_t start = cut_from(in.data(), from, to, want);
    // No cut from here to past the nominal end: the next window's start
    // is this one's, and this one is empty.
    if (start == SIZE_MAX || start >= next) return true;
    std::size_t end = cut_from(in.data(), from, to, std::max(next, start));
    if (end == SIZE_MAX) {
      // A line longer than what was read: where it ends is looked for
      // first, then the rest of the window is read at once (growing the
      // buffer step by step would copy the line over and over).
      end = cut_in_file(to - 2);
      // The library takes lengths below 2 GB; a longer stretch without a
      // line end is not converted.
      if (end == SIZE_MAX || end - start > static_cast<std::size_t>(INT_MAX)) return false;
      {
        // The windows whose nominal stretch lies in it are empty: they
        // need not read it again to find that out.
        const std::lock_guard lock(mutex_);
        no_cut_from_ = std::max(next, start);
        no_cut_end_ = end;
      }
      if (!read_all(in_fd_, in.room(end - from, to - from) + (to - from), end - to, static_cast<off_t>(to)))
        return false;
      to = end;
    }
    if (end == start) return true;
    const char* const text = in.data() + (start - from);
    const int length = static_cast<int>(end - start);
    const int size = convert_(text, length, nullptr, 0);
    if (size <= 0) return false;
    const int made = convert_(text, length, out.room(static_cast<std::size_t>(size)), size);
    // Without the terminating zero byte the library adds to each result.
    if (made <= 0) return false;
    bytes = static_cast<std::size_t>(made - 1);
    return true;
  }

  // Writes, in the file's order, the windows converted after those
  // written, unless another thread is at it: that one writes what was
  // converted meanwhile too, so that no thread waits for another's write.
  void write_ready() {
    while (write_mutex_.try_lock()) {
      std::vector<Done> batch;
      {
        const std::lock_guard lock(mutex_);
        for (std::size_t k = written_; k < windows_ && done_[k].ready; ++k) batch.push_back(done_[k]);
      }
      std::vector<iovec> parts;
      for (const Done& d : batch) parts.push_back({d.out->data(), d.bytes});
      if (!failed_ && !write_parts(out_fd_, parts)) {
        write_errno_ = errno != 0 ? errno : EIO;
        failed_ = true;
      }
      {
        const std::lock_guard lock(mutex_);
        for (const Done& d : batch) spare_.push_back(d.out);
        written_ += batch.size();
        if (waiting_) room_.notify_all();
      }
      write_mutex_.unlock();
      // A window made ready while this thread wrote, by a thread that then
      // found the writing taken, is this thread's to write.
      const std::lock_guard lock(mutex_);
      if (written_ == windows_ || !done_[written_].ready) return;
    }
  }

  void work() {
    Buffer in = slots_ ? Buffer(slots_->take(), slots_->size()) : Buffer();
    for (std::size_t k; (k = next_++) < windows_;) {
      {
        // Not too far ahead of what was written: a thread held up on a
        // busy machine holds up the others only after this many windows.
        std::unique_lock lock(mutex_);
        if (k >= written_ + ahead_) {
          ++waiting_;
          room_.wait(lock, [&] { return k < written_ + ahead_; });
          --waiting_;
        }
      }
      Buffer* out = take_buffer();
      std::size_t bytes = 0;
      // After a failure the windows left are passed over.
      if (!failed_ && !convert_window(k, in, *out, bytes)) failed_ = true;
      {
        const std::lock_guard lock(mutex_);
        done_[k] = {out, bytes, true};
      }
      write_ready();
    }
  }

  const int in_fd_;
  const std::size_t length_;
  const int out_fd_;
  const bool utf8_;
  const std::size_t window_;
  const std::size_t windows_;
  const std::function<int(const char*, int, char*, int)>& convert_;
  std::size_t ahead_ = 0;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::atomic<int> write_errno_{0};
  // Held by the thread that writes.
  std::mutex write_mutex_;
  // The rest, under mutex_: each window's result, the windows written, the
  // threads waiting for room, the output buffers and those not in use, and
  // the latest stretch known to hold no cut.
  std::mutex mutex_;
  std::condition_variable room_;
  std::vector<Done> done_;
  std::size_t written_ = 0;
  int waiting_ = 0;
  std::unique_ptr<Slots> slots_;
  std::size_t no_cut_from_ = SIZE_MAX, no_cut_end_ = 0;  // and the cut that ends it
  std::deque<Buffer> buffers_;
  std::vector<Buffer*> spare_;
};

// The most one call takes or gives: the library's lengths are ints.
constexpr std::size_t kMostForOneCall = static_cast<std::size_t>(INT_MAX);
constexpr const char* kTooLarge = "the text is too large for one call (2 GB at most)";

// The whole input in one call for the size and one for the text (with
// copy_only, only read and written out); the reason when a read or a call
// failed, else null; a failed write returns kWriteFailed with errno set.
constexpr const char* kWriteFailed = "write";
const char* convert_whole(int in_fd, std::size_t length, int out_fd,
                          const std::function<int(const char*, int, char*, int)>& convert, bool copy_only) {
  if (length > kMostForOneCall) return kTooLarge;
  const std::unique_ptr<char[]> in(new char[length + 1]);
  if (!read_all(in_fd, in.get(), length, 0)) return "cannot read the input";
  if (copy_only) {
    std::vector<iovec> parts{{in.get(), length}};
    return write_parts(out_fd, parts) ? nullptr : kWriteFailed;
  }
  const int n = static_cast<int>(length);
  const int size = convert(in.get(), n, nullptr, 0);
  // The size query fails only when the result would pass what one call
  // gives (the library's own errors are shown through its messages).
  if (size <= 0) return kTooLarge;
  const std::unique_ptr<char[]> out(new char[static_cast<std::size_t>(size)]);
  const int made = convert(in.get(), n, out.get(), size);
  if (made <= 0) return "the conversion failed";
  std::vector<iovec> parts{{out.get(), static_cast<std::size_t>(made - 1)}};
  return write_parts(out_fd, parts) ? nullptr : kWriteFailed;
}

// Where the result goes: a plain file (or a name not there yet) through the
// suite's writer, which replaces it only when committed; a pipe or a device
// straight.
class Output {
 public:
  explicit Output(const char* path) : path_(path) {
    struct stat st {};
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      fd_ = ::open(path, O_WRONLY | O_CLOEXEC);
      if (fd_ < 0) problem_ = path_ + ": " + platform::system_reason(errno);
      return;
    }
    had_file_ = ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
    file_ = std::make_unique<platform::AtomicFileWriter>(path);
    if (file_->ok()) fd_ = file_->fd();
    // A folder on the way that is missing is named by itself: the output
    // is named first.
    else problem_ = file_->error().starts_with(path_) ? file_->error() : path_ + ": " + file_->error();
  }
  ~Output() {
    if (!file_ && fd_ >= 0) ::close(fd_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  int fd() const { return fd_; }
  // Why it cannot be written (empty: it can).
  const std::string& problem() const { return problem_; }
  // Puts the whole result in place; false with problem() set.
  bool finish() {
    if (file_) {
      if (!file_->commit()) problem_ = file_->error() + kept();
      return problem_.empty();
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) problem_ = path_ + ": " + platform::system_reason(errno);
    return problem_.empty();
  }
  // The write failed (err): said, and the temporary goes.
  void failed_writing(int err) {
    problem_ = path_ + ": cannot write: " + platform::system_reason(err) + kept();
    drop();
  }
  void drop() {
    if (file_) file_->abandon();
  }

 private:
  // What became of the file that was there.
  std::string kept() const {
    if (!file_) return {};
    return had_file_ ? "; the earlier output is kept as it was" : "; no output was made";
  }

  std::string path_;
  std::unique_ptr<platform::AtomicFileWriter> file_;
  int fd_ = -1;
  bool had_file_ = false;
  std::string problem_;
};

// The most a pipe may bring: it is kept in a file until it ends.
constexpr std::uint64_t kMostFromPipe = std::uint64_t{4} << 30;

// Opens the input for reading: a plain file as it is; a pipe (or socket),
// whose size is known only at its end, read to its end into an unnamed
// file in the temp folder, which then stands for it. A device (/dev/zero
// never ends) or a folder is refused, as is a pipe that brings more than
// kMostFromPipe. The descriptor and its stat, or -1 with why set.
int open_input(const char* path, struct stat& st, std::string& why) {
  // Without waiting for a writer to open a named pipe.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 || fstat(fd, &st) != 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    why = std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  if (S_ISREG(st.st_mode)) return fd;
  if (!S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "not a regular file or a pipe (a device)";
    close(fd);
    return -1;
  }
  const char* tmp = std::getenv("TMPDIR");
  const int spool = open(tmp && *tmp ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (spool < 0) {
    why = std::string("cannot make a file to read the pipe into: ") + std::strerror(errno);
    close(fd);
    return -1;
  }
  std::vector<char> block(1u << 20);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::string("cannot read the pipe: ") + std::strerror(errno);
      break;
    }
    if (n == 0) {
      close(fd);
      if (fstat(spool, &st) == 0) return spool;
      why = std::strerror(errno);
      break;
    }
    total += static_cast<std::uint64_t>(n);
    if (total > kMostFromPipe) {
      why = "the pipe brings more than " + std::to_string(kMostFromPipe) + " bytes";
      break;
    }
    std::vector<iovec> part{{block.data(), static_cast<std::size_t>(n)}};
    if (!write_parts(spool, part)) {
      why = std::string("cannot keep what the pipe brings: ") + std::strerror(errno);
      break;
    }
  }
  close(fd);
  close(spool);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past a file-size limit fails (and is said) instead of killing
  // the program halfway through the output.
  signal(SIGXFSZ, SIG_IGN);
  bool one_cpu = false, report = false, whole = false, copy_only = false;
  std::size_t window = kWindow;
  int a = 1;
  for (; a < argc && argv[a][0] == '-'; ++a) {
    if (std::strcmp(argv[a], "--one-cpu") == 0) {
      one_cpu = true;
    } else if (std::strcmp(argv[a], "--report") == 0) {
      report = true;
    } else if (std::strcmp(argv[a], "--whole") == 0) {
      whole = true;
    } else if (std::strcmp(argv[a], "--copy") == 0) {
      whole = copy_only = true;
    } else if (std::strcmp(argv[a], "--window") == 0 && a + 1 < argc) {
      char* end = nullptr;
      const unsigned long long bytes = std::strtoull(argv[++a], &end, 10);
      if (*end != 0 || bytes == 0 || bytes > (1ull << 30)) return fail("the window is 1 to 2^30 bytes");
      window = static_cast<std::size_t>(bytes);
    } else {
      return fail("unknown switch");
    }
  }
  if (argc - a != 3)
    return fail("usage: tranzel_convert [--one-cpu] [--report] [--window BYTES | --whole | --copy] FUNCTION IN OUT");
  const std::string function = argv[a];
  if (one_cpu) {
    cpu_set_t all, one;
    CPU_ZERO(&one);
    if (sched_getaffinity(0, sizeof all, &all) == 0)
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
          CPU_SET(cpu, &one);
          break;
        }
    sched_setaffinity(0, sizeof one, &one);
  }

  // Each thread frees and takes again about the same memory for every
  // window: it stays with the process rather than going back to the
  // system and faulting in again (dear on a virtual machine).
  mallopt(M_TRIM_THRESHOLD, 256 << 20);

  const auto start = std::chrono::steady_clock::now();
  const char* other = std::getenv("TRANZEL_LIBRARY");
  const std::filesystem::path so =
      other ? std::filesystem::path(other)
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "libtranzel.so";
  void* lib = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return fail(dlerror());
  auto gb = reinterpret_cast<Convert>(dlsym(lib, function == "big5togb" ? "big5togb" : "gbtobig5"));
  auto uni = reinterpret_cast<UniConvert>(dlsym(lib, "uniconvert"));
  if (!gb || !uni) return fail("the library lacks its exports");
  const bool utf8 = function == "uniconvert";  // the input's code, for the windows' cuts
  const bool big5_to_utf8 = function == "big5toutf8";
  const std::function<int(const char*, int, char*, int)> convert = [&](const char* in, int n, char* out, int size) {
    if (big5_to_utf8) return uni(in, n, out, size, 4, 2, 2, 0);
    return utf8 ? uni(in, n, out, size, 2, 2, 0, 0) : gb(in, n, out, size);
  };
  if (convert("probe", 5, nullptr, 0) <= 0) return fail("the first conversion failed");
  const auto started = std::chrono::steady_clock::now();
  const long peak_before = peak_kib();

  struct stat st {};
  std::string why;
  const int fd = open_input(argv[a + 1], st, why);
  if (fd < 0) return fail((std::string(argv[a + 1]) + ": " + why).c_str());
  const auto length = static_cast<std::size_t>(st.st_size);

  // One call takes at most 2 GB: said before any output is touched.
  if (whole && length > kMostForOneCall) return fail(kTooLarge);

  // The result goes into a new file that replaces the output only once it
  // is whole (or straight into a pipe or device).
  Output output(argv[a + 2]);
  if (!output.problem().empty()) return fail(output.problem().c_str());
  std::string problem;
  if (whole) {
    const char* failed = convert_whole(fd, length, output.fd(), convert, copy_only);
    if (failed == kWriteFailed) output.failed_writing(errno != 0 ? errno : EIO);
    else if (failed) problem = failed;
  } else {
    Job job(fd, length, output.fd(), utf8, window, convert);
    if (!job.run(std::min(processors(), kMostThreads))) {
      if (job.write_error() != 0) output.failed_writing(job.write_error());
      else problem = "the conversion failed (or its input could not be read)";
    }
  }
  close(fd);
  if (!problem.empty()) {
    output.drop();
    return fail((problem + "; " + argv[a + 2] + " was not written").c_str());
  }
  if (!output.problem().empty() || !output.finish()) return fail(output.problem().c_str());
  if (report) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(started - start).count();
    std::printf("startup_us %lld\npeak_before_kib %ld\npeak_kib %ld\n", static_cast<long long>(us), peak_before,
                peak_kib());
  }
  return 0;
}
