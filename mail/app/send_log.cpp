#include "send_log.h"

#include <sys/stat.h>

#include <string_view>
#include <utility>
#include <vector>

#include "mail/core/postrel_texts.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "private_file.h"

namespace postrel {

std::string MailLogSection(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
  return buf;
}

namespace {

// Whether the log text has a section of that name (blanks around the
// brackets' line left out, as the profile functions read it).
bool HasSection(std::string_view text, std::string_view name) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.size() == name.size() + 2 && line.front() == '[' && line.back() == ']' &&
        platform::equals_ignore_case(line.substr(1, name.size()), name))
      return true;
  }
  return false;
}

}  // namespace

bool WriteMailLog(const MailLogEntry& e, std::time_t when, const std::string& log_file, std::string* why) {
  std::vector<std::pair<std::string, std::string>> keys;
  // One entry stands under the bare key; several are numbered (recipients
  // from 1, CC entries from 0, as readers of the log expect).
  auto put_list = [&](const char* key, const Lines& list, int first) {
    if (list.size() == 1)
      keys.emplace_back(key, list[0]);
    else
      for (std::size_t i = 0; i < list.size(); ++i)
        keys.emplace_back(key + std::to_string(first + static_cast<int>(i)), list[i]);
  };
  put_list(texts::kLogRecipient, e.recipients, 1);
  put_list(texts::kLogCc, e.cc, 0);
  put_list(texts::kLogRefused, e.refused, 1);
  put_list(texts::kLogSkipped, e.skipped_attachments, 1);
  keys.emplace_back(texts::kLogSubject, e.subject);

  // A log that is no plain file (a pipe, a device, a folder) is never
  // opened: a pipe would keep the run waiting, a device never end.
  const std::string path = platform::profile_path(log_file);
  if (struct stat st {}; ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (why)
      *why = path + (S_ISDIR(st.st_mode) ? ": is a folder, not a file"
                                         : ": not a regular file (device, pipe or socket)");
    return false;
  }
  // Recipients and subjects: the log is the user's alone, and every write
  // below keeps the mode it has.
  KeepPrivate(path);
  // Each run is a section of its own, appended in one write (a run to a
  // thousand recipients must not rewrite the file a thousand times) with
  // other writers kept out: a run in the same second as another, in this
  // process or another, gets the next free "#2", "#3", ... after the time
  // rather than writing over the other's keys. Private also where
  // KeepPrivate could not make the file: through a link to a log still to
  // come, it is made the user's alone.
  const std::string time = MailLogSection(when);
  return platform::update_file_atomically(path,
                                          [&](std::string& bytes) {
                                            std::string section = time;
                                            for (int n = 2; HasSection(bytes, section); ++n)
                                              section = time + " #" + std::to_string(n);
                                            if (!bytes.empty() && bytes.back() != '\n')
                                              bytes += "\r\n";
                                            bytes += "[" + section + "]\r\n";
                                            for (const auto& [k, v] : keys) bytes += k + "=" + v + "\r\n";
                                            return true;
                                          },
                                          why, platform::FileAccess::Private);
}

}  // namespace postrel
