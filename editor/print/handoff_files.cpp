#include "editor/print/handoff_files.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

struct HandedFile {
  std::string path;  // engine form
  int pid = 0;
};

std::vector<HandedFile> handed;

}  // namespace

std::string new_handoff_file(std::string_view stem, std::string_view suffix) {
  const std::filesystem::path p = platform::create_temp_file(stem, suffix);
  return p.empty() ? std::string() : platform::name_from_system(p.string());
}

void hand_off_file(const std::string& path, int pid) {
  if (path.empty()) return;
  if (pid < 0) {
    std::error_code ec;
    std::filesystem::remove(platform::name_to_system(path), ec);
    return;
  }
  handed.push_back({path, pid});
}

void remove_finished_handoff_files(bool at_end) {
  std::erase_if(handed, [at_end](const HandedFile& f) {
    if (f.pid > 0 ? platform::process_running(f.pid) : !at_end) return false;
    std::error_code ec;
    std::filesystem::remove(platform::name_to_system(f.path), ec);
    return true;
  });
}
