/*
 * Checks where a picture name leads, using a small tree of real folders and one-byte files under
 * the temporary folder. The first test runs without a folder limit and follows the order of the
 * search; the others check the limit that spool mode sets, including paths that leave the spool
 * folder through ".." or a link.
 */
#include "picture_lookup.h"

#include "platform/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace prentis;
namespace fs = std::filesystem;

namespace {

class PictureLookupTest : public ::testing::Test {
 protected:
  // The root is made canonical because results with links resolved are compared with paths built
  // from it. The process number keeps parallel runs out of each other's files.
  void SetUp() override {
    // Outside the settings folder, which spool mode allows.
    root = fs::weakly_canonical(fs::temp_directory_path()) /
           ("prentis-lookup-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* d : {"start", "docs", "spool", "spool-other", "outside", "program/outbox"})
      fs::create_directories(root / d);
    for (const char* f : {"start/logo.bmp", "docs/only_here.gif", "spool/a.pcx",
                          "spool-other/b.pcx", "outside/secret.bmp", "program/outbox/frame.bmp"})
      std::ofstream(root / f) << "x";
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};


TEST_F(PictureLookupTest, BareNamesTakeTheStartFolderThenTheDocumentsFolder) {
  PictureLookup lookup{root / "start", {}};
  EXPECT_EQ(find_picture_file("logo.bmp", root / "docs", lookup), root / "start/logo.bmp");
  // Not in the start folder: the document's own folder.
  EXPECT_EQ(find_picture_file("only_here.gif", root / "docs", lookup), root / "docs/only_here.gif");
  // A path whose file is missing falls back to its file name there, with
  // either separator.
  EXPECT_EQ(find_picture_file("C:\\pics\\only_here.gif", root / "docs", lookup),
            root / "docs/only_here.gif");
  // A full path whose file exists is used as it stands, without a search by file name.
  EXPECT_EQ(find_picture_file((root / "outside/secret.bmp").string(), root / "docs", lookup),
            root / "outside/secret.bmp");
  // Missing everywhere: the path stays (the picture then draws nothing).
  EXPECT_EQ(find_picture_file("none.bmp", root / "docs", PictureLookup{}), root / "docs/none.bmp");
  EXPECT_TRUE(find_picture_file("", root / "docs", lookup).empty());
}

TEST_F(PictureLookupTest, SpoolModeKeepsPicturesInsideTheAllowedFolders) {
  // By its text, a path through this link lies inside the spool folder; only resolving the link
  // shows that it leads out.
  fs::create_directory_symlink(root / "outside", root / "spool/link");
  // The settings folder is not in this list, so the cases depend on the two folders named here.
  PictureLookup spool{root / "spool", {root / "spool", root / "program"}};
  struct Case {
    std::string name;
    fs::path expected;  // empty: refused
  } cases[] = {
      {"a.pcx", root / "spool/a.pcx"},
      {(root / "program/outbox/frame.bmp").string(), root / "program/outbox/frame.bmp"},
      {(root / "outside/secret.bmp").string(), {}},
      {(root / "spool/../outside/secret.bmp").string(), {}},
      {(root / "spool/link/secret.bmp").string(), {}},  // a link leading out
      {(root / "spool-other/b.pcx").string(), {}},        // a name that only begins alike
      {"/etc/passwd", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(find_picture_file(c.name, root / "spool", spool), c.expected) << c.name;
}

TEST_F(PictureLookupTest, SpoolFoldersAreTheSpoolFolderAndTheProgramsOwn) {
  auto folders = spool_picture_folders(root / "spool");
  // Asserted before the entries are read by position: spool, program, then settings.
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], root / "spool");
  EXPECT_TRUE(picture_path_allowed(root / "spool/a.pcx", folders));
  EXPECT_FALSE(picture_path_allowed(root / "outside/secret.bmp", folders));
  EXPECT_EQ(folders[1], platform::program_folder());
  EXPECT_EQ(folders[2], platform::settings_folder());
}

}  // namespace
