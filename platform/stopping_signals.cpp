#include "platform/stopping_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// The signals whose default action ends the process and that a program
// may be sent in its ordinary life (SIGKILL cannot be caught; SIGPIPE
// and SIGPROF belong to the program's own writes and profilers).
constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU, SIGPWR};

// The registered names, read by the handler: plain buffers, each marked
// in use only once its name is whole, as a signal handler may only touch.
constexpr int kSlots = 16;
struct Slot {
  int dir = AT_FDCWD;
  char name[PATH_MAX] = {};
};
Slot g_slots[kSlots];
std::atomic<int> g_in_use[kSlots] = {};
std::mutex g_slots_mutex;

// How many holders live, and the signal that came while they did.
std::atomic<int> g_held{0};
std::atomic<int> g_pending{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads these");

void remove_registered() {
  for (int i = 0; i < kSlots; ++i)
    if (g_in_use[i].load(std::memory_order_acquire)) ::unlinkat(g_slots[i].dir, g_slots[i].name, 0);
}

// Removes the registered files and ends the process by sig, as the signal
// would have ended it: raised again at its default, and let through where
// it is blocked (inside the handler, or in a thread that blocks it).
void end_by(int sig) {
  remove_registered();
  ::signal(sig, SIG_DFL);
  sigset_t just;
  ::sigemptyset(&just);
  ::sigaddset(&just, sig);
  ::raise(sig);
  ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
}

void on_signal(int sig) {
  const int saved_errno = errno;
  if (g_held.load() > 0) {
    g_pending.store(sig);
    // The last holder may have gone between the look and the note: then
    // nobody else will act on it.
    if (g_held.load() > 0) {
      errno = saved_errno;
      return;
    }
  }
  end_by(sig);
}

void install_handlers() {
  for (const int sig : kSignals) {
    struct sigaction now {};
    // A signal ignored (nohup) or handled by the program stays so.
    if (::sigaction(sig, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL) continue;
    struct sigaction act {};
    act.sa_handler = on_signal;
    // Calls a held signal interrupts go on as if it had not come.
    act.sa_flags = SA_RESTART;
    ::sigemptyset(&act.sa_mask);
    for (const int other : kSignals) ::sigaddset(&act.sa_mask, other);
    ::sigaction(sig, &act, nullptr);
  }
}

void ensure_handlers() {
  static std::once_flag installed;
  std::call_once(installed, install_handlers);
}

}  // namespace

int remove_on_signal_at(int dir, const std::string& name) {
  ensure_handlers();
  if (name.size() >= PATH_MAX) return -1;
  std::lock_guard lock(g_slots_mutex);
  for (int i = 0; i < kSlots; ++i) {
    if (g_in_use[i].load()) continue;
    g_slots[i].dir = dir;
    std::memcpy(g_slots[i].name, name.c_str(), name.size() + 1);
    g_in_use[i].store(1, std::memory_order_release);
    return i;
  }
  return -1;
}

int remove_on_signal(const std::filesystem::path& file) { return remove_on_signal_at(AT_FDCWD, file.native()); }

int make_removed_on_signal(int dir, std::string& name, const std::function<int()>& make, int& slot) {
  const StoppingSignalsHeld making;
  const int fd = make();
  const int made_errno = errno;  // why none was made, for the caller
  slot = fd >= 0 ? remove_on_signal_at(dir, name) : -1;
  errno = made_errno;
  return fd;
}

void forget_on_signal(int slot) {
  std::lock_guard lock(g_slots_mutex);
  if (slot >= 0 && slot < kSlots) g_in_use[slot].store(0, std::memory_order_release);
}

StoppingSignalsHeld::StoppingSignalsHeld() {
  ensure_handlers();
  g_held.fetch_add(1);
}

int held_stopping_signal() { return g_pending.load(); }

StoppingSignalsHeld::~StoppingSignalsHeld() {
  if (g_held.fetch_sub(1) != 1) return;
  if (const int sig = g_pending.exchange(0); sig != 0) end_by(sig);
}

}  // namespace platform
