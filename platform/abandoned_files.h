#pragma once
// Work files a run keeps in the temp folder while it needs them (a print's
// rendering, a copy handed to the print program), each named with its
// maker's pid. A run ended by SIGTERM, SIGINT or SIGHUP removes the one it
// registered; what a run killed outright left, a later run sweeps once it
// can prove the file is an abandoned one of ours.
#include <filesystem>
#include <functional>
#include <string_view>

namespace platform {

// Removes the temp folder's files whose name maker_of reads a maker's pid
// from (0: no name of ours) that are this user's plain files, older than
// this run, whose maker is gone (never this process) and on which nobody
// holds a lock any more (a program reading one holds one). Links, files of
// other names, of living makers or of other users are never touched. The
// number removed.
int sweep_abandoned_temp_files(const std::function<long(std::string_view name)>& maker_of);

// While registered, the file is removed when SIGTERM, SIGINT or SIGHUP
// ends the process (which the signal then ends as it would have); a signal
// the process ignores stays ignored. One file at a time: registering
// another replaces it. forget_on_signal once the file is gone or kept.
void remove_on_signal(const std::filesystem::path& file);
void forget_on_signal();

}  // namespace platform
