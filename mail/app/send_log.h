#pragma once
// The send log mail_log.txt: an INI-form file with one section per mail run
// that delivered at least one message, named by the run's date and time
// ("#2", "#3", ... after it for further runs in the same second).
// Only recipients the server took are listed as recipients; those it
// refused are listed apart, so the log never claims a delivery that failed.
#include <ctime>
#include <string>

#include "mail/core/lines.h"

namespace postrel {

inline constexpr const char* kMailLogName = "mail_log.txt";

struct MailLogEntry {
  Lines recipients;  // delivered
  Lines cc;
  Lines refused;
  Lines skipped_attachments;  // left out because they could not be read
  std::string subject;
};

// The section name: short date and long time, "2026/12/14 07:05:09"; a
// later run of the same second takes "2026/12/14 07:05:09 #2", and so on.
std::string MailLogSection(std::time_t when);
// False, with why (the file and the reason) when it is given, when the
// entry could not be written.
bool WriteMailLog(const MailLogEntry& entry, std::time_t when,
                  const std::string& log_file = kMailLogName, std::string* why = nullptr);

}  // namespace postrel
