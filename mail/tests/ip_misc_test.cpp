/*
 * Checks the helpers of ip_misc.h with fixed inputs and results: host lookup, substring search,
 * date and zone text, line and file encoding, and file names. Each test stands alone. The date
 * test changes the process's TZ and puts it back at its end, and the file test works in a
 * temporary folder.
 */
#include "mail/core/ip_misc.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "test_util.h"

namespace postrel {
namespace {

TEST(LookupHost, DottedEmptyAndUnknownNames) {
  EXPECT_EQ(DottedQuad(LookupHost("192.168.0.1")), "192.168.0.1");
  EXPECT_EQ(LookupHost("127.0.0.1"), htonl(INADDR_LOOPBACK));
  EXPECT_EQ(LookupHost(""), kNoAddress);
  // A reserved name that never resolves.
  EXPECT_EQ(LookupHost("no-such-host.invalid"), kNoAddress);
  EXPECT_NE(LookupHost("localhost"), kNoAddress);
}

// Positions count from 1, and 0 means no such occurrence; a negative n counts from the end.
// Matches do not overlap: from the end of "aaaa", "aa" is found at 3 and then at 1, so n = -2
// gives 1, not 2.
TEST(FindNth, FromStartAndFromEnd) {
  struct Case {
    const char* needle;
    const char* text;
    int n;
    std::size_t want;
  } cases[] = {
      {"/", "a/b/c", 1, 2},   {"/", "a/b/c", 2, 4}, {"/", "a/b/c", 3, 0},
      {"/", "a/b/c", -1, 4},  {"/", "a/b/c", -2, 2}, {"/", "a/b/c", -3, 0},
      {"/", "a/b/c", 0, 0},   {"x", "abc", 1, 0},    {"aa", "aaaa", -2, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindNth(c.needle, c.text, c.n), c.want) << c.text << " n=" << c.n;
}

TEST(InternetDate, ZonesAndLayout) {
  // The argument is UTC minus local time in minutes, so its sign is the reverse of the text's:
  // -480 is eight hours east.
  EXPECT_EQ(ZoneText(-480), "+0800");
  EXPECT_EQ(ZoneText(0), "+0000");  // never "GMT", nor "-0000" (zone unknown)
  EXPECT_EQ(ZoneText(300), "-0500");
  EXPECT_EQ(ZoneText(-330), "+0530");

  // A fixed zone eight hours east, without needing the zone database.
  const char* old = std::getenv("TZ");
  // Copied, because setenv may overwrite the text getenv pointed to.
  const std::string saved = old ? old : "";
  setenv("TZ", "CST-8", 1);
  tzset();
  std::tm t{};
  t.tm_year = 99;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 3;
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  EXPECT_EQ(InternetDate(when), "Fri, 5 Mar 1999 09:07:03 +0800");
  EXPECT_EQ(TimeZoneBias(), -480);
  setenv("TZ", "UTC0", 1);
  tzset();
  // The same instant read eight hours further west: 09:07 becomes 01:07.
  EXPECT_EQ(InternetDate(when), "Fri, 5 Mar 1999 01:07:03 +0000");
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(EncodeLine, Modes) {
  auto enc = [](int mode, std::string_view s) {
    return EncodeLine(mode, reinterpret_cast<const unsigned char*>(s.data()), s.size());
  };
  EXPECT_EQ(enc(1, "Man"), "TWFu");
  EXPECT_EQ(enc(1, "Ma"), "TWE=");
  EXPECT_EQ(enc(2, "M"), "TQ==");
  EXPECT_EQ(enc(1, ""), "");
  EXPECT_EQ(enc(1, "\xff\xfe\xfd"), "//79");
  // uuencode: length character, then the values, 0 written as a backquote.
  EXPECT_EQ(enc(0, "Cat"), "#0V%T");
  EXPECT_EQ(enc(0, std::string_view("\0\0\0", 3)), "#````");
  // Any other mode: the bare six-bit values.
  EXPECT_EQ(enc(7, "Man"), std::string("\x13\x16\x05\x2e", 4));
  // At most 45 bytes a line.
  const std::string big(60, 'a');
  // Of the 60 bytes only 45 are taken, and 45 / 3 * 4 is 60 characters.
  EXPECT_EQ(enc(1, big).size(), 60u);
}

TEST(EncodeFileBase64, SplitsInto45ByteLines) {
  test::TempDir dir;
  const std::string path = dir.path + "/f.bin";
  // One byte more than a full line, so the second line holds a single byte: two characters and
  // "==".
  const std::string bytes = test::PatternBytes(46);
  test::WriteFile(path, bytes);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fgetc(f);  // the encoder rewinds first
  std::vector<std::string> lines;
  EXPECT_TRUE(EncodeFileBase64(f, lines));
  std::fclose(f);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 60u);
  EXPECT_EQ(lines[1].size(), 4u);
  EXPECT_EQ(lines[1].substr(2), "==");
}

TEST(FileNameTail, TakesTheNameAfterTheLastSlash) {
  EXPECT_EQ(FileNameTail("/home/u/report.doc"), "report.doc");
  EXPECT_EQ(FileNameTail("report.doc"), "report.doc");
  // A Big5 name whose trail byte is a backslash stays whole.
  const std::string name = test::Big5("許可.txt");
  // Without a backslash byte in the name the next check would prove nothing.
  ASSERT_NE(name.find('\\'), std::string::npos);
  EXPECT_EQ(FileNameTail("/tmp/" + name), name);
}

}  // namespace
}  // namespace postrel
