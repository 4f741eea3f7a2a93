// The filter's patterns and the folder scan.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "browser/core/folder_scan.h"
#include "browser/tests/fixture.h"

namespace pictavo {
namespace {

// Checks scan_folder against real files on disk, and the path helpers against plain strings. The
// fixture fills a temporary folder before each of its tests; the scan's paths are then cut to bare
// names here, in their order, and compared with the list expected for each filter number.
// Unlistable folders must report failure with an error text and no paths.
std::vector<std::string> names(const ScanResult& r) {
  std::vector<std::string> out;
  for (const auto& p : r.paths) out.push_back(file_name_of(p));
  return out;
}

class FolderScan : public ::testing::Test {
 protected:
  void SetUp() override {
    // One letter of content is enough, since the scan is expected to choose by name. Near misses
    // such as "bmp" without a dot, "o.jp" and "p.tiffx" must stay out.
    for (const char* n : {"b.gif", "a.BMP", "c.jpg", "G.JPG", "d.cur", "e.tif", "f.txt", "h.ico", "i.pcx",
                          "j.wmf", "k.emf", "l.jpeg", "bmp", "m.TIFF", "n.Jpe", "o.jp", "p.tiffx"})
      folder.write(n, "x");
    folder.make_folder("x.bmp");
  }
  test::Folder folder;
};

TEST_F(FolderScan, EachFilterListsItsPatternsInOrder) {
  const std::pair<int, std::vector<std::string>> cases[] = {
      // "All" goes pattern by pattern, each by name, leaves out cur, and
      // lists a folder whose name matches like a file; .jpeg and .jpe are
      // jpg pictures and .tiff tif pictures, in any case.
      {0, {"a.BMP", "x.bmp", "b.gif", "c.jpg", "G.JPG", "l.jpeg", "n.Jpe", "i.pcx", "e.tif", "m.TIFF", "j.wmf",
           "k.emf", "h.ico"}},
      {1, {"a.BMP", "x.bmp"}},
      {2, {"b.gif"}},
      {3, {"c.jpg", "G.JPG", "l.jpeg", "n.Jpe"}},
      {4, {"i.pcx"}},
      {5, {"e.tif", "m.TIFF"}},
      {6, {"j.wmf"}},
      {7, {"k.emf"}},
      {8, {"h.ico"}},
  };
  // Vector equality also checks order: G.JPG between c.jpg and l.jpeg shows sorting that ignores
  // case, as byte order would put G first.
  for (const auto& [filter, expected] : cases) {
    const ScanResult r = scan_folder(folder.path(), filter);
    EXPECT_TRUE(r.listed);
    EXPECT_EQ(names(r), expected) << filter_entries()[static_cast<std::size_t>(filter)].caption;
  }
  // names() drops the folder part, so one full path is checked here.
  EXPECT_EQ(scan_folder(folder.path(), 0).paths.front(), folder.path() + "/a.BMP");
}

TEST_F(FolderScan, AFolderThatCannotBeListedGivesNothing) {
  for (const std::string& bad : {folder.path() + "/missing", folder.path() + "/f.txt"}) {
    const ScanResult r = scan_folder(bad, 0);
    EXPECT_FALSE(r.listed) << bad;
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.paths.empty());
  }
  if (::geteuid() != 0) {  // root reads any folder
    // The mode is put back to 0700 afterwards so that the fixture's destructor can empty this
    // folder.
    const std::string locked = folder.make_folder("locked");
    folder.write("locked/a.bmp", "x");
    ::chmod(locked.c_str(), 0);
    EXPECT_FALSE(scan_folder(locked, 0).listed);
    ::chmod(locked.c_str(), 0700);
  }
}

TEST(FolderPaths, RootAndPlainFolders) {
  EXPECT_EQ(join_folder("/", "a.jpg"), "/a.jpg");
  EXPECT_EQ(join_folder("/pics", "a.jpg"), "/pics/a.jpg");
  EXPECT_EQ(folder_of("/a.jpg"), "/");
  EXPECT_EQ(folder_of("/pics/a.jpg"), "/pics");
  // A bare name has no folder, which differs from the root's "/".
  EXPECT_EQ(folder_of("a.jpg"), "");
  EXPECT_EQ(file_name_of("/pics/a.jpg"), "a.jpg");
  EXPECT_TRUE(same_path("/Pics/A.JPG", "/pics/a.jpg"));
}

}  // namespace
}  // namespace pictavo
