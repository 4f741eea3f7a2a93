// Fuzz target of the FTP listing parser: the input is a server's LIST
// reply, in the Unix or the DOS form or anything else a server may send.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "editor/network/ftp_list_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  constexpr std::time_t now = 1700000000;  // fixed: the same input always gives the same entries
  for (const FtpEntry& e : parse_list_reply(reply, now)) {
    // What the listing document shows must be a name and a real date.
    if (e.name.empty() || e.name == "." || e.name == ".." || e.month < 1 || e.month > 12 || e.day < 1 ||
        e.day > 31 || e.hour < 0 || e.hour > 23 || e.minute < 0 || e.minute > 59 || e.size < 0)
      std::abort();
  }
  return 0;
}
