// A small program that converts a file through libtranzel.so as a caller
// would: loads the library, then takes the file a window of lines at a
// time, asks for each window's size, converts it into a buffer of that size
// and writes the result. The benchmark times it as a whole process against
// iconv and opencc.
//
//   tranzel_convert [--one-cpu] [--report] gbtobig5|big5togb|uniconvert IN OUT
//
// uniconvert turns simplified UTF-8 into traditional UTF-8. --one-cpu keeps
// the process on one processor; --report prints the library's start-up
// (loading it and its first conversion, of a few bytes) in microseconds,
// and the peak resident memory before the input was read and at the end (KiB).
// TRANZEL_LIBRARY names another build of the library to load (to compare
// the outputs of two builds).
//
// The windows are small enough to stay in the processor's cache from the
// input through both calls to the write, and the buffers are used again
// for every window: the process touches little fresh memory whatever the
// file's size. On several processors, as many threads take windows in turn
// and write their results in the file's order.
//
// A window ends after a line feed that follows a byte under 0x81: such a
// line feed is a character of its own in GB, Big5 and UTF-8 (the byte
// before it opens no pair), no fix source holds one (fix lists are lines),
// so each window converts as it would in the whole file and the windows'
// results one after another are the whole file's result.
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Convert = int (*)(const char*, int, char*, int);
using UniConvert = int (*)(const char*, int, char*, int, int, int, int, int);

// Input bytes a window takes before it looks for its end.
constexpr std::size_t kWindow = 32u << 10;
// Past this many threads the memory bus, not the processors, sets the pace.
constexpr std::size_t kMostThreads = 8;
// Windows converted ahead of the one to write next, for each thread.
constexpr std::size_t kRingPerThread = 2;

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

bool write_all(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// A buffer that grows without clearing what it gets.
class Buffer {
 public:
  char* room(std::size_t n) {
    if (n > size_) {
      size_ = n + n / 8;
      bytes_.reset(new char[size_]);
    }
    return bytes_.get();
  }
  const char* data() const { return bytes_.get(); }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

class Job {
 public:
  Job(std::string_view in, int out_fd, bool utf8, const std::function<int(const char*, int, char*, int)>& convert)
      : in_(in), out_fd_(out_fd), utf8_(utf8), convert_(convert) {}

  // Converts the whole input on up to threads threads; false when a call
  // or a write failed. Each thread takes the next window, converts it into
  // a buffer of a ring and writes, in the file's order, whatever windows
  // are then ready: a thread that was held up holds the others up only
  // once the ring is full.
  bool run(std::size_t threads) {
    std::vector<std::size_t> cuts{0};
    while (cuts.back() < in_.size()) cuts.push_back(window_end(cuts.back()));
    windows_ = cuts.size() - 1;
    cuts_ = std::move(cuts);
    threads = std::max<std::size_t>(1, std::min(threads, windows_));
    slots_ = std::vector<Slot>(threads * kRingPerThread);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back([this] { work(); });
    work();
    for (std::thread& h : helpers) h.join();
    return ok_;
  }

 private:
  struct Slot {
    Buffer out;
    int made = 0;
    bool done = false;
    std::condition_variable free;  // the slot's window was written
  };

  // The end of the window that begins at from: after the first line feed
  // that may end one, kWindow bytes on; the input's end when none follows.
  std::size_t window_end(std::size_t from) const {
    const char* const p = in_.data();
    const std::size_t n = in_.size();
    for (std::size_t x = std::min(n, from + kWindow); x < n;) {
      const auto* lf = static_cast<const char*>(std::memchr(p + x, '\n', n - x));
      if (!lf) break;
      x = static_cast<std::size_t>(lf - p) + 1;
      const bool after_single = lf > p + from && static_cast<unsigned char>(lf[-1]) < 0x81;
      // A UTF-8 window must not begin with what reads as a byte-order mark.
      const bool mark_next = utf8_ && in_.substr(x, 3) == "\xEF\xBB\xBF";
      if (after_single && !mark_next && x < n) return x;
    }
    return n;
  }

  // Both calls for window k into slot; the size made.
  int convert_window(std::size_t k, Slot& slot) {
    const char* const text = in_.data() + cuts_[k];
    // The library takes lengths below 2 GB; a longer stretch without a
    // line end is not converted.
    if (cuts_[k + 1] - cuts_[k] > static_cast<std::size_t>(INT_MAX)) return -1;
    const int length = static_cast<int>(cuts_[k + 1] - cuts_[k]);
    const int size = convert_(text, length, nullptr, 0);
    if (size <= 0) return size;
    return convert_(text, length, slot.out.room(static_cast<std::size_t>(size)), size);
  }

  void work() {
    const std::size_t ring = slots_.size();
    for (;;) {
      std::size_t k;
      {
        std::unique_lock lock(mutex_);
        if (claimed_ >= windows_ || !ok_) return;
        k = claimed_++;
        slots_[k % ring].free.wait(lock, [&] { return k < written_ + ring || !ok_; });
        if (!ok_) return;
      }
      Slot& slot = slots_[k % ring];
      slot.made = convert_window(k, slot);
      const std::lock_guard lock(mutex_);
      slot.done = true;
      while (written_ < windows_ && slots_[written_ % ring].done) {
        Slot& next = slots_[written_ % ring];
        // Without the terminating zero byte the library adds to each result.
        if (next.made <= 0 ||
            !write_all(out_fd_, next.out.data(), static_cast<std::size_t>(next.made - 1)))
          ok_ = false;
        next.done = false;
        ++written_;
        // The thread that took the window that goes into this slot next.
        next.free.notify_all();
      }
      if (!ok_)
        for (Slot& s : slots_) s.free.notify_all();
    }
  }

  const std::string_view in_;
  const int out_fd_;
  const bool utf8_;
  const std::function<int(const char*, int, char*, int)>& convert_;
  std::vector<std::size_t> cuts_;
  std::size_t windows_ = 0;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::size_t claimed_ = 0, written_ = 0;
  bool ok_ = true;
};

}  // namespace

int main(int argc, char** argv) {
  bool one_cpu = false, report = false;
  int a = 1;
  for (; a < argc && argv[a][0] == '-'; ++a) {
    if (std::strcmp(argv[a], "--one-cpu") == 0) one_cpu = true;
    else if (std::strcmp(argv[a], "--report") == 0) report = true;
    else return fail("unknown switch");
  }
  if (argc - a != 3) return fail("usage: tranzel_convert [--one-cpu] [--report] FUNCTION IN OUT");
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
  const bool utf8 = function == "uniconvert";
  const std::function<int(const char*, int, char*, int)> convert = [&](const char* in, int n, char* out, int size) {
    return utf8 ? uni(in, n, out, size, 2, 2, 0, 0) : gb(in, n, out, size);
  };
  if (convert("probe", 5, nullptr, 0) <= 0) return fail("the first conversion failed");
  const auto started = std::chrono::steady_clock::now();
  const long peak_before = peak_kib();

  const int fd = open(argv[a + 1], O_RDONLY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return fail("cannot open the input");
  const auto length = static_cast<std::size_t>(st.st_size);
  // The file mapped, as iconv reads its input: no copy of the text (its
  // pages mapped at once rather than a fault at a time).
  void* mapped = length ? mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : nullptr;
  close(fd);
  if (mapped == MAP_FAILED) return fail("cannot read the input");
  const std::string_view in(length ? static_cast<const char*>(mapped) : "", length);

  // The output is written as the windows come: it must not be the input.
  const int out_fd = open(argv[a + 2], O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  struct stat out_st {};
  if (out_fd < 0 || fstat(out_fd, &out_st) != 0) return fail("cannot write the output");
  if (out_st.st_dev == st.st_dev && out_st.st_ino == st.st_ino) return fail("the output is the input");
  if (S_ISREG(out_st.st_mode) && ftruncate(out_fd, 0) != 0) return fail("cannot write the output");
  Job job(in, out_fd, utf8, convert);
  const bool converted = job.run(std::min(processors(), kMostThreads));
  if (close(out_fd) != 0 || !converted) return fail("the conversion or its writing failed");
  if (report) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(started - start).count();
    std::printf("startup_us %lld\npeak_before_kib %ld\npeak_kib %ld\n", static_cast<long long>(us), peak_before,
                peak_kib());
  }
  if (length) munmap(mapped, length);
  return 0;
}
