#include "editor/print/handoff_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/abandoned_files.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

struct HandedFile {
  std::string path;  // engine form
  int pid = 0;
};

std::vector<HandedFile> handed;

// The editor that made a print hand-off file of this name (the pid in it),
// or 0 when the name is not one new_handoff_file gives them: "preview-" or
// "p-", the pid, "-", six letters or digits as mkstemp fills them, then
// ".tmp" (a copy or list) or "-" and the listed file's name.
long handoff_maker(std::string_view name) {
  struct Kind {
    std::string_view stem;
    bool named;  // "-<name>" follows, else ".tmp"
  };
  for (const Kind kind : {Kind{"preview-", false}, Kind{"p-", true}}) {
    if (name.substr(0, kind.stem.size()) != kind.stem) continue;
    std::string_view rest = name.substr(kind.stem.size());
    const std::size_t dash = rest.find('-');
    const std::string_view pid = rest.substr(0, dash);
    if (dash == std::string_view::npos || pid.empty() || pid.size() > 9 ||
        !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    rest.remove_prefix(dash + 1);
    if (rest.size() < 6 ||
        !std::all_of(rest.begin(), rest.begin() + 6, [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      continue;
    const std::string_view suffix = rest.substr(6);
    if (kind.named ? suffix.size() < 2 || suffix[0] != '-' : suffix != ".tmp") continue;
    return std::stol(std::string(pid));
  }
  return 0;
}

}  // namespace

std::string new_handoff_file(std::string_view stem, std::string_view suffix) {
  const std::string prefix = std::string(stem) + "-" + std::to_string(::getpid()) + "-";
  const fs::path p = platform::create_temp_file(prefix, suffix);
  return p.empty() ? std::string() : platform::name_from_system(p.string());
}

void hand_off_file(const std::string& path, int pid) {
  if (path.empty()) return;
  if (pid < 0) {
    std::error_code ec;
    fs::remove(platform::name_to_system(path), ec);
    return;
  }
  handed.push_back({path, pid});
}

void remove_finished_handoff_files(bool at_end) {
  std::erase_if(handed, [at_end](const HandedFile& f) {
    if (f.pid > 0 ? platform::process_running(f.pid) : !at_end) return false;
    std::error_code ec;
    fs::remove(platform::name_to_system(f.path), ec);
    return true;
  });
  sweep_abandoned_handoff_files();
}

HeldHandoffFiles::HeldHandoffFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // Left open across exec on purpose: the program started now keeps it.
    const int fd = ::open(platform::name_to_system(path).c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_SH) == 0) fds_.push_back(fd);
    else ::close(fd);
  }
}

HeldHandoffFiles::~HeldHandoffFiles() {
  for (const int fd : fds_) ::close(fd);
}

int sweep_abandoned_handoff_files() { return platform::sweep_abandoned_temp_files(handoff_maker); }
