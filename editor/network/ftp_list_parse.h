#pragma once
// Entries of a server's LIST reply, in the Unix ("drwxr-xr-x ... name") or
// the DOS ("01-10-19  12:34PM  <DIR>  name") form.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FtpEntry {
  std::string name;
  std::int64_t size = 0;
  int year = 0, month = 1, day = 1, hour = 0, minute = 0;  // month 1-12, hour 0-23
  bool folder = false;
};

// One LIST line; nothing for lines that are no entry ("total 12") and for
// the entries "." and "..". now dates a Unix entry that shows a time
// instead of a year: this year, or the last one when that would lie ahead.
std::optional<FtpEntry> parse_list_line(std::string_view line, std::time_t now);
// Every entry of a LIST reply (lines ended by CR LF or LF). A line that is
// no entry right after an entry continues its name after a CR: the line
// break of a name that held one (a text transfer makes a CR or an LF in a
// name a line end, and cannot tell which it was).
std::vector<FtpEntry> parse_list_reply(std::string_view reply, std::time_t now);
