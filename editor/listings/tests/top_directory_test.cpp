// The top directory from a mount table of the test's own, and the list
// browser in a pop-up window.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/command/key_codes.h"
#include "editor/command/key_table.h"
#include "editor/core/system_variables.h"
#include "editor/listings/listing_state.h"
#include "editor/listings/listings.h"
#include "editor/listings/top_directory.h"
#include "editor/shell/list_browser.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"
#include "platform/folders.h"

namespace fs = std::filesystem;

namespace {

// Listing lines hold Big5 bytes, so expected text is converted before it is compared. Each Chinese
// character then counts as two bytes in the column widths.
std::string big5_of(const std::string& utf8) { return platform::utf8_to_big5(utf8); }

// Gives every mount the same sizes and ignores the path, so the mounts in a test table need not
// exist on the machine. 1500000 KB shows as "1.43 GB" and 50000 KB as "49 MB".
bool fixed_space(const std::string&, std::uint64_t& total_kb, std::uint64_t& free_kb) {
  total_kb = 1500000;
  free_kb = 50000;
  return true;
}

// Refreshes the row before reading it, so the result reflects the state after the last command.
// Rows of type 'S' give their text, others their number as decimal text. The name must belong to
// an existing variable, as the row is used at once.
std::string number_of(const char* variable) {
  SystemVariable* row = find_system_variable(variable);
  read_system_variable(*row);
  return row->type == 'S' ? row->text : std::to_string(row->number);
}

// Points the global mount source at a table file in a folder of its own, named by process id so
// that parallel runs don't collide. write_table replaces the whole table; run the directory
// command afterwards.
class TopDirectory : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root_ = fs::temp_directory_path() / ("scrivane_topdir_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "data" / "inner");
    std::ofstream(root_ / "data" / "file.txt") << "x";
    table_ = root_ / "mounts";
    mount_source.table = table_.string();
    mount_source.space = fixed_space;
    // A cache left from earlier would be shown in place of the test's table, so it goes before
    // each test and again afterwards.
    delete_topdir_cache();
  }
  void TearDown() override {
    // The mount source is global and outlives the fixture, so its defaults are put back for tests
    // that follow.
    mount_source = MountSource{};
    delete_topdir_cache();
    std::error_code ec;
    fs::remove_all(root_, ec);
    EngineTest::TearDown();
  }
  void write_table(const std::string& text) { std::ofstream(table_) << text; }
  std::vector<std::string> lines() { return document_text(current_document); }

  fs::path root_, table_;
};

// One value for each form: below 1024 KB, below 100 MB with two significant digits (5420 / 1024 =
// 5.29 gives "5.3"), from 100 MB in whole numbers, and from 1024 MB in GB.
TEST(DiskSizes, FormatAsTheTopDirectoryShowsThem) {
  EXPECT_EQ(format_disk_size(512), " 512 KB");
  EXPECT_EQ(format_disk_size(50000), "49 MB");
  EXPECT_EQ(format_disk_size(5 * 1024 + 300), "5.3 MB");
  EXPECT_EQ(format_disk_size(200 * 1024), " 200 MB");
  EXPECT_EQ(format_disk_size(1500000), "1.43 GB");
}

// proc and sysfs are filtered out, and the nfs mount moves to the network section. The longest
// remaining point, "/media/cdrom", has 12 bytes, which sets the name column and the length of the
// first "=" run.
TEST_F(TopDirectory, ShowsTheMountsOfTheTable) {
  write_table(
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
      "server:/export /mnt/nfs nfs rw 0 0\n");
  ASSERT_EQ(run("[dir \\\\]"), 0);
  // Pads to a byte width. The text must not be longer than the width, since the unsigned
  // subtraction would wrap.
  auto col = [](const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); };
  const std::string sizes = col("1.43 GB", 12) + col("49 MB", 11);
  const std::string local_rule = "============ =========== ========== ============= =========================";
  const std::string network_rule = "============ =========== ========== ==================================================";
  const std::vector<std::string> expected = {
      "",
      big5_of("[本機磁碟]"),
      local_rule,
      col(big5_of("名稱"), 13) + big5_of("大小總計    可用空間   類型          標籤"),
      local_rule,
      col("/", 13) + sizes + col(big5_of("硬式磁碟機"), 14) + "/dev/sda1",
      col("/run", 13) + sizes + big5_of("RAM 磁碟機"),
      col("/media/cdrom", 13) + sizes + col(big5_of("光碟機"), 14) + "/dev/sr0",
      "",
      big5_of("[網路磁碟機]"),
      network_rule,
      col(big5_of("名稱"), 13) + big5_of("大小總計    可用空間   連線路徑"),
      network_rule,
      col("/mnt/nfs", 13) + sizes + "server:/export",
  };
  EXPECT_EQ(lines(), expected);
  EXPECT_EQ(number_of("IsTopDir"), "1");
  EXPECT_EQ(number_of("DirPath"), "\\\\");
  ASSERT_EQ(run("[line 8]"), 0);
  EXPECT_EQ(number_of("DirFullName"), "/media/cdrom");
}

TEST_F(TopDirectory, WithoutNetworkOnlyTheLocalSectionAndTheCacheHoldsItUntilClosed) {
  write_table("/dev/sdb1 " + root_.string() + "/data ext4 rw 0 0\n");
  ASSERT_EQ(run("[e x][dir \\\\]"), 0);
  auto shown = lines();
  // Blank cursor line, title, rule, header, rule and the one mount; both network sections and the
  // trailing blank line are gone.
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[5].substr(0, (root_ / "data").string().size()), (root_ / "data").string());
  const fs::path cache = platform::temp_folder() / "topdir.qx_";
  EXPECT_TRUE(fs::exists(cache));
  // Entering the drive and coming back shows the top directory from its
  // cache with the cursor on the drive's line.
  // While it was read the pop-up message named each part; it is gone now.
  const std::vector<std::string> parts = {big5_of("本機磁碟..."), big5_of("網路磁碟機..."), big5_of("網路上的芳鄰...")};
  EXPECT_EQ(host.popup_texts, parts);
  EXPECT_FALSE(host.popup_open);
  ASSERT_EQ(run("[line 6][dir.down]"), 0);
  EXPECT_EQ(number_of("DirPath"), (root_ / "data").string());
  write_table("");  // a changed table is not read while the cache lives
  ASSERT_EQ(run("[dir.up]"), 0);
  EXPECT_EQ(number_of("IsTopDir"), "1");
  EXPECT_EQ(current_document->current_line, 5);
  EXPECT_EQ(lines(), shown);
  EXPECT_EQ(host.popup_texts.size(), 3u);  // the cache needs no reading
  // Closing the top directory drops the cache.
  ASSERT_EQ(run("[q]"), 0);
  EXPECT_FALSE(fs::exists(cache));
}

TEST_F(TopDirectory, TopEntryAndRootLeadToTheTopDirectory) {
  write_table("/dev/sda1 / ext4 rw 0 0\n");
  ASSERT_EQ(run("[e x][dir " + (root_ / "data").string() + "][line 3][dir.load]"), 0);
  EXPECT_EQ(number_of("IsTopDir"), "1");
  ASSERT_EQ(run("[q][dir /][dir.up]"), 0);
  EXPECT_EQ(number_of("IsTopDir"), "1");
}

// Supplies a four-line file with CR LF ends and one capitalised entry; the selected strings are
// expected without the line end.
class ListBrowser : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    file_ = fs::temp_directory_path() / ("scrivane_list_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file_, std::ios::binary) << "apple\r\nbanana\r\ncherry\r\nBlueberry\r\n";
  }
  void TearDown() override {
    fs::remove(file_);
    EngineTest::TearDown();
  }
  // Queues keys before the command runs, so the browser finds them waiting. A single character
  // becomes 0x1E00 with the character in the low byte ("b" gives 0x1E62); longer names are looked
  // up. The unsigned cast keeps a negative char from setting the high bits.
  void keys(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      const int code = std::string(n).size() == 1 ? 0x1E00 | static_cast<unsigned char>(n[0]) : find_key_code(n);
      store_pending_key(static_cast<KeyCode>(code));
    }
  }
  fs::path file_;
};

// Selection counts from 1: two steps down from "apple" reach 3. Typing "bl" passes "banana" and
// finds "Blueberry", so case is ignored and both letters count. Escape gives -1 and clears the
// string.
TEST_F(ListBrowser, ListSelectsByKeysAndByTypedText) {
  ASSERT_EQ(run("[e x][window 2,2,12,40,t]"), 0);
  keys({"down", "down", "enter"});
  ASSERT_EQ(run("[list " + file_.string() + "]"), 0);
  EXPECT_EQ(menu_select, 3);
  EXPECT_EQ(command_results.string_value, "cherry");
  keys({"b", "l", "enter"});
  ASSERT_EQ(run("[list " + file_.string() + "]"), 0);
  EXPECT_EQ(menu_select, 4);
  EXPECT_EQ(command_results.string_value, "Blueberry");
  keys({"esc"});
  ASSERT_EQ(run("[list " + file_.string() + "]"), 0);
  EXPECT_EQ(menu_select, -1);
  EXPECT_EQ(command_results.string_value, "");
}

TEST_F(ListBrowser, NeedsAPopUpAndAFile) {
  ASSERT_EQ(run("[e x][list " + file_.string() + "]"), 0);  // no pop-up: nothing
  EXPECT_EQ(run("[window 2,2,12,40,t][list /no/such/file]"), ERR_BAD_FILE_NAME);
}

}  // namespace
