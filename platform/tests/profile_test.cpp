/*
 * Checks reading, writing, deleting and listing of INI settings through real files in a scratch
 * folder that SCRIVANE_HOME points to, so bare file names land there. Tests lay down exact bytes
 * with put, call the profile functions, and compare values or, through contents, the whole file,
 * which shows that untouched lines stay as they were. Names match without regard to case, and
 * same-named sections read as one, the first key winning. Two tests run threads and forked
 * processes against one file to show that concurrent writes are not lost.
 */
#include "platform/profile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform_test::EnvOverride;
using platform_test::ScratchFolder;

// dir must stay declared before home, since members are initialised in that order and home takes
// its value from dir.path().
class Profile : public ::testing::Test {
 protected:
  ScratchFolder dir;
  EnvOverride home{"SCRIVANE_HOME", dir.path().string()};

  void put(const std::string& name, const std::string& text) {
    ASSERT_TRUE(platform::write_file_atomically(dir / name, text));
  }
  std::string contents(const std::string& name) {
    std::string bytes;
    platform::read_whole_file(dir / name, bytes);
    return bytes;
  }
};

// The tests depend on its oddities: two Editor sections differing in case and spaces, Tab Size
// given in both (8, then 99), an unclosed quote, an empty value and Big5 bytes.
const char* const sample =
    "; settings of the editor\n"
    "[Editor]\n"
    "  Tab Size = 8  \n"
    "Font=\"\xB2\xD3\xA9\xFA\xC5\xE9\"\n"
    "Quoted=' spaced '\n"
    "Half=\"open\n"
    "Empty=\n"
    "\n"
    "[Paths]\n"
    "Macro=/usr/share/x\n"
    "[ editor ]\n"
    "Extra=yes\n"
    "Tab size=99\n";

TEST_F(Profile, ReadsWithTheProfileApiRules) {
  put("scrivane.ini", sample);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  // Spaces around names and values are dropped, but those inside quotes stay. A quote with no
  // partner is part of the value, and a key with an empty value gives an empty string, not the
  // default.
  const Case cases[] = {
      {"Editor", "Tab Size", "8"},
      {"EDITOR", "tab size", "8"},  // case, and the first of two same-named sections wins
      {" editor ", " tab size ", "8"},
      {"Editor", "Font", "\xB2\xD3\xA9\xFA\xC5\xE9"},  // Big5 bytes, quotes removed
      {"Editor", "Quoted", " spaced "},
      {"Editor", "Half", "\"open"},
      {"Editor", "Empty", ""},
      {"Editor", "Extra", "yes"},  // from the second [ editor ]
      {"Editor", "Missing", "dflt"},
      {"Nowhere", "Macro", "dflt"},
      {"Paths", "macro", "/usr/share/x"},
      {"Editor", "; settings of the editor", "dflt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::get_profile_string(c.section, c.key, "dflt", "scrivane.ini"), c.expected)
        << c.section << "/" << c.key;
  // A bare name finds the file without regard to case; a missing file gives defaults.
  EXPECT_EQ(platform::get_profile_string("Paths", "Macro", "", "SCRIVANE.INI"), "/usr/share/x");
  EXPECT_EQ(platform::get_profile_string("Paths", "Macro", "d", "absent.ini"), "d");
  EXPECT_EQ(platform::get_profile_string("Paths", "Macro", "", (dir / "scrivane.ini").string()),
            "/usr/share/x");
  EXPECT_EQ(platform::profile_path("scrivane.ini"), (dir / "scrivane.ini").string());
}

TEST_F(Profile, SeesAFileChangedBehindItsBack) {
  // Same size, same second, rewritten by someone else: never the old value.
  for (char v = '0'; v <= '5'; ++v) {
    // std::string comes first because adding a char to a plain literal would move a pointer. Each
    // version is 8 bytes long, so its size gives no hint of the change.
    put("c.ini", std::string("[s]\nk=") + v + "\n");
    EXPECT_EQ(platform::get_profile_string("s", "k", "", "c.ini"), std::string(1, v));
  }
  std::filesystem::remove(dir / "c.ini");
  EXPECT_EQ(platform::get_profile_string("s", "k", "gone", "c.ini"), "gone");
}

TEST_F(Profile, ReadsIntegersAsTheProfileApiDoes) {
  put("n.ini",
      "[n]\nplain=42\nsigned=-17\nplus=+5\nhex=0x1F\nHEX=0XfF\ntrailing=12abc\nword=abc\n"
      "empty=\nblank= 7 \nbig=4294967295\nquoted=\"9\"\n");
  struct Case {
    const char* key;
    int expected;
  };
  // An empty value gives the default -1, while text with no leading digits gives 0. hex and HEX
  // are one key, so the first counts: 0x1F is 16 + 15 = 31, not 255. big is 2^32 - 1, whose 32
  // bits read as a signed int are -1.
  const Case cases[] = {
      {"plain", 42}, {"signed", -17}, {"plus", 5},     {"hex", 31},     {"trailing", 12},
      {"word", 0},   {"empty", -1},   {"missing", -1}, {"blank", 7},    {"big", -1},
      {"quoted", 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::get_profile_int("n", c.key, -1, "n.ini"), c.expected) << c.key;
}

TEST_F(Profile, WritesChangeOnlyWhatTheyMust) {
  put("w.ini", sample);
  // Changes the first match only: the line keeps the file's spelling of the key but loses its
  // indent and spaces, and the 99 further down stays.
  ASSERT_TRUE(platform::write_profile_string("editor", "TAB SIZE", "4", "w.ini"));
  ASSERT_TRUE(platform::write_profile_string("Paths", "Dict", "/d", "w.ini"));
  // A new key goes after the last key of the first Editor section, ahead of the blank line, not
  // into the later [ editor ].
  ASSERT_TRUE(platform::write_profile_string("Editor", "New", "v", "w.ini"));
  ASSERT_TRUE(platform::write_profile_int("Colors", "Back", -3, "w.ini"));
  EXPECT_EQ(contents("w.ini"),
            "; settings of the editor\n"
            "[Editor]\n"
            "Tab Size=4\n"
            "Font=\"\xB2\xD3\xA9\xFA\xC5\xE9\"\n"
            "Quoted=' spaced '\n"
            "Half=\"open\n"
            "Empty=\n"
            "New=v\n"
            "\n"
            "[Paths]\n"
            "Macro=/usr/share/x\n"
            "Dict=/d\n"
            "[ editor ]\n"
            "Extra=yes\n"
            "Tab size=99\n"
            "\n"
            "[Colors]\n"
            "Back=-3\n");
  EXPECT_EQ(platform::get_profile_int("colors", "back", 0, "w.ini"), -3);
}

TEST_F(Profile, Big5NamesWithBracketTrailBytesRoundTrip) {
  // 0xA4 0x5D has "]" as its second byte, 0xA4 0x5B "[".
  const std::string section = "\xA4\x5D", key = "\xA4\x5B";
  // The header's bytes are 5B A4 5D 5D. Taking the first 5D as the closing bracket would cut the
  // character in half.
  ASSERT_TRUE(platform::write_profile_string(section, key, "v", "b.ini"));
  ASSERT_TRUE(platform::write_profile_string(section, "x", "w", "b.ini"));
  EXPECT_EQ(platform::get_profile_string(section, key, "", "b.ini"), "v");
  EXPECT_EQ(platform::profile_section_names("b.ini"), std::vector<std::string>{section});
  EXPECT_EQ(platform::profile_key_names(section, "b.ini"), (std::vector<std::string>{key, "x"}));
}

TEST_F(Profile, WritesCreateTheFileAndKeepLineEnds) {
  ASSERT_TRUE(platform::write_profile_string("S", "k", "v", "new.ini"));
  EXPECT_EQ(contents("new.ini"), "[S]\nk=v\n");

  put("dos.ini", "[A]\r\nx=1\r\n");
  // The added line takes the CR LF ends of the file, and reading x drops the CR.
  ASSERT_TRUE(platform::write_profile_string("A", "y", "2", "dos.ini"));
  EXPECT_EQ(contents("dos.ini"), "[A]\r\nx=1\r\ny=2\r\n");
  EXPECT_EQ(platform::get_profile_string("A", "x", "", "dos.ini"), "1");

  EXPECT_FALSE(platform::write_profile_string("S", "k", "v", (dir / "no" / "f.ini").string()));
}

// A settings file is the user's alone; an INI file elsewhere is written
// like any other file of the user's.
TEST_F(Profile, SettingsFilesAreForTheUserAlone) {
  // Fixes the mask so that the modes below do not depend on who runs the test: an ordinary new
  // file gets 0666 & ~022 = 0644.
  const mode_t old_mask = ::umask(022);
  fs::create_directory(dir / "elsewhere");
  ASSERT_TRUE(platform::write_profile_string("S", "k", "v", "SCRIVANE.INI"));
  ASSERT_TRUE(platform::write_profile_string("S", "k", "v", (dir / "elsewhere" / "x.ini").string()));
  put("old.ini", "[S]\n");
  ::chmod((dir / "old.ini").c_str(), 0644);
  // The file was just made 0644, and writing it must bring it down to 0600.
  ASSERT_TRUE(platform::write_profile_string("S", "password", "secret", "old.ini"));
  ::umask(old_mask);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "SCRIVANE.INI").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat((dir / "old.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat((dir / "elsewhere" / "x.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(Profile, RefusesWritesThatWouldBreakTheFile) {
  put("r.ini", "[S]\nk=v\n");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // A line break would add lines of its own; [k] would read back as a header, a=b as key a, and ;k
  // as a comment.
  const Case cases[] = {
      {"S", "k", "v\n[Other]\nx=1"}, {"S", "k\nj", "v"}, {"S\n", "k", "v"},
      {"S", "[k]", "v"},             {"S", "a=b", "v"},  {"", "k", "v"},
      {"S", "", "v"},                {"S", ";k", "v"},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(platform::write_profile_string(c.section, c.key, c.value, "r.ini")) << c.key;
  EXPECT_EQ(contents("r.ini"), "[S]\nk=v\n");
  // A name that exists but is no readable file is left alone.
  fs::create_directory(dir / "folder.ini");
  EXPECT_FALSE(platform::write_profile_string("S", "k", "v", "folder.ini"));
  EXPECT_TRUE(fs::is_directory(dir / "folder.ini"));
}

// A file far too large for settings, or a FIFO, is neither read nor
// rewritten, and the reason names it; a missing file is no problem.
TEST_F(Profile, FilesTooLargeOrNotPlainAreNotRead) {
  {
    // The inner scope closes the stream, so its bytes are in the file before resize_file stretches
    // it to one byte over the limit.
    std::ofstream big(dir / "big.ini", std::ios::binary);
    big << "[S]\nk=v\n";
  }
  fs::resize_file(dir / "big.ini", platform::profile_file_limit + 1);
  // Opening a FIFO for reading normally waits for a writer, so a reader that did not check first
  // would hang here.
  ASSERT_EQ(::mkfifo((dir / "pipe.ini").c_str(), 0600), 0);
  struct Case {
    const char* file;
    const char* problem;
  };
  const Case cases[] = {{"big.ini", "big.ini: larger than 67108864 bytes"},
                        {"pipe.ini", "pipe.ini: not a regular file"}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::get_profile_string("S", "k", "none", c.file), "none") << c.file;
    EXPECT_NE(platform::profile_read_problem(c.file).find(c.problem), std::string::npos)
        << platform::profile_read_problem(c.file);
    EXPECT_FALSE(platform::write_profile_string("S", "k", "w", c.file)) << c.file;
  }
  EXPECT_EQ(fs::file_size(dir / "big.ini"), platform::profile_file_limit + 1);
  EXPECT_TRUE(fs::is_fifo(dir / "pipe.ini"));
  EXPECT_EQ(platform::profile_read_problem("missing.ini"), "");
}

TEST_F(Profile, DeletesKeysAndSections) {
  put("d.ini", sample);
  // Removes the key from both Editor sections; taking only the first would bring the 99 into view.
  ASSERT_TRUE(platform::delete_profile_key("EDITOR", "tab size", "d.ini"));
  ASSERT_TRUE(platform::delete_profile_section("paths", "d.ini"));
  ASSERT_TRUE(platform::delete_profile_key("Nowhere", "x", "d.ini"));
  ASSERT_TRUE(platform::delete_profile_section("Nowhere", "absent.ini"));
  EXPECT_FALSE(fs::exists(dir / "absent.ini"));
  EXPECT_EQ(contents("d.ini"),
            "; settings of the editor\n"
            "[Editor]\n"
            "Font=\"\xB2\xD3\xA9\xFA\xC5\xE9\"\n"
            "Quoted=' spaced '\n"
            "Half=\"open\n"
            "Empty=\n"
            "\n"
            "[ editor ]\n"
            "Extra=yes\n");
  ASSERT_TRUE(platform::delete_profile_section("Editor", "d.ini"));
  EXPECT_EQ(contents("d.ini"), "; settings of the editor\n");
}

// A section rewritten in one step: the change sees its keys as reads find
// them (each once, quotes off, sections of the same name as one), leaving
// them alone writes nothing, and a key that would break the file is
// refused with the file as it was.
TEST_F(Profile, UpdatesASectionInOneStep) {
  put("u.ini", "[A]\nk=1\n[b]\nx=\"q\"\n[A]\nk=2\nm=3\n");
  platform::ProfileKeys seen;
  // Returning false tells the update to write nothing, yet the call still succeeds.
  ASSERT_TRUE(platform::update_profile_section("a", [&](platform::ProfileKeys& keys) {
    seen = keys;
    return false;
  }, "u.ini"));
  EXPECT_EQ(seen, (platform::ProfileKeys{{"k", "1"}, {"m", "3"}}));
  EXPECT_EQ(contents("u.ini"), "[A]\nk=1\n[b]\nx=\"q\"\n[A]\nk=2\nm=3\n");

  // Both [A] sections are replaced by a single one at the end of the file.
  ASSERT_TRUE(platform::update_profile_section("A", [](platform::ProfileKeys& keys) {
    keys = {{"n", "4"}};
    return true;
  }, "u.ini"));
  EXPECT_EQ(contents("u.ini"), "[b]\nx=\"q\"\n\n[A]\nn=4\n");

  EXPECT_FALSE(platform::update_profile_section("A", [](platform::ProfileKeys& keys) {
    keys = {{"[bad", "5"}};
    return true;
  }, "u.ini"));
  EXPECT_EQ(contents("u.ini"), "[b]\nx=\"q\"\n\n[A]\nn=4\n");
  // Leaving no keys removes the section with its header and the blank line that followed it.
  EXPECT_TRUE(platform::update_profile_section("B", [](platform::ProfileKeys& keys) {
    keys.clear();
    return true;
  }, "u.ini"));
  EXPECT_EQ(contents("u.ini"), "[A]\nn=4\n");
}

TEST_F(Profile, EnumeratesInFileOrder) {
  put("e.ini", sample);
  EXPECT_EQ(platform::profile_section_names("e.ini"), (std::vector<std::string>{"Editor", "Paths"}));
  EXPECT_EQ(platform::profile_key_names("editor", "e.ini"),
            (std::vector<std::string>{"Tab Size", "Font", "Quoted", "Half", "Empty", "Extra"}));
  EXPECT_TRUE(platform::profile_key_names("none", "e.ini").empty());
  EXPECT_TRUE(platform::profile_section_names("absent.ini").empty());
  // The length is given because a std::string built from the literal alone would stop at the first
  // NUL. Each entry ends in one NUL and the list in another: 2 + 3 + 1 = 6 bytes.
  EXPECT_EQ(platform::to_nul_list({"a", "bc"}), std::string("a\0bc\0\0", 6));
  EXPECT_EQ(platform::to_nul_list({}), std::string("\0\0", 2));
}

TEST_F(Profile, WritersInOneProcessKeepEachOthersChanges) {
  // A write that worked from an older copy of the file would drop the other thread's keys; all 2 x
  // 25 = 50 must be there.
  constexpr int per_thread = 25;
  auto writer = [](const std::string& section) {
    for (int i = 0; i < per_thread; ++i)
      platform::write_profile_int(section, "k" + std::to_string(i), i, "shared.ini");
  };
  std::thread a(writer, "A"), b(writer, "B");
  a.join();
  b.join();
  for (const char* section : {"A", "B"})
    for (int i = 0; i < per_thread; ++i)
      EXPECT_EQ(platform::get_profile_int(section, "k" + std::to_string(i), -1, "shared.ini"), i)
          << section << i;
}

TEST_F(Profile, WritersInSeveralProcessesKeepEachOthersChanges) {
  constexpr int processes = 3, per_process = 8;
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      // The call stands before && ok so that every write is tried even after one failed. _exit
      // then ends the child without running destructors or the rest of the test, which belong to
      // the parent.
      for (int i = 0; i < per_process; ++i)
        ok = platform::write_profile_int("P" + std::to_string(p), "k" + std::to_string(i), i, "multi.ini") && ok;
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  // Waiting for the children comes first, so the checks below look for all 3 x 8 = 24 keys in a
  // finished file.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < processes; ++p)
    for (int i = 0; i < per_process; ++i)
      EXPECT_EQ(platform::get_profile_int("P" + std::to_string(p), "k" + std::to_string(i), -1, "multi.ini"), i)
          << p << "/" << i;
}

}  // namespace
