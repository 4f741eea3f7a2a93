#include "core/working_copies.h"

#include <fcntl.h>

#include <string>

#include "platform/abandoned_files.h"

namespace octrune {

namespace {

constexpr char kPrefix[] = "octrune-";
constexpr char kSuffix[] = ".MPHT";

}  // namespace

int CreateWorkingCopy(const std::filesystem::path& folder, std::filesystem::path& path, int& slot) {
  // Registered as it is made: no signal can come between the two. Without
  // a free slot the copy is still removed by its owner, or by the next
  // start after a kill.
  std::string made;
  const int fd = platform::make_removed_on_signal(
      AT_FDCWD, made,
      [&] {
        const int made_fd = platform::create_locked_work_file(folder, kPrefix, kSuffix, path);
        made = path.native();
        return made_fd;
      },
      slot);
  return fd;
}

void ForgetWorkingCopy(int slot) { platform::forget_on_signal(slot); }

int RemoveAbandonedWorkingCopies(const std::filesystem::path& folder) {
  return platform::remove_abandoned_files(
      folder, [](std::string_view name) { return platform::work_file_maker(name, kPrefix, kSuffix); });
}

}  // namespace octrune
