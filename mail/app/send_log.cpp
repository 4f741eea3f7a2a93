#include "send_log.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "mail/core/postrel_texts.h"
#include "platform/atomic_file.h"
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

bool WriteMailLog(const MailLogEntry& e, std::time_t when, const std::string& log_file) {
  const std::string section = MailLogSection(when);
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

  // Recipients and subjects: the log is the user's alone, and every write
  // below keeps the mode it has.
  KeepPrivate(platform::profile_path(log_file));
  const auto names = platform::profile_section_names(log_file);
  if (std::find(names.begin(), names.end(), section) != names.end()) {
    // A second run in the same second goes into the same section.
    bool ok = true;
    for (const auto& [k, v] : keys)
      ok = platform::write_profile_string(section, k, v, log_file) && ok;
    return ok;
  }
  // A new section is appended in one write: a run to a thousand recipients
  // must not rewrite the file a thousand times.
  std::string text = "[" + section + "]\r\n";
  for (const auto& [k, v] : keys) text += k + "=" + v + "\r\n";
  // Private also where KeepPrivate could not make the file: through a
  // link to a log still to come, it is made the user's alone.
  return platform::update_file_atomically(platform::profile_path(log_file),
                                          [&](std::string& bytes) {
                                            if (!bytes.empty() && bytes.back() != '\n')
                                              bytes += "\r\n";
                                            bytes += text;
                                            return true;
                                          },
                                          nullptr, platform::FileAccess::Private);
}

}  // namespace postrel
