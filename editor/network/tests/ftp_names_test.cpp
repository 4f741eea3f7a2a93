// Remote names, LIST replies and listing lines, without a server.
#include <gtest/gtest.h>

#include <ctime>

#include "editor/network/ftp_list_parse.h"
#include "editor/network/ftp_listing.h"
#include "editor/network/ftp_names.h"
#include "platform/codec.h"

namespace {

TEST(FtpNames, NormalisedPaths) {
  EXPECT_EQ(normalize_ftp_path("dir\\sub\\a.txt", "/home/u"), "dir/sub/a.txt");
  EXPECT_EQ(normalize_ftp_path("\\\\server\\x", "/home/u"), "\\\\server/x");
  EXPECT_EQ(normalize_ftp_path("~/notes.txt", "/home/u"), "/home/u/notes.txt");
  EXPECT_EQ(normalize_ftp_path("~notes.txt", "/home/u"), "/home/u/notes.txt");
  EXPECT_EQ(normalize_ftp_path("~/notes.txt", "/"), "/notes.txt");
  EXPECT_EQ(normalize_ftp_path("~", "/home/u"), "/home/u/");
  // The second byte of a Big5 character may be "\": it stays.
  EXPECT_EQ(normalize_ftp_path("\xB3\x5C\\a", "/"), "\xB3\x5C/a");
}

TEST(FtpNames, AddressesAndRemotePaths) {
  EXPECT_TRUE(is_ftp_name("FTP://u@h/x"));
  EXPECT_FALSE(is_ftp_name("ftp://u@h/x"));
  EXPECT_EQ(ftp_url_to_remote_path("FTP://u@h/sub/a.txt", "u", "h", "/home/u"), "/home/u/sub/a.txt");
  EXPECT_EQ(ftp_url_to_remote_path("FTP://u@h/sub/a.txt", "u", "h", "/"), "/sub/a.txt");
  EXPECT_EQ(ftp_url_to_remote_path("FTP://v@h/sub/a.txt", "u", "h", "/"), "");
  EXPECT_EQ(ftp_address_of("/home/u/sub", "u", "h", "/home/u"), "FTP://u@h/sub");
  EXPECT_EQ(ftp_address_of("/home/u", "u", "h", "/home/u"), "FTP://u@h/");
  EXPECT_EQ(ftp_address_of("/home/user2", "u", "h", "/home/u"), "FTP://u@h//home/user2");
  // A folder outside the login folder comes back as itself.
  EXPECT_EQ(ftp_url_to_remote_path("FTP://u@h//etc", "u", "h", "/home/u"), "/etc");
  EXPECT_EQ(ftp_url_to_remote_path(ftp_address_of("/srv/x", "u", "h", "/"), "u", "h", "/"), "/srv/x");
}

TEST(FtpNames, LocalNamesAreBaseNamesOnly) {
  EXPECT_EQ(remote_base_name("/a/b/notes.txt"), "notes.txt");
  EXPECT_EQ(remote_base_name("a\\b\\notes.txt"), "notes.txt");
  EXPECT_EQ(remote_base_name("../../etc/passwd"), "passwd");
  EXPECT_EQ(remote_base_name("/a/.."), "");
  EXPECT_EQ(remote_base_name("/a/"), "");
  EXPECT_EQ(remote_base_name("\xB3\x5C"), "\xB3\x5C");  // a Big5 name ending in 0x5C
}

TEST(FtpListParse, UnixAndDosLines) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 5;  // June
  t.tm_mday = 15;
  const std::time_t now = timegm(&t);
  auto e = parse_list_line("-rw-r--r--   1 owner    group        1234 Mar 04  2021 my notes.txt", now);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->name, "my notes.txt");
  EXPECT_EQ(e->size, 1234);
  EXPECT_EQ(e->year, 2021);
  EXPECT_EQ(e->month, 3);
  EXPECT_EQ(e->day, 4);
  EXPECT_FALSE(e->folder);
  e = parse_list_line("drwxr-xr-x   2 owner    group        4096 Jun 10 13:45 sub\r", now);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->folder);
  EXPECT_EQ(e->year, 2024);
  EXPECT_EQ(e->hour, 13);
  EXPECT_EQ(e->minute, 45);
  // A time-of-day date that would lie ahead is last year's.
  EXPECT_EQ(parse_list_line("-rw-r--r-- 1 o g 1 Dec 24 10:00 x", now)->year, 2023);
  EXPECT_EQ(parse_list_line("lrwxrwxrwx 1 o g 7 Jan 10  2020 link -> target", now)->name, "link");
  EXPECT_EQ(parse_list_line("-rw-r--r-- 1 owner 12 Jan 10  2020 nogroup.txt", now)->name, "nogroup.txt");

  e = parse_list_line("03-04-21  03:06PM       <DIR>          Sub Folder", now);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->folder);
  EXPECT_EQ(e->name, "Sub Folder");
  EXPECT_EQ(e->year, 2021);
  EXPECT_EQ(e->hour, 15);
  e = parse_list_line("12-31-1999  12:01AM                 9876 old.dat", now);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->size, 9876);
  EXPECT_EQ(e->year, 1999);
  EXPECT_EQ(e->hour, 0);

  for (const char* junk : {"total 12", "", "drwxr-xr-x 2 o g 4096 Jun 10 13:45 .", "garbage line here",
                           "-rw-r--r-- 1 o g 1 Foo 10 13:45 x", "99-99-99  12:00PM  1 x"})
    EXPECT_FALSE(parse_list_line(junk, now)) << junk;
  EXPECT_EQ(parse_list_reply("total 2\r\n-rw-r--r-- 1 o g 1 Jan 10  2020 a\r\n-rw-r--r-- 1 o g 2 Jan 10  2020 b\r\n",
                             now).size(), 2u);
  // A name holding a line break reaches the parser broken in two lines (a
  // text transfer makes its CR a line end): the second part stays its name's.
  std::vector<std::string> names;
  for (const FtpEntry& e : parse_list_reply("total 3\ndrwxr-xr-x 2 o g 4096 Jan 10  2020 .\n"
                                            "-rw-r--r-- 1 o g 5 Jan 10  2020 a\nb.txt\n"
                                            "-rw-r--r-- 1 o g 2 Jan 10  2020 c\n\n",
                                            now))
    names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a\rb.txt", "c"}));
}

TEST(FtpListing, RemoteEntriesInTheListingColumns) {
  FtpEntry notes{"notes.txt", 7, 2021, 3, 4, 15, 6, false};
  FtpEntry sub{"sub", 0, 2021, 3, 4, 0, 0, true};
  const ListingGeometry g = remote_listing_geometry({notes, sub}, true);
  EXPECT_EQ(g.name_width, 9);
  EXPECT_EQ(g.type_width, 10);
  EXPECT_EQ(g.description_column(), 46);
  EXPECT_EQ(remote_listing_line(notes, g, "My notes"),
            "notes.txt        7 21/03/04 03:06P " + platform::utf8_to_big5("TXT 檔案") + "  \x7FMy notes");
  EXPECT_EQ(remote_listing_line(sub, g, ""),
            "sub       <DIR>    21/03/04 12:00A " + platform::utf8_to_big5("檔案資料夾") + "\x7F");
  EXPECT_EQ(remote_folder_line("..", "up", g), "..        <DIR>    00/00/00 00:00A up" + std::string(8, ' ') + "\x7F");
  // Without types the marker stands at W + 25; a size of nine digits is
  // shown in K so the columns stay.
  const FtpEntry big{"a", 123456789, 2020, 1, 2, 12, 0, false};
  const ListingGeometry plain = remote_listing_geometry({big}, false);
  EXPECT_EQ(plain.description_column(), 8 + 26);
  EXPECT_EQ(remote_listing_line(big, plain, "d"), "a         120563K 20/01/02 12:00P\x7F" "d");
}

}  // namespace
