#pragma once
// The working copies of the files being edited: as large as the files, so
// none may outlive its session. Each is made locked and named after this
// process; a signal that ends the program (SIGTERM at logout, SIGINT,
// SIGHUP) removes them first, and a later start removes what a session
// killed outright left, once it is proven abandoned.
#include <filesystem>

namespace octrune {

// A new working copy in folder, "octrune-<pid>-XXXXXX.MPHT", mode 0600,
// locked while open and known to the signal handlers until forgotten.
// The descriptor and path, or -1 (errno says why).
int CreateWorkingCopy(const std::filesystem::path& folder, std::filesystem::path& path, int& slot);
// The copy at slot is gone (removed by its owner): a signal no longer
// removes it.
void ForgetWorkingCopy(int slot);

// Removes the working copies in folder that killed sessions left (see
// platform::remove_abandoned_files); the number removed.
int RemoveAbandonedWorkingCopies(const std::filesystem::path& folder);

}  // namespace octrune
