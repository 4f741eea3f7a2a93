#include "export/core/driver_reports.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <sstream>

#include "platform/atomic_file.h"

namespace dabrix {

namespace {

// The driver's own words for a page it could not read, a page chain that
// leads elsewhere and a row or value it could not make out.
constexpr std::array<const char*, 9> kDamage = {
    "reading page", "doesn't match",      "Unable to",         "not a valid",
    "Invalid page", "Invalid data location", "incorrect memo length", "error while reading maps",
    "unrecognized usage map"};

}  // namespace

std::string damage_report(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    for (const char* mark : kDamage)
      if (line.find(mark) != std::string::npos) return line;
  return {};
}

DriverReports::DriverReports() {
  std::fflush(stderr);
  file_ = ::memfd_create("dabrix-driver-reports", MFD_CLOEXEC);
  if (file_ < 0) return;
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0 || ::dup2(file_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) ::close(saved_);
    ::close(file_);
    saved_ = file_ = -1;
  }
}

DriverReports::~DriverReports() {
  if (file_ < 0) return;
  TakeText();
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  ::close(file_);
}

std::string DriverReports::TakeText() {
  if (file_ < 0) return {};
  std::fflush(stderr);
  std::string text;
  char buffer[4096];
  off_t at = 0;
  for (ssize_t n; (n = ::pread(file_, buffer, sizeof buffer, at)) > 0; at += n) text.append(buffer, static_cast<std::size_t>(n));
  // Emptied for the next look; the descriptor's offset goes back with it.
  if (::ftruncate(file_, 0) == 0) ::lseek(STDERR_FILENO, 0, SEEK_SET);
  platform::write_all(saved_, text);
  return text;
}

std::optional<EngineError> DriverReports::Damage(const std::string& path) {
  const std::string line = damage_report(TakeText());
  if (line.empty()) return std::nullopt;
  return EngineError{3049, "Dabrix", "The file '" + path + "' is damaged: the driver reports \"" + line + "\"."};
}

}  // namespace dabrix
