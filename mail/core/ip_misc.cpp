/*
 * Turns names into addresses and ports, moments into header dates, and bytes into base64 or
 * uuencoded lines. The functions keep no state between calls and need no order. Lookups report
 * failure through their return value, and the lists the resolver hands out are freed here after
 * the needed parts are copied. Larger results are built from the smaller helpers: InternetDate
 * uses ZoneText and ZeroPad, EncodeFileBase64 uses EncodeLine.
 */
#include "ip_misc.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace postrel {

std::uint32_t LookupHost(const std::string& name) {
  if (name.empty()) return kNoAddress;
  in_addr a{};
  if (::inet_pton(AF_INET, name.c_str(), &a) == 1) return a.s_addr;
  addrinfo hints{};
  // Asking for AF_INET alone is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) return kNoAddress;
  std::uint32_t addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(res);
  return addr;
}

std::vector<HostAddress> LookupHostAddresses(const std::string& name, std::uint16_t port) {
  std::vector<HostAddress> out;
  if (name.empty()) return out;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type the resolver would list each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
  addrinfo* res = nullptr;
  const std::string service = std::to_string(port);
  int rc = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &res);
  if (rc == EAI_NONAME || rc == EAI_ADDRFAMILY || rc == EAI_FAIL) {
    // AI_ADDRCONFIG hides loopback addresses on a machine with only
    // loopback interfaces up; ask again without it.
    hints.ai_flags = AI_NUMERICSERV;
    rc = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &res);
  }
  if (rc != 0 || !res) return out;
  for (const addrinfo* ai = res; ai; ai = ai->ai_next) {
    // The address is copied into a sockaddr_storage, so an entry of another family or one too long
    // for it is passed over.
    if ((ai->ai_family != AF_INET && ai->ai_family != AF_INET6) ||
        ai->ai_addrlen > sizeof(sockaddr_storage))
      continue;
    HostAddress a;
    std::memcpy(&a.address, ai->ai_addr, ai->ai_addrlen);
    a.length = ai->ai_addrlen;
    a.family = ai->ai_family;
    out.push_back(a);
  }
  ::freeaddrinfo(res);
  return out;
}

std::uint16_t ServicePort(const std::string& name) {
  if (name.empty() || name.size() > 64) return 0;
  if (name.find_first_not_of("0123456789") == std::string::npos) {
    // At most five digits reach stoul, so it cannot overflow: "99999" is parsed and then fails the
    // range test, while "100000" is too long and gives 0 at once.
    const unsigned long n = name.size() <= 5 ? std::stoul(name) : 0;
    return n <= 65535 ? static_cast<std::uint16_t>(n) : 0;
  }
  // No host: only the service is looked up, through the services database.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(nullptr, name.c_str(), &hints, &res) != 0 || !res) return 0;
  std::uint16_t port = 0;
  if (res->ai_family == AF_INET)
    port = ntohs(reinterpret_cast<const sockaddr_in*>(res->ai_addr)->sin_port);
  else if (res->ai_family == AF_INET6)
    port = ntohs(reinterpret_cast<const sockaddr_in6*>(res->ai_addr)->sin6_port);
  ::freeaddrinfo(res);
  return port;
}

// A family other than AF_INET6 is read as IPv4; inet_ntop refuses one it does not know, and the
// result is "?".
std::string AddressText(const HostAddress& a) {
  char text[INET6_ADDRSTRLEN] = {};
  const void* bytes = a.family == AF_INET6
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&a.address)->sin6_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&a.address)->sin_addr);
  return ::inet_ntop(a.family, bytes, text, sizeof text) ? text : "?";
}

std::string LocalHostName() {
  // The zeroed buffer is offered one byte short, so the name ends in a NUL even if gethostname
  // cuts it.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "127.0.0.1";
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* res = nullptr;
  std::string official = name;
  if (::getaddrinfo(name, nullptr, &hints, &res) == 0 && res) {
    // AI_CANONNAME puts the official name in the first result only; without one the plain host
    // name stands.
    if (res->ai_canonname && res->ai_canonname[0]) official = res->ai_canonname;
    ::freeaddrinfo(res);
  }
  return official;
}

std::uint32_t LocalAddress() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') {
    std::uint32_t a = LookupHost(name);
    if (a != kNoAddress) return a;
  }
  return htonl(INADDR_LOOPBACK);
}

std::string DottedQuad(std::uint32_t address) {
  // In network byte order the first octet lies first in memory, so the bytes are read as they
  // stand on any machine.
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

bool StartWinSock() { return true; }
void StopWinSock() {}

std::size_t FindNth(std::string_view needle, std::string_view text, int n) {
  if (n == 0 || needle.empty()) return 0;
  if (n > 0) {
    std::size_t pos = std::string_view::npos;
    std::size_t from = 0;
    for (int i = 0; i < n; ++i) {
      pos = text.find(needle, from);
      if (pos == std::string_view::npos) return 0;
      // Moving on by one byte lets occurrences overlap: "aa" in "aaa" is found at 2 for n = 2,
      // while n = -2 gives 0.
      from = pos + 1;
    }
    return pos + 1;
  }
  // From the end: distinct (non-overlapping) occurrences.
  std::size_t end = text.size();
  std::size_t pos = std::string_view::npos;
  for (int i = 0; i < -n; ++i) {
    if (end < needle.size()) return 0;
    pos = text.substr(0, end).rfind(needle);
    if (pos == std::string_view::npos) return 0;
    end = pos;
  }
  return pos + 1;
}

int TimeZoneBias() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_gmtoff counts seconds east of UTC, hence the sign: 28800 gives -480.
  return static_cast<int>(-local.tm_gmtoff / 60);
}

// Never cuts a number longer than width. Zeros would go before a minus sign, so number should not
// be negative.
std::string ZeroPad(long number, int width) {
  std::string s = std::to_string(number);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

// The sign turns round, as bias is what must be added to reach UTC: -330 gives "+0530".
std::string ZoneText(int bias) {
  // Numeric for UTC too: "GMT" is an obsolete form that strict readers refuse.
  const int a = bias < 0 ? -bias : bias;
  return std::string(bias <= 0 ? "+" : "-") + ZeroPad(a / 60, 2) + ZeroPad(a % 60, 2);
}

std::string ZoneText() { return ZoneText(TimeZoneBias()); }

std::string InternetDate(std::time_t t) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm lt{};
  ::localtime_r(&t, &lt);
  // The zone comes from the broken-down time of t, not from TimeZoneBias, so a summer date
  // formatted in winter keeps its summer offset.
  return std::string(kDays[lt.tm_wday]) + ", " + std::to_string(lt.tm_mday) + " " +
         kMonths[lt.tm_mon] + " " + std::to_string(lt.tm_year + 1900) + " " +
         ZeroPad(lt.tm_hour, 2) + ":" + ZeroPad(lt.tm_min, 2) + ":" + ZeroPad(lt.tm_sec, 2) +
         " " + ZoneText(static_cast<int>(-lt.tm_gmtoff / 60));
}

// Each three bytes become four six-bit values, so 45 bytes fill 60 characters; with the uuencode
// length character that is exactly the size of out. Bytes past 45 are dropped, so callers must
// split their data first.
std::string EncodeLine(int mode, const unsigned char* bytes, std::size_t count) {
  static const char kBase64[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (count > 45) count = 45;
  const bool base64 = mode == 1 || mode == 2;
  // Written by index into a buffer of the final size: this runs once for
  // every 45 bytes of every attachment.
  char out[1 + 60];
  std::size_t n = 0;
  std::size_t padded = count;
  if (mode == 0) {
    // The length character tells the decoder how many bytes are real: 45 gives 77, "M". The data
    // is then filled with zero bytes to whole groups, 4 bytes to 6.
    out[n++] = static_cast<char>(32 + count);
    padded = (count + 2) / 3 * 3;
  }
  for (std::size_t i = 0; i < padded; i += 3) {
    const unsigned b0 = i < count ? bytes[i] : 0;
    const unsigned b1 = i + 1 < count ? bytes[i + 1] : 0;
    const unsigned b2 = i + 2 < count ? bytes[i + 2] : 0;
    const unsigned v[4] = {b0 >> 2, ((b0 & 3) << 4) | (b1 >> 4), ((b1 & 15) << 2) | (b2 >> 6),
                           b2 & 63};
    // Only as many values as the bytes fill: 1 byte gives 2, 2 give 3.
    const std::size_t take = mode == 0 ? 4 : (i + 3 <= count ? 4 : count - i + 1);
    for (std::size_t k = 0; k < take; ++k) {
      if (base64)
        out[n++] = kBase64[v[k]];
      else if (mode == 0)
        out[n++] = v[k] == 0 ? '`' : static_cast<char>(32 + v[k]);
      else
        out[n++] = static_cast<char>(v[k]);
    }
  }
  // Only a short last group needs this: the single byte "M" gives "TQ", padded to "TQ==".
  if (base64)
    while (n % 4 != 0) out[n++] = '=';
  return std::string(out, n);
}

bool EncodeFileBase64(std::FILE* file, std::vector<std::string>& lines) {
  if (!file || std::fseek(file, 0, SEEK_SET) != 0) return false;
  // 45 is a multiple of 3, so "=" can appear only in the last line and the lines joined are one
  // valid base64 text.
  unsigned char block[45];
  for (;;) {
    std::size_t n = std::fread(block, 1, sizeof block, file);
    if (n > 0) lines.push_back(EncodeLine(1, block, n));
    // A short read is the end or an error, and ferror tells which; lines read before an error stay
    // in the list. A file of exactly 45 bytes takes a second round that reads 0 and adds no line.
    if (n < sizeof block) return !std::ferror(file);
  }
}

std::string FileNameTail(const std::string& path) {
  // Only "/" separates: a Big5 trail byte may equal "\", so splitting there
  // would cut a character in two.
  const std::size_t slash = path.rfind('/');
  // A path that ends in "/" gives an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace postrel
