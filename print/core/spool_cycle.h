#pragma once
// The unattended spool mode without its windows: the folder scan and its
// queue order, the queue list file, and the step that prints one file. The
// frame drives it from timers; tests drive it with their own clock.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/held_folder.h"
#include "run_options.h"

namespace prentis {

constexpr std::size_t kSpoolQueueMax = 2048;
constexpr std::int64_t kQueueListEveryMs = 5000;
constexpr std::int64_t kScanEveryMs = 10000;

struct SpoolEntry {
  std::string name;
  std::int64_t write_time = 0;  // seconds since 1970, UTC
  std::uintmax_t size = 0;
  std::int64_t change_time = 0;  // of the file's status (its permissions too)
  int copies_done = 0;  // copies printed by earlier runs
  int turns = 0;  // turns it had without being done: failures, runs of its copies
  // The folder entry itself (a link, not what it points at): what may be
  // removed once the file is handled.
  std::uint64_t entry_device = 0, entry_inode = 0;
  // Within write_time's second: files written within one keep their order.
  std::int64_t write_nanoseconds = 0;
};

// The files of the folder held in the order the system lists them, without
// empty files and folders, at most kSpoolQueueMax of them; files `skip`
// says yes to are left out and take no room.
std::vector<SpoolEntry> read_spool_folder(const platform::HeldFolder& folder,
                                          const std::function<bool(const SpoolEntry&)>& skip = {});

// The spool folder and the folder of the queue list (when one is named),
// opened as folders of the user's own: the user's or root's real folders
// that no one else may write (the files found there are printed as the
// user's and deleted; the list is written every 5 s). False, with why
// naming the folder, when one is not.
bool open_spool_folders(const RunOptions& options, platform::HeldFolder& spool, platform::HeldFolder& list_folder,
                        std::string& why);

// Fewer turns first, so that files that failed or have copies left wait
// behind those not served yet; then more leading "_" first; then by name
// (byte order) or by write time, oldest first.
void sort_spool_queue(std::vector<SpoolEntry>& queue, bool by_name);

// "%03d,name,Y-M-D hh:mm:ss\n" per entry (UTC), then "EOF" without line
// end. A control byte of a name is written as \xNN: one file, one line.
std::string format_queue_list(const std::vector<SpoolEntry>& queue);

// What printing one spool file came to; an empty error means it printed.
struct SpoolPrintResult {
  bool printed = false;
  std::string error;
  int copies_printed = 0;
  int copies_left = 0;  // more copies to print in a later run
  // The file itself cannot be printed as it stands (it could not be read,
  // or names files it may not): it is not read again until it changes.
  bool refused = false;
};

class SpoolHost {
 public:
  virtual ~SpoolHost() = default;
  // Documents open in the program; the step waits while there are any.
  virtual int open_documents() = 0;
  // Reads and prints one file, synchronously: one run of its copies,
  // after the copies_done printed before.
  virtual SpoolPrintResult print_spool_file(const std::filesystem::path& path, int copies_done) = 0;
  // The tray tip (at most 63 characters are shown).
  virtual void show_tip(const std::string& text) = 0;
};

class SpoolCycle {
 public:
  SpoolCycle(const RunOptions& options, SpoolHost& host, std::int64_t now_ms);

  // One pass of the schedule at time now_ms: one spool step, then the queue
  // list every 5 s and the scan every 10 s.
  void tick(std::int64_t now_ms);

  // Rescans the folder. A file joins the queue only once its size and time
  // were the same at the previous scan, so one still being written is left
  // alone; one too large to print is refused there and never queued; a
  // refused file joins again only once it has changed.
  void scan();
  // Writes the queue list file when one is named; false when it cannot be
  // written. Besides every 5 s, it is written whenever the queue changes.
  bool write_queue_list() const;
  // Handles the first queued file; false when nothing was handled.
  bool step();

  const std::vector<SpoolEntry>& queue() const { return queue_; }
  const std::string& last_error() const { return last_error_; }

 private:
  const RunOptions& options_;
  SpoolHost& host_;
  // Held from the start: the files are read and removed, the list written,
  // through these, so that a folder swapped in on their path later takes
  // nothing of the user's.
  platform::HeldFolder spool_, list_folder_;
  std::vector<SpoolEntry> queue_;
  // A file served before and not done, as it was then: a failed one (its
  // turns counted), one with copies left, or a refused one.
  struct Served {
    SpoolEntry entry;
    bool refused = false;
  };
  void remember(const SpoolEntry& entry, bool refused);
  // Removes a file once handled; false when it is not there as scanned.
  bool remove_handled(const SpoolEntry& entry) const;
  void queue_changed() const;

  std::map<std::string, SpoolEntry> seen_;  // each file as the previous scan found it
  std::map<std::string, Served> served_;
  std::int64_t last_list_ms_;
  std::int64_t last_scan_ms_;
  std::string last_error_;
};

}  // namespace prentis
