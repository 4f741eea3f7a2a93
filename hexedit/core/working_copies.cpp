#include "core/working_copies.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "platform/abandoned_files.h"

namespace octrune {

namespace {

constexpr char kPrefix[] = "octrune-";
constexpr char kSuffix[] = ".MPHT";

// A signal handler may only read plain memory: the names are kept in fixed
// slots, each marked in use only once its name is whole.
constexpr int kSlots = 16;
std::array<std::array<char, PATH_MAX>, kSlots> names;
std::array<volatile sig_atomic_t, kSlots> in_use{};

void RemoveAndEnd(int signal_number) {
  for (int i = 0; i < kSlots; ++i)
    if (in_use[static_cast<std::size_t>(i)]) ::unlink(names[static_cast<std::size_t>(i)].data());
  // The default action once this handler returns: the program ends as the
  // signal says, for whoever waits for it.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

int CreateWorkingCopy(const std::filesystem::path& folder, std::filesystem::path& path, int& slot) {
  slot = -1;
  const int fd = platform::create_locked_work_file(folder, kPrefix, kSuffix, path);
  if (fd < 0) return -1;
  const std::string& name = path.native();
  for (int i = 0; i < kSlots && name.size() < PATH_MAX; ++i) {
    if (in_use[static_cast<std::size_t>(i)]) continue;
    std::memcpy(names[static_cast<std::size_t>(i)].data(), name.c_str(), name.size() + 1);
    in_use[static_cast<std::size_t>(i)] = 1;
    slot = i;
    break;
  }
  // Without a free slot the copy is still removed by its owner, or by the
  // next start after a kill.
  return fd;
}

void ForgetWorkingCopy(int slot) {
  if (slot >= 0 && slot < kSlots) in_use[static_cast<std::size_t>(slot)] = 0;
}

void RemoveWorkingCopiesOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveAndEnd;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, s);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
}

int RemoveAbandonedWorkingCopies(const std::filesystem::path& folder) {
  return platform::remove_abandoned_files(
      folder, [](std::string_view name) { return platform::work_file_maker(name, kPrefix, kSuffix); });
}

}  // namespace octrune
