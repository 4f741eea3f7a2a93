#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/testing/big5_round_trip.h"

namespace {

std::string name_hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    if (u >= 0x21 && u < 0x7F) {
      out += b;
      continue;
    }
    out += '<';
    out += digits[u >> 4];
    out += digits[u & 0xF];
    out += '>';
  }
  return out;
}

TEST(Paths, SwitchWordsAreOnlyTheNamedSwitches) {
  struct Case {
    const char* word;
    bool is_switch;
  };
  const Case cases[] = {
      {"/B", true},         {"/b", true},          {"/TAB=4", true},     {"/tab=", true},
      {"/bin/ls", false},   {"/Tabs", false},      {"/", false},         {"B", false},
      {"/home/x=1", false}, {"/tab/x", false},     {"", false},          {"/=4", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::is_switch_word(c.word, {"B", "TAB"}), c.is_switch) << c.word;
  EXPECT_FALSE(platform::is_switch_word("/b", {"B"}, false));
  EXPECT_TRUE(platform::is_switch_word("/B", {"B"}, false));
}

TEST(Paths, SwitchNameAndValue) {
  EXPECT_EQ(platform::switch_name("/TAB=4"), "TAB");
  EXPECT_EQ(platform::switch_value("/TAB=4"), "4");
  EXPECT_EQ(platform::switch_value("/TAB=a=b"), "a=b");
  EXPECT_EQ(platform::switch_name("/B"), "B");
  EXPECT_EQ(platform::switch_value("/B"), "");
}

TEST(Paths, CaseInsensitiveComparisonLeavesBig5TrailBytesAlone) {
  EXPECT_TRUE(platform::equals_ignore_case("B5FIX.DAT", "b5fix.dat"));
  EXPECT_FALSE(platform::equals_ignore_case("b5fix.dat", "b5fix.da"));
  // 0xA4 0x41 and 0xA4 0x61 are two different Big5 characters.
  EXPECT_FALSE(platform::equals_ignore_case("\xA4\x41", "\xA4\x61"));
  EXPECT_TRUE(platform::equals_ignore_case("X\xA4\x41y", "x\xA4\x41Y"));
  EXPECT_EQ(platform::fold_case("AB\xA4\x41" "C"), "ab\xA4\x41" "c");
}

TEST(Paths, FileNamesConvertOrPassThrough) {
  const std::string big5 = "\xA4\xA4\xA4\xE5.txt";
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87.txt";
  EXPECT_EQ(platform::name_to_system(big5), utf8);
  EXPECT_EQ(platform::name_from_system(utf8), big5);
  EXPECT_EQ(platform::name_to_system("plain.txt"), "plain.txt");
  // Names that do not convert are kept whole, so they still name the file.
  const std::string not_big5 = "a\xFFz.txt";
  EXPECT_EQ(platform::name_to_system(not_big5), not_big5);
  // A system name without a Big5 form comes back to the system as it went
  // out, even where its bytes would also read as Big5 ("们x" as "隞洪").
  for (const std::string not_in_big5 : {"\xF0\x9F\x98\x80.txt", "\xE4\xBB\xACx.txt", "/tmp/\xE4\xBB\xAC/a.txt"}) {
    EXPECT_EQ(platform::name_from_system(not_in_big5), not_in_big5);
    EXPECT_EQ(platform::name_to_system(platform::name_from_system(not_in_big5)), not_in_big5);
  }
}

// A name on disk as given is that file, part by part; only a part that is
// not there is converted.
TEST(Paths, ANameOnDiskAsGivenIsThatFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("paths_test_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string big5 = "\xA4\xA4\xA4\xE5";  // 中文
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87";
  const std::string d = dir.string() + "/";
  struct Case {
    const char* what;
    std::vector<std::string> on_disk;
    std::string given, system;
  };
  const Case cases[] = {
      {"only the Big5-named file", {big5 + ".txt"}, d + big5 + ".txt", d + big5 + ".txt"},
      {"both spellings", {big5 + ".txt", utf8 + ".txt"}, d + big5 + ".txt", d + big5 + ".txt"},
      {"only the UTF-8-named file", {utf8 + ".txt"}, d + big5 + ".txt", d + utf8 + ".txt"},
      {"neither: a new file", {}, d + big5 + ".txt", d + utf8 + ".txt"},
      {"a new file in a Big5-named folder", {big5 + "/"}, d + big5 + "/" + big5 + ".txt", d + big5 + "/" + utf8 + ".txt"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const std::string& f : c.on_disk) {
      if (f.back() == '/') fs::create_directories(d + f);
      else std::ofstream(d + f) << "x";
    }
    EXPECT_EQ(platform::name_to_system(c.given), c.system) << c.what;
  }
  // The other way: a UTF-8 name takes its Big5 form only when that form
  // does not name another file.
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(d + utf8 + ".txt") << "x";
  EXPECT_EQ(platform::name_from_system(d + utf8 + ".txt"), d + big5 + ".txt");
  std::ofstream(d + big5 + ".txt") << "x";
  EXPECT_EQ(platform::name_from_system(d + utf8 + ".txt"), d + utf8 + ".txt");
  EXPECT_EQ(platform::name_from_system(d + big5 + ".txt"), d + big5 + ".txt");
  fs::remove_all(dir);
}

// Every Big5 name, one code of the whole two-byte space at a time and the
// odd bytes of the round-trip table, reaches the system as a name of its
// own and comes back as it went: listed, opened and saved again it is the
// same file, and no two Big5 names share one file (十 A2CC and A451 are one
// character to CP950). Checked before the files exist and after.
TEST(Paths, EveryBig5NameComesBackAndNamesItsOwnFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("paths_all_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string d = dir.string() + "/";
  std::vector<std::string> names;
  for (const std::string& line : testing_support::big5_round_trip_lines()) {
    if (line.find('/') != std::string::npos || line.find('\0') != std::string::npos) continue;
    if (line.size() == 314) {
      for (std::size_t i = 0; i < line.size(); i += 2) names.push_back("a" + line.substr(i, 2) + ".txt");
    } else {
      names.push_back(line);
      names.push_back(line + ".txt");
    }
  }
  for (const bool on_disk : {false, true}) {
    std::map<std::string, std::string> owner;  // system name -> the Big5 name that made it
    int wrong = 0;
    for (const std::string& name : names) {
      const std::string system = platform::name_to_system(d + name);
      const std::string back = platform::name_from_system(system);
      const auto [at, fresh] = owner.emplace(system, name);
      if ((back != d + name || !fresh) && ++wrong <= 10)
        ADD_FAILURE() << (on_disk ? "on disk: " : "") << name_hex(name) << " -> " << name_hex(system.substr(d.size()))
                      << " -> " << name_hex(back.substr(std::min(back.size(), d.size())))
                      << (fresh ? "" : " (also " + name_hex(at->second) + ")");
      if (!on_disk) std::ofstream(system) << name;
    }
    EXPECT_EQ(wrong, 0);
  }
  // Each file holds the name that made it: no save went over another's.
  for (const std::string& name : names) {
    std::ifstream in(platform::name_to_system(d + name), std::ios::binary);
    std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (held != name) ADD_FAILURE() << name_hex(name) << " holds " << name_hex(held);
  }
  fs::remove_all(dir);
}

TEST(Paths, JoinPath) {
  EXPECT_EQ(platform::join_path("/a", "b"), "/a/b");
  EXPECT_EQ(platform::join_path("/a/", "b"), "/a/b");
  EXPECT_EQ(platform::join_path("", "b"), "b");
  EXPECT_EQ(platform::join_path("/a", "/c/d"), "/c/d");
  EXPECT_TRUE(platform::is_absolute_path("/x"));
  EXPECT_FALSE(platform::is_absolute_path("x/y"));
}

}  // namespace
