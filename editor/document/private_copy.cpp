#include "editor/document/private_copy.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "editor/document/page_pool.h"
#include "platform/atomic_file.h"

namespace {

// The copying thread publishes its progress a step at a time.
constexpr std::size_t COPY_STEP = 256 * 1024;

std::mutex progress_mutex;
std::condition_variable progress_signal;
int copies_alive = 0;
std::uint64_t copies_made = 0;

// A file in the swap folder that has no name, so that nothing is left
// behind however the editor ends; where the file system cannot make one,
// a named file removed at once.
int make_unnamed_file() {
  const std::filesystem::path folder = swap_folder_in_use();
  if (folder.empty()) return -1;
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = (folder / ("qx" + std::to_string(::getpid()) + "_XXXXXX.QX_")).string();
  fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// One step of the copy: bytes copied, 0 at the file's end, -1 on failure.
// The kernel copies between files of one file system; elsewhere the bytes
// pass through the buffer.
ssize_t copy_step(PrivateCopy& c, std::int64_t at, std::size_t n, bool& by_kernel, std::vector<unsigned char>& buffer) {
  for (;;) {
    if (by_kernel) {
      loff_t in = at, out = at;
      const ssize_t done = ::copy_file_range(c.source_fd, &in, c.fd, &out, n, 0);
      if (done >= 0) return done;
      if (errno == EINTR) continue;
      // EFBIG: a copy that reached the file-size limit, perhaps with nothing left to copy.
      if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL && errno != EFBIG) return -1;
      by_kernel = false;
    }
    buffer.resize(COPY_STEP);
    const ssize_t got = ::pread(c.source_fd, buffer.data(), std::min(n, buffer.size()), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got;
    return platform::write_all_at(c.fd, buffer.data(), static_cast<std::size_t>(got), at) ? got : -1;
  }
}

void copy_file(PrivateCopy* c) {
  // Signals are the editor's, not this thread's; and a copy that passes
  // the file-size limit only ends short (EFBIG) instead of ending the editor.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  bool by_kernel = true;
  std::vector<unsigned char> buffer;
  std::int64_t at = 0;
  while (at < c->length && !c->cancel.load(std::memory_order_relaxed)) {
    const ssize_t n = copy_step(*c, at, static_cast<std::size_t>(std::min<std::int64_t>(COPY_STEP, c->length - at)),
                                by_kernel, buffer);
    // A file that shrank meanwhile ends the copy early, as it ends the
    // reading of it.
    if (n <= 0) break;
    at += n;
    {
      std::lock_guard lock(progress_mutex);
      c->copied.store(at);
    }
    progress_signal.notify_all();
  }
  {
    std::lock_guard lock(progress_mutex);
    c->stopped.store(true);
  }
  progress_signal.notify_all();
}

}  // namespace

PrivateCopy* start_private_copy(int fd, std::int64_t length) {
  if (fd < 0 || length <= 0) return nullptr;
  const int copy_fd = make_unnamed_file();
  if (copy_fd < 0) return nullptr;
  auto* c = new PrivateCopy;
  c->fd = copy_fd;
  c->length = length;
  c->end = length;
  c->holders = 1;
  c->serial = ++copies_made;
  ++copies_alive;
  if (::ioctl(copy_fd, FICLONE, fd) == 0) {
    c->copied.store(length);
    c->stopped.store(true);
    return c;
  }
  c->source_fd = fd;
  try {
    c->copier = std::thread(copy_file, c);
  } catch (const std::system_error&) {
    c->source_fd = -1;
    release_private_copy(c);
    return nullptr;
  }
  return c;
}

std::int64_t wait_for_private_copy(PrivateCopy& copy, std::int64_t upto) {
  std::unique_lock lock(progress_mutex);
  progress_signal.wait(lock, [&] { return copy.copied.load() >= upto || copy.stopped.load(); });
  return copy.copied.load();
}

void finish_private_copy(PrivateCopy& copy) {
  copy.cancel.store(true);
  if (copy.copier.joinable()) copy.copier.join();
  copy.source_fd = -1;
}

bool read_private_copy(const PrivateCopy& copy, unsigned char* into, std::size_t n, std::int64_t offset) {
  return platform::read_all_at(copy.fd, into, n, offset);
}

const unsigned char* peek_private_copy(const PrivateCopy& copy, std::int64_t offset, std::int64_t limit,
                                       std::size_t& available) {
  struct Window {
    std::uint64_t serial = 0;
    std::int64_t begin = 0;
    std::size_t size = 0;
    unsigned char bytes[PRIVATE_COPY_WINDOW];
  };
  static Window window;
  available = 0;
  if (offset >= limit) return nullptr;
  if (window.serial != copy.serial || offset < window.begin ||
      offset >= window.begin + static_cast<std::int64_t>(window.size)) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(PRIVATE_COPY_WINDOW, limit - offset));
    window.serial = 0;
    if (!read_private_copy(copy, window.bytes, n, offset)) return nullptr;
    window.serial = copy.serial;
    window.begin = offset;
    window.size = n;
  }
  available = static_cast<std::size_t>(std::min(window.begin + static_cast<std::int64_t>(window.size), limit) - offset);
  return window.bytes + (offset - window.begin);
}

void hold_private_copy(PrivateCopy* copy) {
  if (copy) ++copy->holders;
}

void release_private_copy(PrivateCopy* copy) {
  if (!copy || --copy->holders > 0) return;
  finish_private_copy(*copy);
  ::close(copy->fd);
  --copies_alive;
  delete copy;
}

int private_copies_alive() { return copies_alive; }
