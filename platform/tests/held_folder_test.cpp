// Folders other users may write, played by a second account (nobody): no
// link, folder or name planted there redirects a write, a delete or a
// folder of the suite's own, and the user's files keep their bytes, modes
// and places.
#include "platform/held_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "other_user.h"
#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"
#include "platform/folders.h"
#include "platform/link_target.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::LinkTrust;
using platform_test::as_other_user;
using platform_test::EnvOverride;
using platform_test::ScratchFolder;

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

unsigned lmode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_link(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// What a walk gave, everything a caller can see of it.
struct Walked {
  bool reached = false;
  int err = 0;
  std::string error, name, path, folder_path, refused_link;
  dev_t dev = 0;
  ino_t ino = 0;
  int flags = 0;  // how the folder is held (readable or O_PATH)
  bool operator==(const Walked&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Walked& w) {
  return out << (w.reached ? "reached" : "failed") << " err=" << w.err << " error='" << w.error << "' name='"
             << w.name << "' path='" << w.path << "' folder='" << w.folder_path << "' refused='" << w.refused_link
             << "' ino=" << w.ino << " flags=" << std::hex << w.flags << std::dec;
}

// Walks name (from start when it is held) with the single lookup on or off.
Walked walk(bool single_lookup, const fs::path& name, LinkTrust trust, const platform::HeldFolder* start = nullptr) {
  platform::use_single_lookup(single_lookup);
  platform::ReachedName out;
  Walked w;
  errno = 0;
  w.reached = start ? platform::reach_name_in(*start, name, trust, out, &w.error)
                    : platform::reach_name(name, trust, out, &w.error);
  w.err = w.reached ? 0 : errno;
  platform::use_single_lookup(true);
  w.name = out.name;
  w.path = out.path.native();
  w.folder_path = out.folder.path().native();
  w.refused_link = out.refused_link.native();
  struct stat st {};
  if (out.folder.is_open() && ::fstat(out.folder.fd(), &st) == 0) {
    w.dev = st.st_dev;
    w.ino = st.st_ino;
    w.flags = ::fcntl(out.folder.fd(), F_GETFL) & (O_PATH | O_ACCMODE | O_DIRECTORY);
  }
  return w;
}

// Runs the process in a folder for one scope.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// A name none of whose folders is a link is looked up in one call; the
// folder, the name, the shown path and every error are those of the walk
// part by part, for absolute names, names relative to the current folder
// and to a folder held, with ".", ".." and doubled or trailing slashes,
// links of the user's on the way or at the end, missing parts and parts
// that are files.
TEST(HeldFolder, TheSingleLookupReachesWhatTheWalkReaches) {
  ScratchFolder dir;
  fs::create_directories(dir / "a" / "b");
  std::ofstream(dir / "a" / "b" / "doc.txt") << "doc";
  std::ofstream(dir / "file.txt") << "file";
  fs::create_directory_symlink("a", dir / "to-a");
  fs::create_symlink("../../file.txt", dir / "a" / "b" / "to-file");
  fs::create_symlink("gone.txt", dir / "a" / "b" / "dangling");
  fs::create_symlink("loop", dir / "loop");
  fs::create_directory(dir / "closed");
  ::chmod((dir / "closed").c_str(), 0);
  const std::vector<std::string> names = {
      "a/b/doc.txt", "a/b/new.txt", "a/b/", "a/b/.", "a/b/..", "a/./b//doc.txt", "a//b/", "./a/b/doc.txt",
      "a/../a/b/doc.txt", "a/b/../../file.txt", "file.txt", "new.txt", ".", "..", "a", "a/b/doc.txt/",
      "to-a/b/doc.txt", "to-a/", "a/b/to-file", "a/b/dangling", "loop/x", "loop", "missing/x.txt", "missing/",
      "file.txt/x", "file.txt/", "closed/x", "a/b/" + std::string(300, 'n'), std::string(300, 'n') + "/x",
  };
  InFolder here(dir.path());
  platform::HeldFolder held(::open((dir / "a").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), dir / "a");
  for (const std::string& name : names) {
    for (const fs::path& full : {fs::path(name), dir / name}) {
      for (LinkTrust trust : {LinkTrust::Kernel, LinkTrust::Own}) {
        SCOPED_TRACE(full.string());
        EXPECT_EQ(walk(true, full, trust), walk(false, full, trust));
      }
    }
  }
  for (const char* name : {"b/doc.txt", "b/", "b/..", "../file.txt", "b/to-file", "missing/x", "", "."}) {
    SCOPED_TRACE(std::string("from the held a: ") + name);
    EXPECT_EQ(walk(true, name, LinkTrust::Kernel, &held), walk(false, name, LinkTrust::Kernel, &held));
  }
  for (const char* name : {"", "/", "//", "///x"}) {
    SCOPED_TRACE(std::string("'") + name + "'");
    EXPECT_EQ(walk(true, name, LinkTrust::Kernel), walk(false, name, LinkTrust::Kernel));
  }
  // The cases above reach what they should, not only the same thing twice.
  const Walked doc = walk(true, dir / "a/./b//doc.txt", LinkTrust::Kernel);
  EXPECT_TRUE(doc.reached);
  EXPECT_EQ(doc.name, "doc.txt");
  EXPECT_EQ(doc.folder_path, (dir / "a" / "b").native());
  EXPECT_EQ(doc.flags, O_RDONLY | O_DIRECTORY);
  const Walked up = walk(true, "b/..", LinkTrust::Kernel, &held);
  EXPECT_EQ(up.name, ".");
  EXPECT_EQ(up.folder_path, (dir / "a" / "b" / "..").native());
  const Walked through = walk(true, "a/b/to-file", LinkTrust::Kernel);
  EXPECT_EQ(through.name, "file.txt");
  EXPECT_EQ(through.path, "a/b/../../file.txt");
  EXPECT_EQ(walk(true, "file.txt/x", LinkTrust::Kernel).err, ENOTDIR);
  EXPECT_EQ(walk(true, "loop/x", LinkTrust::Kernel).err, ELOOP);
}

// Folders of the suite's own, found or made, are the same folders under
// the same names with the single lookup as with the walk.
TEST(HeldFolder, OwnFoldersAreTheSameWithTheSingleLookup) {
  ScratchFolder dir;
  fs::create_directories(dir / "have" / "deep");
  std::ofstream(dir / "file") << "x";
  fs::create_directory_symlink("have", dir / "link");
  for (const char* name : {"have/deep", "have/deep/", "have/./deep", "link/deep", "link", "file", "file/x",
                           "made/one", "have/made"}) {
    SCOPED_TRACE(name);
    std::string results[2];
    for (bool single : {true, false}) {
      platform::use_single_lookup(single);
      platform::HeldFolder held;
      std::string error;
      const bool ok = platform::open_own_folder(dir / name, held, error, platform::OwnFolder::Private);
      platform::use_single_lookup(true);
      struct stat st {};
      if (ok) ::fstat(held.fd(), &st);
      results[single] = (ok ? "ok " : "failed ") + error + " " + held.path().native() + " " + std::to_string(st.st_ino) +
                        " " + std::to_string(st.st_mode);
      // The second run finds what the first made, and takes it the same way.
    }
    EXPECT_EQ(results[0], results[1]);
  }
}

// The user's files beside two folders everyone may write: "shared"
// (sticky, root's, as /tmp) and "open" (0777, made by the other account).
class SharedFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = platform_test::other_user_missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    fs::create_directory(dir_ / "keep");
    std::ofstream(dir_ / "keep" / "precious.txt") << "precious\n";
    ::chmod((dir_ / "keep" / "precious.txt").c_str(), 0640);
    fs::create_directory(shared());
    ASSERT_EQ(::chmod(shared().c_str(), 01777), 0);
    ASSERT_TRUE(as_other_user("mkdir -m 0777 " + open().string()));
  }
  fs::path shared() const { return dir_ / "shared"; }
  fs::path open() const { return shared() / "open"; }
  fs::path precious() const { return dir_ / "keep" / "precious.txt"; }
  // The other account's links: "planted" to the user's file and "dirlink"
  // to its folder in the sticky folder, and "planted" in its own folder.
  bool plant_links() const {
    return as_other_user("ln -s ../keep/precious.txt " + (shared() / "planted").string() + " && ln -s ../keep " +
                         (shared() / "dirlink").string() + " && ln -s ../../keep/precious.txt " +
                         (open() / "planted").string());
  }
  // The user's file is as it was.
  void expect_precious_kept() const {
    EXPECT_EQ(bytes_of(precious()), "precious\n");
    EXPECT_EQ(lmode_of(precious()), 0640u);
  }

  ScratchFolder dir_;
};

// Whose links a write follows, and where: a link the other account
// planted is followed only where the kernel's rule would (its own folder),
// and never for a name the program made up; the user's own links always.
TEST_F(SharedFolders, AWriteFollowsOnlyLinksTheRuleTrusts) {
  ASSERT_TRUE(plant_links());
  fs::create_symlink("../keep/mine.txt", shared() / "mine");
  struct Case {
    fs::path name;
    LinkTrust trust;
    bool written;
    fs::path lands;  // where the bytes go when written
  } cases[] = {
      {shared() / "planted", LinkTrust::Kernel, false, {}},
      {shared() / "dirlink" / "precious.txt", LinkTrust::Kernel, false, {}},
      {open() / "planted", LinkTrust::Own, false, {}},
      // The other account's own folder: its link is its owner's, as the
      // kernel's rule has it, for a name the user typed.
      {open() / "planted", LinkTrust::Kernel, true, precious()},
      {shared() / "mine", LinkTrust::Own, true, dir_ / "keep" / "mine.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.string() + (c.trust == LinkTrust::Own ? " (own links only)" : ""));
    std::ofstream(precious()) << "precious\n";
    std::string error;
    EXPECT_EQ(platform::write_file_atomically(c.name, "written\n", &error, platform::FileAccess::User, c.trust),
              c.written)
        << error;
    if (c.written) {
      EXPECT_EQ(bytes_of(c.lands), "written\n");
      continue;
    }
    expect_precious_kept();
    EXPECT_NE(error.find("not followed"), std::string::npos) << error;
    errno = 0;
    EXPECT_TRUE(platform::link_target(c.name, c.trust).empty());
    EXPECT_EQ(errno, EACCES);
  }
  EXPECT_TRUE(is_link(shared() / "planted") && is_link(open() / "planted") && is_link(shared() / "mine"));
}

// The single lookup judges no link: one on the way in a folder others may
// write sends the name to the walk, which refuses or follows it as the
// rule says; a name with no link there is reached the same either way.
TEST_F(SharedFolders, LinksTheRuleRefusesAreRefusedWithTheSingleLookupToo) {
  ASSERT_TRUE(plant_links());
  fs::create_symlink("../keep", shared() / "mine");
  struct Case {
    fs::path name;
    bool refused_kernel, refused_own;
  } cases[] = {
      {shared() / "planted", true, true},
      {shared() / "dirlink" / "precious.txt", true, true},
      {shared() / "dirlink" / "", true, true},
      {open() / "planted", false, true},
      {shared() / "mine" / "precious.txt", false, false},
      {open() / "new.txt", false, false},
      {open() / "", false, false},
      {shared() / "." / "open" / ".." / "planted", true, true},
  };
  for (const Case& c : cases) {
    for (LinkTrust trust : {LinkTrust::Kernel, LinkTrust::Own}) {
      SCOPED_TRACE(c.name.string() + (trust == LinkTrust::Own ? " (own links only)" : ""));
      const Walked single = walk(true, c.name, trust);
      EXPECT_EQ(single, walk(false, c.name, trust));
      const bool refused = trust == LinkTrust::Kernel ? c.refused_kernel : c.refused_own;
      EXPECT_EQ(single.reached, !refused) << single;
      if (refused) {
        EXPECT_EQ(single.err, EACCES);
      }
    }
  }
}

// A name swapped for a link between the look and the rename (possible in
// a folder the other account may rename in) is replaced as a name: the
// link goes, the file it points at keeps its bytes.
TEST_F(SharedFolders, ALinkSwappedInAfterTheCheckRedirectsNothing) {
  const fs::path doc = open() / "doc.txt";
  std::ofstream(doc) << "old\n";
  platform::AtomicFileWriter file(doc);
  ASSERT_TRUE(file.ok()) << file.error();
  ASSERT_TRUE(file.write("new\n"));
  ASSERT_TRUE(as_other_user("ln -sfn ../../keep/precious.txt " + doc.string()));
  EXPECT_TRUE(file.commit()) << file.error();
  expect_precious_kept();
  EXPECT_FALSE(is_link(doc));
  EXPECT_EQ(bytes_of(doc), "new\n");
}

// A folder of the suite's own is the user's, a real folder, closed to
// others, or it is refused with its name; a fresh one made in a sticky
// folder is the user's alone.
TEST_F(SharedFolders, OwnFoldersAreTheUsersOrRefused) {
  ASSERT_TRUE(as_other_user("mkdir -m 0777 " + (shared() / "theirs").string() + " && ln -s ../keep " +
                            (shared() / "link").string() + " && ln -s ../../keep " + (open() / "link").string()));
  for (const fs::path& refused : {shared() / "theirs", shared() / "link", open() / "link", open(), shared()}) {
    platform::HeldFolder held;
    std::string error;
    EXPECT_FALSE(platform::open_own_folder(refused, held, error)) << refused;
    EXPECT_NE(error.find(refused.string()), std::string::npos) << error;
    EXPECT_FALSE(platform::make_private_folder(refused)) << refused;
  }
  EXPECT_EQ(lmode_of(dir_ / "keep"), 0755u);
  platform::HeldFolder fresh;
  std::string error;
  ASSERT_TRUE(platform::open_own_folder(shared() / "mine" / "AUTOSAVE", fresh, error, platform::OwnFolder::Private))
      << error;
  EXPECT_EQ(lmode_of(shared() / "mine" / "AUTOSAVE"), 0700u);
  // Work inside it goes through its descriptor: a rename of its path
  // leaves the writes with it.
  fs::rename(shared() / "mine", dir_ / "moved");
  ASSERT_TRUE(as_other_user("ln -s ../keep " + (shared() / "mine").string()));
  platform::AtomicFileWriter copy(fresh, "copy.txt", platform::FileAccess::Private);
  ASSERT_TRUE(copy.write("text") && copy.commit()) << copy.error();
  EXPECT_EQ(bytes_of(dir_ / "moved" / "AUTOSAVE" / "copy.txt"), "text");
  EXPECT_EQ(lmode_of(dir_ / "moved" / "AUTOSAVE" / "copy.txt"), 0600u);
  EXPECT_FALSE(fs::exists(dir_ / "keep" / "copy.txt"));
}

// A delete removes only a plain file of the user's, never through a link.
TEST_F(SharedFolders, DeletesTakeOnlyTheUsersOwnPlainFiles) {
  ASSERT_TRUE(as_other_user("echo theirs > " + (shared() / "theirs.txt").string() + " && ln -s ../keep/precious.txt " +
                            (shared() / "planted").string()));
  fs::create_symlink("../keep/precious.txt", shared() / "mine-link");
  std::ofstream(shared() / "mine.txt") << "mine";
  platform::HeldFolder held(::open(shared().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), shared());
  for (const char* kept : {"theirs.txt", "planted", "mine-link"}) {
    EXPECT_FALSE(platform::remove_own_file(held, kept)) << kept;
    EXPECT_EQ(errno, EPERM) << kept;
    EXPECT_TRUE(fs::exists(fs::symlink_status(shared() / kept))) << kept;
  }
  struct stat other {};
  ASSERT_EQ(::stat(precious().c_str(), &other), 0);
  EXPECT_FALSE(platform::remove_own_file(held, "mine.txt", &other));  // not the file it was taken for
  EXPECT_TRUE(platform::remove_own_file(held, "mine.txt"));
  EXPECT_FALSE(fs::exists(shared() / "mine.txt"));
  expect_precious_kept();
}

// The temp folder found once is checked again through its descriptor: a
// link put in its place after a cleaner removed it is not taken for it.
TEST_F(SharedFolders, TheTempFolderIsCheckedAgainEachTime) {
  EnvOverride tmp("TMPDIR", shared().string());
  const fs::path first = platform::temp_folder();
  ASSERT_EQ(first.parent_path(), shared());
  fs::remove_all(first);
  ASSERT_TRUE(as_other_user("ln -s ../keep " + first.string()));
  const fs::path again = platform::temp_folder();
  EXPECT_NE(again, first);
  EXPECT_EQ(again.parent_path(), shared());
  EXPECT_EQ(lmode_of(again), 0700u);
  EXPECT_FALSE(is_link(again));
  const fs::path file = platform::create_temp_file("x");
  EXPECT_EQ(file.parent_path(), again);
  EXPECT_EQ(bytes_of(precious()), "precious\n");
}

}  // namespace
