#include "export/core/sqlite_file_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "export/core/connection_string.h"
#include "export/core/odbc_source.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace dabrix {

namespace {

std::uint32_t sqlite_header_number(const unsigned char* at, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
  return value;
}

bool driver_is_sqlite(std::string_view driver) {
  std::string lower(driver);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find("sqlite") != std::string::npos;
}

}  // namespace

std::optional<SqliteFileFault> sqlite_file_fault(const std::string& path) {
  std::string error;
  const int fd = platform::open_regular_file(path, error);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  unsigned char header[100] = {0};
  const bool stated = ::fstat(fd, &st) == 0;
  const ssize_t got = stated && st.st_size > 0 ? ::pread(fd, header, sizeof header, 0) : 0;
  ::close(fd);
  if (!stated || st.st_size == 0) return std::nullopt;
  // The header's first 16 bytes, then the page size, the change counter,
  // the page count and the version the count is valid for.
  constexpr char magic[] = "SQLite format 3";
  if (got < static_cast<ssize_t>(sizeof header) || std::string_view(reinterpret_cast<char*>(header), 16) !=
                                                        std::string_view(magic, sizeof magic))
    return SqliteFileFault{true, "its first bytes are no SQLite header"};
  std::uint32_t page = sqlite_header_number(header + 16, 2);
  if (page == 1) page = 65536;
  if (page < 512 || page > 65536 || (page & (page - 1)) != 0)
    return SqliteFileFault{false, "its header names no valid page size"};
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size % page != 0) return SqliteFileFault{false, "it ends inside a page (cut short)"};
  // The page count in the header holds while the change counter and the
  // version it was written for agree; a write-ahead log beside the file may
  // hold pages the file does not have yet.
  const std::uint32_t pages = sqlite_header_number(header + 28, 4);
  std::error_code ec;
  const bool log_beside = std::filesystem::exists(path + "-wal", ec);
  if (!log_beside && pages != 0 && sqlite_header_number(header + 24, 4) == sqlite_header_number(header + 92, 4) &&
      static_cast<std::uint64_t>(pages) * page > size)
    return SqliteFileFault{false, "it holds " + std::to_string(size / page) + " of the " + std::to_string(pages) +
                                      " pages its header counts (cut short)"};
  return std::nullopt;
}

bool uses_sqlite_driver(std::string_view connection) {
  std::string dsn;
  for (const std::string_view part : connection_parts(connection)) {
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key = connection_key(part);
    if (platform::equals_ignore_case(key, "Driver")) return driver_is_sqlite(part.substr(eq + 1));
    if (platform::equals_ignore_case(key, "DSN")) dsn = part.substr(eq + 1);
  }
  return !dsn.empty() && driver_is_sqlite(data_source_setting(dsn, "Driver"));
}

}  // namespace dabrix
