// Damaged .xls workbooks, each made from the good test workbook by one
// deterministic change, refused as damaged with exit code 1 and no output;
// the good workbook still exports exactly as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "export/core/batch.h"
#include "export/core/biff_booleans.h"
#include "program_run.h"

namespace dabrix::test {
namespace {

// Where xlwt puts things in the test workbook: 512-byte sectors, the
// workbook stream (4096 bytes) whole in sectors 0 to 7, so at file offset
// 512; its second record (INTERFACEHDR, 2 bytes) at 532.
constexpr std::size_t kStreamAt = 512;
constexpr std::size_t kSecondRecordAt = kStreamAt + 20;
// The directory in sector 9, its first entry the root.
constexpr std::size_t kDirectoryAt = 10 * 512;

// Without a sanitizer the library's stray read may go unnoticed and end in
// one of its own errors; with one, it ends the reader.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

void put16(std::string& b, std::size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

struct Damage {
  const char* name;
  std::function<void(std::string&)> change;
  const char* reason;  // how the damage shows; nullptr: some error of the library
};

const Damage kDamages[] = {
    {"cut.xls", [](std::string& b) { b.resize(b.size() / 2); }, "outside the file"},
    {"sector.xls", [](std::string& b) { put16(b, 0x1E, 10); }, "sector size is not 512 or 4096"},
    {"record.xls", [](std::string& b) { put16(b, kSecondRecordAt + 2, 4095); }, "a record runs past the end of its stream"},
    // The directory's first sector moved one back, onto the allocation
    // table: the library read outside its buffer on this one.
    {"directory.xls", [](std::string& b) { b[0x30] ^= 1; }, "directory runs outside the file"},
    // The name length of the directory's root entry: the library converts
    // that many bytes of a 64-byte name and reads past it. The cheap
    // checks leave other entries' names alone, so this one reaches the
    // reader, whose fault ends the child only.
    {"rootname.xls", [](std::string& b) { b[kDirectoryAt + 65] ^= 0xFF; }, kSanitized ? "the sheet reader stopped on it (AddressSanitizer: stack-buffer-underflow in" : nullptr},
};

class DamagedWorkbook : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = fresh_folder("damaged");
    good_ = folder_ / "sales.xls";
    make_sales_xls(good_);
    const std::string bytes = read_file(good_);
    ASSERT_EQ(workbook_stream(bytes), bytes.substr(kStreamAt, 4096)) << "the test workbook's layout changed";
    ASSERT_EQ(bytes.substr(kDirectoryAt, 20), std::string("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0", 20));
    for (const Damage& d : kDamages) {
      std::string damaged = bytes;
      d.change(damaged);
      write_file(folder_ / d.name, damaged);
    }
  }
  static inline fs::path folder_, good_;
};

TEST_F(DamagedWorkbook, IsRefusedAsDamagedWithNoOutput) {
  const fs::path out = folder_ / "out.txt";
  for (const Damage& d : kDamages) {
    const std::string path = (folder_ / d.name).string();
    for (const std::vector<std::string>& args : {std::vector<std::string>{path, out_switch(out), "/S='select * from [Fruit$]'"},
                                                 std::vector<std::string>{path, "/T", out_switch(out)}}) {
      const ProgramRun r = run_dabrix(args, folder_);
      EXPECT_EQ(r.exit_code, kExitSourceFailed) << d.name << "\n" << r.messages;
      if (d.reason) {
        EXPECT_NE(r.messages.find("The file '" + path + "' is damaged: "), std::string::npos) << r.messages;
        EXPECT_NE(r.messages.find(d.reason), std::string::npos) << r.messages;
      }
      // One line: a sanitizer's report from the reader is not passed on.
      EXPECT_EQ(std::count(r.messages.begin(), r.messages.end(), '\n'), 1) << r.messages;
      EXPECT_FALSE(fs::exists(out)) << d.name;
    }
  }
}

// Read in this process too, the document reports the damage and keeps going.
TEST_F(DamagedWorkbook, TheDocumentReportsItAndStaysUsable) {
  RecordingHost host;
  for (const Damage& d : kDamages) {
    CDabrixDoc doc(settings("select * from [Fruit$]"), host);
    EXPECT_FALSE(doc.OnOpenDocument((folder_ / d.name).string())) << d.name;
    EXPECT_FALSE(doc.connected());
  }
  ASSERT_EQ(host.errors.size(), std::size(kDamages));
  for (std::size_t i = 0; i < host.errors.size(); ++i)
    if (kDamages[i].reason) {
      EXPECT_NE(host.errors[i].description.find("is damaged"), std::string::npos);
    }
  CDabrixDoc doc(settings("select * from [Fruit$]"), host);
  EXPECT_TRUE(doc.OnOpenDocument(good_.string()));
  EXPECT_TRUE(doc.connected());
}

TEST_F(DamagedWorkbook, TheGoodWorkbookExportsAsBefore) {
  const fs::path out = folder_ / "good.txt";
  ProgramRun r = run_dabrix({good_.string(), out_switch(out), "/S='select * from [Fruit$]'", "/C", "/R"}, folder_);
  ASSERT_EQ(r.exit_code, kExitDone) << r.messages;
  EXPECT_EQ(r.messages, "");
  EXPECT_EQ(read_file(out), "Name,Price,Day,F4,Note\r\n"
                            "Apple,      3.50,2024/3/5,----,\"red, sweet\"\r\n" +
                                utf8_to_big5("蘋果") + ",     12.00,----,----,\"say \"\"hi\"\"\"\r\n");
  r = run_dabrix({good_.string(), "/T", out_switch(out)}, folder_);
  ASSERT_EQ(r.exit_code, kExitDone) << r.messages;
  EXPECT_EQ(read_file(out), "Fruit$\r\nEmpty$\r\n" + utf8_to_big5("價格 表$") + "\r\n");
  // The list on standard output, which the reader shares with nothing.
  r = run_dabrix({good_.string(), "/T"}, folder_);
  ASSERT_EQ(r.exit_code, kExitDone) << r.messages;
  EXPECT_EQ(r.output, "Fruit$\nEmpty$\n價格 表$\n");
}

// A workbook the library opens without giving a workbook back (one whose
// text is longer than it can parse) is refused with a message, never
// listed as a workbook without sheets or read as one without the table.
TEST_F(DamagedWorkbook, AWorkbookTheLibraryCannotParseIsRefused) {
  const fs::path book = folder_ / "long_text.xls";
  make_xls(book, "s = book.add_sheet('Notes')\ns.write(0, 0, 'Body')\ns.write(1, 0, 'x' * 32767)");
  const fs::path out = folder_ / "long_text.txt";
  for (const std::string& what : {std::string("/T"), std::string("/S='select * from [Notes$]'")}) {
    SCOPED_TRACE(what);
    const ProgramRun r = run_dabrix({book.string(), what, out_switch(out)}, folder_);
    EXPECT_EQ(r.exit_code, kExitSourceFailed) << r.messages;
    EXPECT_NE(r.messages.find("The file '" + book.string() + "' is not a readable .xls workbook."), std::string::npos)
        << r.messages;
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace dabrix::test
