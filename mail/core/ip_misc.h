#pragma once
// Network, date and encoding helpers shared by the protocol clients.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <string_view>
#include <vector>

namespace postrel {

inline constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;

// IPv4 address in network byte order; kNoAddress for an empty name or one
// that does not resolve. A dotted quad is taken as it stands.
std::uint32_t LookupHost(const std::string& name);
// One address a host name stands for, ready for connect().
struct HostAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
  int family = 0;  // AF_INET6 or AF_INET
};
// Every address of a host name or numeric address (IPv6 and IPv4, in the
// resolver's order of preference) with the port set; empty when the name is
// empty or does not resolve.
std::vector<HostAddress> LookupHostAddresses(const std::string& name, std::uint16_t port);
// The TCP port a service name stands for in the services database
// ("smtp" 25, "nntp" 119), or a decimal number from 1 to 65535; 0 when it is
// neither.
std::uint16_t ServicePort(const std::string& name);
// "192.168.0.1", "::1".
std::string AddressText(const HostAddress& address);

// The local host's official name; "127.0.0.1" when it has no name.
std::string LocalHostName();
// The first address of the local host; 127.0.0.1 when it has none.
std::uint32_t LocalAddress();
std::string DottedQuad(std::uint32_t address);
// Kept for the program start-up; POSIX sockets need no start.
bool StartWinSock();
void StopWinSock();

// 1-based position of the n-th occurrence of needle (n > 0 from the start,
// n = -1 the last, n < -1 the |n|-th from the end); 0 when there is none.
std::size_t FindNth(std::string_view needle, std::string_view text, int n);

// Minutes to add to local time to get UTC, as now in force.
int TimeZoneBias();
// "+0000" for 0, "+0800" for -480, "-0500" for 300.
std::string ZoneText(int bias);
std::string ZoneText();
std::string ZeroPad(long number, int width);
// RFC 822 date of a moment, in local time with the zone in force then.
std::string InternetDate(std::time_t t);

// One encoded line of at most 45 bytes: mode 1 and 2 base64, mode 0
// uuencode, any other mode the raw six-bit values.
std::string EncodeLine(int mode, const unsigned char* bytes, std::size_t count);
// Base64 lines (45 bytes each) of a whole open file, from its start;
// false when the file cannot be read to its end.
bool EncodeFileBase64(std::FILE* file, std::vector<std::string>& lines);

// The file name part of a path (after the last "/").
std::string FileNameTail(const std::string& path);

}  // namespace postrel
