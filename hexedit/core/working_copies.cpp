#include "core/working_copies.h"

#include "platform/abandoned_files.h"

namespace octrune {

namespace {

constexpr char kPrefix[] = "octrune-";
constexpr char kSuffix[] = ".MPHT";

}  // namespace

int CreateWorkingCopy(const std::filesystem::path& folder, std::filesystem::path& path, int& slot) {
  slot = -1;
  const int fd = platform::create_locked_work_file(folder, kPrefix, kSuffix, path);
  if (fd < 0) return -1;
  slot = platform::remove_on_signal(path);
  // Without a free slot the copy is still removed by its owner, or by the
  // next start after a kill.
  return fd;
}

void ForgetWorkingCopy(int slot) { platform::forget_on_signal(slot); }

int RemoveAbandonedWorkingCopies(const std::filesystem::path& folder) {
  return platform::remove_abandoned_files(
      folder, [](std::string_view name) { return platform::work_file_maker(name, kPrefix, kSuffix); });
}

}  // namespace octrune
