// The data model on byte fixtures: files, every editing operation with its
// undo, the permission gate, typing, search and large sparse files.
#include "core/hexeditor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>

#include "core/hex_text.h"
#include "tests/test_support.h"

namespace octrune {
namespace {

using test::Hex;
using test::ReadFile;
using test::ScratchFolder;
using test::WriteFile;

class HexEditorTest : public ::testing::Test {
 protected:
  // Loads bytes from a fixture file into the editor.
  void Load(const std::string& bytes, const std::string& name = "data.bin") {
    file = dir / name;
    WriteFile(file, bytes);
    ASSERT_TRUE(ed.LoadFromFile(file)) << ed.LastError();
  }
  std::string Data() { return ed.DataSize() ? *ed.BufferFromFile(0, ed.DataSize()) : ""; }

  ScratchFolder dir;
  ScratchFolder temp;
  THexEditor ed{temp.path()};
  std::filesystem::path file;
};

TEST_F(HexEditorTest, WorkingCopyIsPrivateAndRemovedWithTheEditor) {
  std::filesystem::path work;
  ScratchFolder own_temp;
  {
    THexEditor other(own_temp.path());
    ASSERT_TRUE(other.Valid());
    work = other.WorkingCopyName();
    EXPECT_EQ(work.parent_path(), own_temp.path());
    EXPECT_EQ(work.extension(), ".MPHT");
    struct stat st {};
    ASSERT_EQ(::stat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(other.FileName(), "Untitled");
    EXPECT_TRUE(other.ReadOnly());
  }
  EXPECT_FALSE(std::filesystem::exists(work));
  EXPECT_TRUE(std::filesystem::is_empty(own_temp.path()));
}

TEST_F(HexEditorTest, EditsGoToTheWorkingCopyUntilSaved) {
  Load(Hex("12 34 56"));
  EXPECT_FALSE(ed.Modified());
  ASSERT_TRUE(ed.ChangeByte(1, 0xAB));
  EXPECT_TRUE(ed.Modified());
  EXPECT_EQ(ReadFile(file), Hex("12 34 56"));
  EXPECT_EQ(Data(), Hex("12 AB 56"));
}

TEST_F(HexEditorTest, SavingOverTheLoadedFileKeepsABackup) {
  Load(Hex("12 34 56"), "data.bin");
  ASSERT_TRUE(ed.ChangeByte(0, 0xFF));
  ASSERT_TRUE(ed.SaveToFile(file)) << ed.LastError();
  EXPECT_EQ(ReadFile(file), Hex("FF 34 56"));
  EXPECT_EQ(ReadFile(dir / "data.bak"), Hex("12 34 56"));
  EXPECT_FALSE(ed.Modified());
  EXPECT_FALSE(ed.CanUndo());
  EXPECT_EQ(ed.UndoDescription(), "No Undo");

  // Under another name: no backup of either file.
  ASSERT_TRUE(ed.ChangeByte(1, 0x00));
  ASSERT_TRUE(ed.SaveToFile(dir / "other.bin"));
  EXPECT_EQ(ReadFile(dir / "other.bin"), Hex("FF 00 56"));
  EXPECT_FALSE(std::filesystem::exists(dir / "other.bak"));
  EXPECT_EQ(ReadFile(dir / "data.bak"), Hex("12 34 56"));
  EXPECT_EQ(ed.FileName(), (dir / "other.bin").string());
}

// A name as long as a folder entry may be (255 bytes: 85 Chinese characters
// in UTF-8) is saved, with its backup, like any other.
TEST_F(HexEditorTest, FileWithTheLongestNameIsSaved) {
  std::string name;
  while (name.size() < 251) name += "\xE4\xB8\xAD";  // 中
  name.resize(251);
  name = name.substr(0, name.size() / 3 * 3) + ".bin";
  name.insert(0, 255 - name.size(), 'x');
  ASSERT_EQ(name.size(), 255u);
  Load(Hex("12 34"), name);
  ASSERT_TRUE(ed.ChangeByte(0, 0x99));
  ASSERT_TRUE(ed.SaveToFile(file)) << ed.LastError();
  EXPECT_EQ(ReadFile(file), Hex("99 34"));
  EXPECT_EQ(ReadFile(dir / (name.substr(0, name.size() - 4) + ".bak")), Hex("12 34"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

// Whatever holds the backup's usual name and is not this program's backup
// of this file (a link to a file elsewhere, the user's own file, a second
// name of the file itself, a folder, the backup of another file with the
// same stem) is left as it was: the old bytes go to the next free name,
// and the next save replaces that backup, not another file.
TEST_F(HexEditorTest, BackupNeverGoesThroughOrOverAFileNotItsOwn) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& taken)> make;
  };
  ScratchFolder outside;
  const auto victim = outside / "victim.cfg";
  const Case cases[] = {
      {"link to a file elsewhere", [&](const auto& taken) { std::filesystem::create_symlink(victim, taken); }},
      {"dangling link", [&](const auto& taken) { std::filesystem::create_symlink(outside / "new.cfg", taken); }},
      {"the user's own file", [&](const auto& taken) { WriteFile(taken, "USER"); }},
      {"a second name of the file", [&](const auto& taken) { std::filesystem::create_hard_link(file, taken); }},
      {"a folder", [&](const auto& taken) { std::filesystem::create_directory(taken); }},
      {"the backup of data.txt", [&](const auto&) {
         THexEditor other(temp.path());
         WriteFile(dir / "data.txt", "TXT");
         ASSERT_TRUE(other.LoadFromFile(dir / "data.txt"));
         ASSERT_TRUE(other.ChangeByte(0, 'x'));
         ASSERT_TRUE(other.SaveToFile(dir / "data.txt")) << other.LastError();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
    WriteFile(victim, "VICTIM CONFIG\n");
    Load("private data\n", "data.bin");
    const auto taken = dir / "data.bak";
    c.make(taken);
    const auto before = std::filesystem::symlink_status(taken).type();
    const std::string held = std::filesystem::is_regular_file(taken) ? ReadFile(taken) : "";
    ASSERT_TRUE(ed.ChangeByte(0, 'P'));
    ASSERT_TRUE(ed.SaveToFile(file)) << ed.LastError();
    EXPECT_EQ(ReadFile(victim), "VICTIM CONFIG\n");
    EXPECT_FALSE(std::filesystem::exists(outside / "new.cfg"));
    EXPECT_EQ(std::filesystem::symlink_status(taken).type(), before);
    if (before == std::filesystem::file_type::regular && std::string(c.what) != "a second name of the file") {
      EXPECT_EQ(ReadFile(taken), held);
    }
    EXPECT_EQ(ed.LastBackup().name, dir / "data.bin.bak");
    EXPECT_EQ(ReadFile(dir / "data.bin.bak"), "private data\n");
    // The next save replaces its own backup and touches nothing else.
    ASSERT_TRUE(ed.ChangeByte(1, 'R'));
    ASSERT_TRUE(ed.SaveToFile(file)) << ed.LastError();
    EXPECT_EQ(ReadFile(dir / "data.bin.bak"), "Private data\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "data.bin.1.bak"));
    EXPECT_EQ(ReadFile(victim), "VICTIM CONFIG\n");
  }
}

// The usual name is kept while it is free or this file's own backup; a
// file written there by someone else since is no longer taken for it.
TEST_F(HexEditorTest, BackupKeepsItsNameUntilAnotherFileTakesIt) {
  Load("one", "data.bin");
  for (const char* next : {"two", "six"}) {
    ASSERT_TRUE(ed.SetAsText(next));
    ASSERT_TRUE(ed.SaveToFile(file)) << ed.LastError();
  }
  EXPECT_EQ(ReadFile(dir / "data.bak"), "two");
  EXPECT_FALSE(std::filesystem::exists(dir / "data.bin.bak"));
  // The user writes over the backup (same file, new bytes): it is theirs now.
  {
    std::ofstream(dir / "data.bak", std::ios::binary | std::ios::in) << "TW";
  }
  ASSERT_TRUE(ed.SetAsText("ten"));
  ASSERT_TRUE(ed.SaveToFile(file)) << ed.LastError();
  EXPECT_EQ(ReadFile(dir / "data.bak"), "TWo");
  EXPECT_EQ(ReadFile(dir / "data.bin.bak"), "six");
}

// A backup may be read by whom the file may be read by, no one else: the
// file's permission bits, group and access list, whatever the umask or the
// folder's default access list would give a new file. The saved file keeps
// them too.
TEST_F(HexEditorTest, BackupAndSavedFileGetTheFilesAccessNeverMore) {
  // user::rw- user:65534:r-- group::--- mask::r-- other::---
  const unsigned char acl[] = {2, 0, 0, 0, 1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff, 2, 0, 4, 0, 0xfe, 0xff, 0, 0,
                               4, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0x10, 0, 4, 0, 0xff, 0xff, 0xff, 0xff,
                               0x20, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
  // The folder hands every new file other::r--.
  const unsigned char folder_default[] = {2, 0, 0, 0, 1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff, 4, 0, 4, 0, 0xff, 0xff,
                                          0xff, 0xff, 0x20, 0, 4, 0, 0xff, 0xff, 0xff, 0xff};
  const bool acls = ::setxattr(dir.path().c_str(), "system.posix_acl_default", folder_default,
                               sizeof folder_default, 0) == 0;
  struct Case {
    mode_t mode;
    bool with_acl;
  };
  for (const Case c : {Case{0600, false}, Case{0640, false}, Case{0600, true}}) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.with_acl ? " with an access list" : ""));
    if (c.with_acl && !acls) continue;
    std::filesystem::remove(dir / "data.bak");
    Load("secret", "data.bin");
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    const bool other_group = ::chown(file.c_str(), static_cast<uid_t>(-1), 65534) == 0;
    if (c.with_acl) {
      ASSERT_EQ(::setxattr(file.c_str(), "system.posix_acl_access", acl, sizeof acl, 0), 0);
    }
    struct stat original {};
    ASSERT_EQ(::stat(file.c_str(), &original), 0);
    ASSERT_TRUE(ed.ChangeByte(0, 'S'));
    ASSERT_TRUE(ed.SaveToFile(file)) << ed.LastError();
    struct stat backup {};
    ASSERT_EQ(::stat((dir / "data.bak").c_str(), &backup), 0);
    EXPECT_EQ(backup.st_mode & 07777, original.st_mode & 07777);
    if (other_group) {
      EXPECT_EQ(backup.st_gid, 65534u);
    }
    struct stat saved {};
    ASSERT_EQ(::stat(file.c_str(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 07777, original.st_mode & 07777);
    if (other_group) {
      EXPECT_EQ(saved.st_gid, 65534u) << "the saved file keeps its group";
    }
    unsigned char got[64] = {};
    const ssize_t n = ::getxattr((dir / "data.bak").c_str(), "system.posix_acl_access", got, sizeof got);
    if (c.with_acl) {
      ASSERT_EQ(n, static_cast<ssize_t>(sizeof acl));
      EXPECT_EQ(std::memcmp(got, acl, sizeof acl), 0);
    } else {
      EXPECT_EQ(n, -1);
    }
    EXPECT_EQ(ReadFile(dir / "data.bak"), "secret");
  }
}

TEST_F(HexEditorTest, FailedSaveKeepsTheFileTheEditsAndTheModifiedFlag) {
  Load(Hex("12 34"));
  ASSERT_TRUE(ed.ChangeByte(0, 0x99));
  // The backup cannot be written (every name it may take is a folder):
  // nothing is saved.
  for (const auto& name : {std::string("data.bak"), std::string("data.bin.bak")})
    std::filesystem::create_directory(dir / name);
  for (int n = 1; n < 100; ++n) std::filesystem::create_directory(dir / ("data.bin." + std::to_string(n) + ".bak"));
  EXPECT_FALSE(ed.SaveToFile(file));
  EXPECT_NE(ed.LastError().find("no free name"), std::string::npos) << ed.LastError();
  EXPECT_EQ(ReadFile(file), Hex("12 34"));
  EXPECT_TRUE(ed.Modified());
  EXPECT_EQ(Data(), Hex("99 34"));
  // A target in a missing folder fails the same way.
  EXPECT_FALSE(ed.SaveToFile(dir / "missing" / "x.bin"));
  EXPECT_TRUE(ed.Modified());
  EXPECT_TRUE(ed.CanUndo());
}

// A save that is refused leaves no backup behind it.
TEST_F(HexEditorTest, RefusedSaveLeavesNoBackup) {
  Load(Hex("12 34"));
  ASSERT_TRUE(ed.ChangeByte(0, 0x99));
  const int fd = ::open(file.c_str(), O_RDONLY);
  int flags = 0;
  const bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (!immutable) {
    ::close(fd);
    if (::geteuid() == 0) GTEST_SKIP() << "no immutable files here";
    ::chmod(file.c_str(), 0444);  // the owner's own protection binds an ordinary user
  }
  EXPECT_FALSE(ed.SaveToFile(file));
  if (immutable) {
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
  }
  EXPECT_EQ(ReadFile(file), Hex("12 34"));
  EXPECT_TRUE(ed.Modified());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// A save in place (the file has a second name) that fails once it has
// begun writing into the file keeps the backup it made, and says where: a
// file-size limit (ulimit -f) stops it partway.
TEST_F(HexEditorTest, SaveInPlaceFailingPartwayKeepsItsBackupAndSaysWhere) {
  Load(std::string(4096, 'o'));
  std::filesystem::create_hard_link(file, dir / "other-name.bin");
  ASSERT_TRUE(ed.AppendBuffer(std::string(8192, 'n')));
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit limit = old;
  limit.rlim_cur = 8192;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool saved = ed.SaveToFile(file);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(saved);
  const auto backup = dir / "data.bak";
  EXPECT_EQ(ReadFile(backup), std::string(4096, 'o'));
  EXPECT_NE(ed.LastError().find(backup.string()), std::string::npos) << ed.LastError();
  EXPECT_TRUE(ed.Modified());
  // Once the limit is gone, the save goes through.
  ASSERT_TRUE(ed.SaveToFile(file)) << ed.LastError();
  EXPECT_EQ(ReadFile(dir / "other-name.bin"), std::string(4096, 'o') + std::string(8192, 'n'));
}

// What a killed save of the file left beside it (a temporary as large as
// the file) goes when the file is opened again; a name of the user's that
// only looks alike stays.
TEST_F(HexEditorTest, OpeningAFileRemovesWhatAKilledSaveLeftBesideIt) {
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const auto stale = dir / (".data.bin.scrivane-tmp." + std::to_string(dead) + ".Ab12Cd");
  const auto users = dir / ".data.bin.2024.backup";
  WriteFile(stale, std::string(1 << 20, 'x'));
  WriteFile(users, "mine");
  std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  Load(Hex("01"));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_EQ(ReadFile(users), "mine");
}

TEST_F(HexEditorTest, BadFilesAreRefusedAndTheBufferStays) {
  Load(Hex("AA BB"));
  ASSERT_TRUE(ed.ChangeByte(0, 0x01));
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case { std::filesystem::path name; const char* why; };
  for (const Case& c : {Case{dir / "missing.bin", "No such file"},
                        Case{dir / "folder", "folder"},
                        Case{"/dev/zero", "not a regular file"},
                        Case{dir / "fifo", "not a regular file"},
                        Case{"", "No file name"}}) {
    SCOPED_TRACE(c.name.string());
    EXPECT_FALSE(ed.LoadFromFile(c.name));
    EXPECT_NE(ed.LastError().find(c.why), std::string::npos) << ed.LastError();
    EXPECT_EQ(Data(), Hex("01 BB"));
    EXPECT_EQ(ed.FileName(), file.string());
    EXPECT_TRUE(ed.Modified());
  }
}

TEST_F(HexEditorTest, FilesThatCannotBeWrittenOrReadAreFlaggedOrRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  WriteFile(dir / "ro.bin", Hex("01"));
  std::filesystem::permissions(dir / "ro.bin", std::filesystem::perms::owner_read);
  ASSERT_TRUE(ed.LoadFromFile(dir / "ro.bin"));
  EXPECT_TRUE(ed.ReadOnly());
  ASSERT_TRUE(ed.ChangeByte(0, 2));
  EXPECT_FALSE(ed.SaveToFile(dir / "ro.bin"));  // not even by renaming over it
  EXPECT_EQ(ReadFile(dir / "ro.bin"), Hex("01"));
  WriteFile(dir / "secret.bin", Hex("01"));
  std::filesystem::permissions(dir / "secret.bin", std::filesystem::perms::none);
  EXPECT_FALSE(ed.LoadFromFile(dir / "secret.bin"));
  EXPECT_EQ(ed.FileName(), (dir / "ro.bin").string());
}

TEST_F(HexEditorTest, EmptyFileLoadsAndGrowsOnlyInInsertMode) {
  Load("");
  EXPECT_EQ(ed.DataSize(), 0);
  EXPECT_FALSE(ed.ReadOnly());
  EXPECT_FALSE(ed.TypeHexDigit('4'));
  EXPECT_FALSE(ed.TypeChar('A', false));
  EXPECT_FALSE(ed.DeleteSelection());
  EXPECT_FALSE(ed.CanUndo());
  ed.SetAllowInsertMode(true);
  ed.ToggleInsertMode();
  ASSERT_TRUE(ed.InsertMode());
  EXPECT_TRUE(ed.TypeChar('A', false));
  EXPECT_TRUE(ed.TypeChar('B', false));
  EXPECT_EQ(Data(), "AB");
  ASSERT_TRUE(ed.SaveToFile(file));
  EXPECT_EQ(ReadFile(file), "AB");
  // An unchanged file was empty before: the backup holds that.
  EXPECT_EQ(ReadFile(dir / "data.bak"), "");
}

// Each editing operation on 12 34 56 78: what it gives, and that one undo
// brings back the bytes, the cursor, the selection and the modified flag.
TEST_F(HexEditorTest, EveryOperationAndItsUndo) {
  using Op = std::function<bool(THexEditor&)>;
  const Op none = [](THexEditor&) { return true; };
  const Op select_1_2 = [](THexEditor& e) {
    e.MoveCursor(1, false, 1, false);
    return e.SetSelEnd(2);
  };
  struct Case {
    const char* name;
    Op setup, op;
    std::string after;
    const char* description;
  };
  const Case cases[] = {
      {"change byte", none, [](THexEditor& e) { return e.ChangeByte(2, 0xEE); }, "12 34 EE 78",
       "Byte changed"},
      {"insert buffer", none, [](THexEditor& e) { return e.InsertBuffer(Hex("AA BB"), 1); },
       "12 AA BB 34 56 78", "Insert buffer"},
      {"append buffer", none, [](THexEditor& e) { return e.AppendBuffer(Hex("FF")); },
       "12 34 56 78 FF", "Append buffer"},
      {"replace longer", select_1_2,
       [](THexEditor& e) { return e.ReplaceSelection(Hex("01 02 03")); }, "12 01 02 03 78",
       "Replace selection"},
      {"replace same length", select_1_2,
       [](THexEditor& e) { return e.ReplaceSelection(Hex("01 02")); }, "12 01 02 78",
       "Replace selection"},
      {"delete selection", select_1_2, [](THexEditor& e) { return e.DeleteSelection(); },
       "12 78", "Byte(s) removed"},
      {"delete at cursor", none, [](THexEditor& e) { return e.DeleteSelection(); },
       "12 34 78", "Byte(s) removed"},
      {"insert high nibble", none, [](THexEditor& e) { return e.InsertNibble(0, true); },
       "01 23 45 67 80", "Insert nibble"},
      {"insert low nibble", none, [](THexEditor& e) { return e.InsertNibble(1, false); },
       "12 30 45 67 80", "Insert nibble"},
      {"delete high nibble", none, [](THexEditor& e) { return e.DeleteNibble(0, true); },
       "23 45 67 80", "Delete nibble"},
      {"delete low nibble", none, [](THexEditor& e) { return e.DeleteNibble(2, false); },
       "12 34 57 80", "Delete nibble"},
      {"convert", none, [](THexEditor& e) { return e.ConvertRange(1, 2, ttEBCDIC, ttAnsi); },
       "12 F4 E5 78", "Convert"},
      {"set as hex", [](THexEditor& e) { e.SelectAll(); return true; }, [](THexEditor& e) { return e.SetAsHex("0a 0B"); }, "0A 0B",
       "Replace selection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(Hex("12 34 56 78"));
    ed.MoveCursor(2, true, 0, false);
    ASSERT_TRUE(c.setup(ed));
    const auto cursor = ed.CursorPosition();
    const bool char_area = ed.InCharArea();
    const auto sel = std::make_pair(ed.SelStart(), ed.SelEnd());
    ASSERT_TRUE(c.op(ed)) << ed.LastError();
    EXPECT_EQ(BytesToHex(Data(), false), BytesToHex(Hex(c.after), false));
    EXPECT_TRUE(ed.Modified());
    EXPECT_EQ(ed.UndoDescription(), c.description);
    ed.MoveCursor(0, false, 0, false);
    ASSERT_TRUE(ed.Undo());
    EXPECT_EQ(BytesToHex(Data(), false), "12345678");
    EXPECT_FALSE(ed.Modified());
    EXPECT_FALSE(ed.CanUndo());
    EXPECT_EQ(ed.UndoDescription(), "No Undo");
    EXPECT_EQ(ed.CursorPosition(), cursor);
    EXPECT_EQ(ed.InCharArea(), char_area);
    EXPECT_EQ(std::make_pair(ed.SelStart(), ed.SelEnd()), sel);
  }
}

TEST_F(HexEditorTest, UndoRestoresTheSelectionAndChangedMarks) {
  Load(Hex("00 11 22 33"));
  ed.MoveCursor(1, false, 0, false);
  ASSERT_TRUE(ed.SetSelEnd(2));
  ASSERT_TRUE(ed.ChangeByte(3, 0x44));
  EXPECT_TRUE(ed.ByteChanged(3));
  ASSERT_TRUE(ed.DeleteSelection());
  EXPECT_FALSE(ed.HasSelection());
  EXPECT_FALSE(ed.ByteChanged(1));  // marks are cut at a structural change
  ASSERT_TRUE(ed.Undo());
  EXPECT_EQ(ed.SelStart(), 1);
  EXPECT_EQ(ed.SelEnd(), 2);
  EXPECT_TRUE(ed.Modified());  // the byte change before it is still there
  ASSERT_TRUE(ed.Undo());
  EXPECT_FALSE(ed.ByteChanged(3));
  EXPECT_EQ(BytesToHex(Data(), false), "00112233");
}

TEST_F(HexEditorTest, JournalKeepsTheNewestHundredSteps) {
  Load(std::string(200, '\0'));
  for (int i = 0; i < 101; ++i) ASSERT_TRUE(ed.ChangeByte(i, 1));
  EXPECT_EQ(ed.UndoCount(), 100);
  int undone = 0;
  while (ed.Undo()) ++undone;
  EXPECT_EQ(undone, 100);
  EXPECT_EQ(ed.GetByte(0), 1);  // the oldest step was dropped
  EXPECT_EQ(ed.GetByte(1), 0);
  EXPECT_EQ(ed.GetByte(100), 0);
  EXPECT_EQ(ed.UndoDescription(), "No Undo");
}

TEST_F(HexEditorTest, ReadOnlyViewRefusesEveryEditingPath) {
  const std::vector<std::pair<const char*, std::function<bool(THexEditor&)>>> paths = {
      {"change byte", [](THexEditor& e) { return e.ChangeByte(0, 9); }},
      {"insert", [](THexEditor& e) { return e.InsertBuffer("x", 0); }},
      {"append", [](THexEditor& e) { return e.AppendBuffer("\xFF"); }},
      {"replace", [](THexEditor& e) { e.SelectAll(); return e.ReplaceSelection("x"); }},
      {"delete", [](THexEditor& e) { return e.DeleteSelection(); }},
      {"insert nibble", [](THexEditor& e) { return e.InsertNibble(0, true); }},
      {"delete nibble", [](THexEditor& e) { return e.DeleteNibble(0, true); }},
      {"convert all", [](THexEditor& e) { return e.ConvertRange(0, 2, ttMac, ttAnsi); }},
      {"import hex", [](THexEditor& e) { return e.SetAsHex("00"); }},
      {"set text", [](THexEditor& e) { return e.SetAsText("x"); }},
      {"type char", [](THexEditor& e) { return e.TypeChar('x', false); }},
      {"type digit", [](THexEditor& e) { return e.TypeHexDigit('7'); }},
      {"backspace", [](THexEditor& e) { e.MoveCursor(1, false, 0, false); return e.Backspace(); }},
      {"delete key", [](THexEditor& e) { return e.DeleteKey(true); }},
  };
  Load("abc");
  ed.SetAllowInsertMode(true);
  ed.SetReadOnlyView(true);
  for (bool insert : {false, true}) {
    if (insert != ed.InsertMode()) ed.ToggleInsertMode();
    for (const auto& [name, op] : paths) {
      SCOPED_TRACE(name);
      EXPECT_FALSE(op(ed));
      EXPECT_EQ(Data(), "abc");
      EXPECT_FALSE(ed.Modified());
      EXPECT_FALSE(ed.CanUndo());
    }
  }
}

TEST_F(HexEditorTest, FixedSizeRefusesSizeChangesAndFitsPastes) {
  Load(Hex("00 11 22 33 44"));
  ed.SetAllowInsertMode(true);
  ed.SetNoSizeChange(true);
  EXPECT_FALSE(ed.AllowInsertMode());
  EXPECT_FALSE(ed.InsertBuffer("x", 0));
  EXPECT_FALSE(ed.AppendBuffer("x"));
  EXPECT_FALSE(ed.DeleteSelection());
  EXPECT_FALSE(ed.InsertNibble(0, true));
  EXPECT_FALSE(ed.CanUndo());
  // Longer than the selection: cut to it.
  ed.MoveCursor(1, false, 0, false);
  ed.SetSelEnd(2);
  ASSERT_TRUE(ed.ReplaceSelection(Hex("AA BB CC")));
  EXPECT_EQ(BytesToHex(Data(), false), "00AABB3344");
  // Shorter: replaces only the first bytes of it.
  ed.MoveCursor(1, false, 0, false);
  ed.SetSelEnd(3);
  ASSERT_TRUE(ed.ReplaceSelection(Hex("EE")));
  EXPECT_EQ(BytesToHex(Data(), false), "00EEBB3344");
  EXPECT_TRUE(ed.ConvertRange(0, 0, ttMac, ttAnsi));
  // Switching the fixed size off again leaves insert mode unavailable.
  ed.SetNoSizeChange(false);
  ed.ToggleInsertMode();
  EXPECT_FALSE(ed.InsertMode());
  ed.SetAllowInsertMode(true);
  ed.ToggleInsertMode();
  EXPECT_TRUE(ed.InsertMode());
}

TEST_F(HexEditorTest, TypingInBothAreasAndModes) {
  Load("");
  ed.SetAllowInsertMode(true);
  ed.ToggleInsertMode();
  // Hex digits in insert mode build bytes at the end, nothing stray after.
  for (char c : std::string("41a2")) ASSERT_TRUE(ed.TypeHexDigit(c));
  EXPECT_EQ(BytesToHex(Data(), false), "41A2");
  EXPECT_EQ(ed.CursorPosition(), 2);
  EXPECT_FALSE(ed.TypeHexDigit('g'));
  // Characters in insert mode go in at the cursor.
  ed.MoveCursor(1, true, 0, false);
  ASSERT_TRUE(ed.TypeChar('x', false));
  EXPECT_EQ(Data(), "Ax\xA2");
  EXPECT_FALSE(ed.TypeChar(0x0A, false));
  // Overwrite mode changes bytes and marks them.
  ed.ToggleInsertMode();
  ed.MoveCursor(0, false, 1, false);
  ASSERT_TRUE(ed.TypeHexDigit('F'));
  EXPECT_EQ(ed.GetByte(0), 0x4F);
  EXPECT_TRUE(ed.ByteChanged(0));
  EXPECT_EQ(ed.CursorPosition(), 1);
  ed.SetSwapNibbles(true);  // the first column now shows the low nibble
  ASSERT_TRUE(ed.TypeHexDigit('3'));
  EXPECT_EQ(ed.GetByte(1), 0x73);
  ed.ToggleInsertMode();
  EXPECT_FALSE(ed.ByteChanged(0));
  // Backspace in insert mode removes the byte before the cursor.
  ed.MoveCursor(2, true, 0, false);
  ASSERT_TRUE(ed.Backspace());
  EXPECT_EQ(BytesToHex(Data(), false), "4FA2");
  EXPECT_EQ(ed.CursorPosition(), 1);
}

TEST_F(HexEditorTest, SelectingFollowsTheCaret) {
  Load("abcdef");
  ed.MoveCursor(1, true, 0, false);
  ed.StartSelecting();
  ed.MoveCursor(3, true, 0, true);
  EXPECT_EQ(ed.SelStart(), 1);
  EXPECT_EQ(ed.SelEnd(), 3);
  ed.MoveCursor(0, true, 0, true);
  EXPECT_EQ(ed.SelStart(), 0);
  EXPECT_EQ(ed.SelEnd(), 1);
  ed.MoveCursor(4, true, 0, false);
  EXPECT_FALSE(ed.HasSelection());
  // In insert mode the caret stands between bytes.
  ed.SetAllowInsertMode(true);
  ed.ToggleInsertMode();
  ed.MoveCursor(1, true, 0, false);
  ed.StartSelecting();
  ed.MoveCursor(3, true, 0, true);
  EXPECT_EQ(ed.SelStart(), 1);
  EXPECT_EQ(ed.SelEnd(), 2);
  EXPECT_FALSE(ed.SetSelStart(6));
  EXPECT_EQ(ed.LastError(), "Invalid SelStart");
  EXPECT_FALSE(ed.SetSelEnd(-1));
  EXPECT_EQ(ed.LastError(), "Invalid SelEnd");
}

TEST_F(HexEditorTest, GotoPosition) {
  struct Case { std::int64_t value; int mode; bool strict; bool ok; std::int64_t at; };
  const Case cases[] = {
      {5, 0, true, true, 5},    {9, 0, true, true, 9},    {10, 0, true, false, 3},
      {10, 0, false, true, 9},  {-1, 0, true, false, 3},  {-4, 1, false, true, 0},
      {4, 1, true, true, 7},    {-2, 2, true, true, 7},   {0, 3, true, true, 3},
      {INT64_MAX, 1, false, true, 9},
  };
  Load("0123456789");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ed.MoveCursor(3, false, 0, false);
    EXPECT_EQ(ed.GotoPosition(c.value, c.mode, c.strict), c.ok);
    EXPECT_EQ(ed.CursorPosition(), c.at);
  }
  ed.NewBuffer("Untitled");
  EXPECT_FALSE(ed.GotoPosition(0, 0, false));
}

TEST_F(HexEditorTest, FindData) {
  // A match straddling the 1 MiB search blocks, near the end.
  std::string data(3 << 20, 'x');
  data.replace(10, 3, "abc");
  data.replace(20, 3, "ABC");
  data.replace((1 << 20) - 2, 4, "edge");
  data.replace(data.size() - 5, 4, "tail");
  Load(data);
  const std::int64_t end = ed.DataSize() - 1;
  struct Case { const char* pattern; bool ignore_case; std::int64_t first, last, found; };
  const Case cases[] = {
      {"abc", false, 0, end, 10},           {"ABC", false, 0, end, 20},
      {"abc", true, 11, end, 20},           {"edge", false, 0, end, (1 << 20) - 2},
      {"tail", false, 0, end, end - 4},     {"tail", false, 0, end - 2, -1},
      {"nope", false, 0, end, -1},          {"abc", false, 11, 21, -1},
      {"abc", false, 10, 12, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(ed.FindData(c.pattern, false, c.ignore_case, c.last, c.first), c.found);
  }
  // A text search in another character set translates the pattern first.
  Load(Hex("00 C1 C2 C3"));
  ed.SetTranslation(ttEBCDIC);
  EXPECT_EQ(ed.FindData("ABC", true, false, 3, 0), 1);
  EXPECT_EQ(ed.FindData("ABC", false, false, 3, 0), -1);
}

TEST_F(HexEditorTest, FilesBeyondTwoGigabytesOpenEditSearchAndSave) {
  const long long size = (3LL << 30) + 7;  // past every 32-bit offset
  test::MakeSparseFile(dir / "big.bin", size, "HEAD\x01tail");
  // Data also just before a hole: a match may run from data into zeros.
  {
    int fd = ::open((dir / "big.bin").c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, "mid\x7F", 4, 1LL << 31), 4);
    ::close(fd);
  }
  ASSERT_TRUE(ed.LoadFromFile(dir / "big.bin")) << ed.LastError();
  EXPECT_EQ(ed.DataSize(), size);
  EXPECT_EQ(ed.GetByte(size - 1), 'l');
  EXPECT_EQ(ed.GetByte(1LL << 31), 'm');
  EXPECT_EQ(ed.FindData("tail", false, false, size - 1, 0), size - 4);
  EXPECT_EQ(ed.FindData(std::string("\x7F\0\0", 3), false, false, size - 1, 0), (1LL << 31) + 3);
  EXPECT_EQ(ed.FindData(std::string("\0mid", 4), false, false, size - 1, 0), (1LL << 31) - 1);
  ASSERT_TRUE(ed.GotoPosition(0, 2, true));
  EXPECT_EQ(ed.CursorPosition(), size - 1);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(ed.ChangeByte(size - 1, 'L'));
    ASSERT_TRUE(ed.InsertBuffer("++", size - 4));
    if (round == 1) break;
    ASSERT_TRUE(ed.Undo());
    ASSERT_TRUE(ed.Undo());
    EXPECT_EQ(ed.DataSize(), size);
    EXPECT_EQ(ed.GetByte(size - 1), 'l');
  }
  // An insert near the start moves the whole tail, holes and all: they
  // stay holes in the working copy, and so in the file saved.
  ASSERT_TRUE(ed.InsertBuffer("<<", 5));
  struct stat work {};
  ASSERT_EQ(::stat(ed.WorkingCopyName().c_str(), &work), 0);
  EXPECT_LT(work.st_blocks * 512LL, 64LL << 20);
  EXPECT_EQ(ed.GetByte((1LL << 31) + 2), 'm');
  ASSERT_TRUE(ed.SaveToFile(dir / "copy.bin")) << ed.LastError();
  struct stat st {};
  ASSERT_EQ(::stat((dir / "copy.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size + 4);
  int fd = ::open((dir / "copy.bin").c_str(), O_RDONLY);
  char tail[6] = {}, head[4] = {}, mid[4] = {};
  ASSERT_EQ(::pread(fd, tail, 6, size - 2), 6);
  ASSERT_EQ(::pread(fd, head, 4, 3), 4);
  ASSERT_EQ(::pread(fd, mid, 4, (1LL << 31) + 1), 4);
  ::close(fd);
  EXPECT_EQ(std::string(tail, 6), "++taiL");
  EXPECT_EQ(std::string(head, 4), std::string("\0\0<<", 4));
  EXPECT_EQ(std::string(mid, 4), std::string("\0mid", 4));
  EXPECT_LT(st.st_blocks * 512LL, 64LL << 20);  // the holes stay holes
  // Deleting near the start moves the tail back down, holes kept.
  ed.MoveCursor(5, false, 0, false);
  ASSERT_TRUE(ed.SetSelEnd(6));
  ASSERT_TRUE(ed.DeleteSelection());
  ASSERT_EQ(::stat(ed.WorkingCopyName().c_str(), &work), 0);
  EXPECT_LT(work.st_blocks * 512LL, 64LL << 20);
  EXPECT_EQ(ed.GetByte(1LL << 31), 'm');
  EXPECT_EQ(ed.GetByte(size + 1), 'L');
}

TEST_F(HexEditorTest, HexTextExportStreamsTheData) {
  Load(Hex("01 AB FF"));
  ASSERT_TRUE(ed.SaveAsHexText(dir / "out.txt"));
  EXPECT_EQ(ReadFile(dir / "out.txt"), "01ABFF");
  ed.SetSwapNibbles(true);
  EXPECT_EQ(ed.GetAsHex(), "10BAFF");
}

TEST_F(HexEditorTest, MarkersHoldRowsAndRefuseBadIndexes) {
  EXPECT_EQ(ed.Marker(0), -1);
  EXPECT_TRUE(ed.SetMarker(9, 4));
  EXPECT_EQ(ed.Marker(9), 4);
  EXPECT_FALSE(ed.SetMarker(10, 1));
  EXPECT_EQ(ed.LastError(), "SetMarker : Invalid marker index");
}

}  // namespace
}  // namespace octrune
