#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "editor/document/document_file.h"
#include "editor/document/file_services.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::string repeat(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

class DocumentFileTest : public TextStoreTest {
 protected:
  void SetUp() override {
    TextStoreTest::SetUp();
    file_options = FileOptions{};
    folder_ = fs::temp_directory_path() /
              ("scrivane-doc-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    file_options = FileOptions{};
    file_progress_hook = nullptr;
    fs::remove_all(folder_);
    TextStoreTest::TearDown();
  }
  fs::path write_file(const std::string& name, const std::string& bytes) {
    fs::path p = folder_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  static std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> load(const std::string& bytes) {
    Document& doc = new_document();
    EXPECT_EQ(read_document_file(doc, write_file("in.txt", bytes)), 0);
    return all_lines(doc);
  }
  std::string save(const std::vector<std::string>& lines) {
    Document& doc = new_document();
    for (const auto& l : lines) EXPECT_EQ(append_line(doc, l.data(), static_cast<int>(l.size())), 0);
    const fs::path out = folder_ / "out.txt";
    EXPECT_EQ(save_document_file(doc, out), 0);
    return read_file(out);
  }
  fs::path folder_;
};

TEST_F(DocumentFileTest, LoadSplitsLinesAsTheRulesSay) {
  const std::string big5_pair = "\xA4\x40";
  struct Case {
    const char* what;
    std::string bytes;
    std::function<void(FileOptions&)> options;
    std::vector<std::string> lines;
  };
  const auto none = [](FileOptions&) {};
  const Case cases[] = {
      {"CR LF, LF and CR each end a line", "a\r\nb\nc\rd", none, {"a", "b", "c", "d"}},
      {"CR-only line ends", "a\rb\rc\r", none, {"a", "b", "c"}},
      {"CR CR LF ends one line", "a\r\r\nb", none, {"a", "b"}},
      {"LF CR ends two", "a\n\rb", none, {"a", "", "b"}},
      {"final line end adds no empty line", "a\nb\n", none, {"a", "b"}},
      {"a lone line end", "\n", none, {""}},
      {"NUL bytes are dropped", std::string("a\0b\n\0", 5), none, {"ab"}},
      {"^Z ends the file", "a\nb\x1A" "c\nd", none, {"a", "b"}},
      {"^Z is ordinary with IGNOREEOF", "a\x1A" "c", [](FileOptions& o) { o.ignore_eof = true; }, {"a\x1A" "c"}},
      {"TAB expands to the next stop", "ab\tc\t\td", none, {"ab      c               d"}},
      {"TAB width 4", "ab\tc", [](FileOptions& o) { o.load_tab_width = 4; }, {"ab  c"}},
      {"TAB kept with TABEXPAND off", "a\tb", [](FileOptions& o) { o.tab_expand = false; }, {"a\tb"}},
      {"TAB kept with a zero tab width", "a\tb", [](FileOptions& o) { o.load_tab_width = 0; }, {"a\tb"}},
      {"TAB at column 4090 is dropped", repeat(4090, 'x') + "\ty", none, {repeat(4090, 'x') + "y"}},
      {"4095 bytes stay one line", repeat(4095, 'x'), none, {repeat(4095, 'x')}},
      {"4096 bytes load as 4095 + 1", repeat(4096, 'x'), none, {repeat(4095, 'x'), "x"}},
      {"4095 bytes and a line end stay one line", repeat(4095, 'x') + "\r\nb", none, {repeat(4095, 'x'), "b"}},
      {"4096 bytes and a line end load as 4095 + 1", repeat(4096, 'x') + "\nb", none,
       {repeat(4095, 'x'), "x", "b"}},
      {"a character across byte 4095 moves down whole", repeat(4094, 'x') + big5_pair + "z", none,
       {repeat(4094, 'x'), big5_pair + "z"}},
      {"wrap width cuts lines", "abcdefg", [](FileOptions& o) { o.wrap_width = 3; }, {"abc", "def", "g"}},
      {"wrap width: lines as wide and one wider, with line ends", "abc\nabcd\r\nab\n",
       [](FileOptions& o) { o.wrap_width = 3; }, {"abc", "abc", "d", "ab"}},
      {"wrap width keeps characters whole", "ab" + big5_pair + "c", [](FileOptions& o) { o.wrap_width = 3; },
       {"ab", big5_pair + "c"}},
      {"wrap width after a TAB past it", "a\tbc", [](FileOptions& o) { o.wrap_width = 4; }, {"a       ", "bc"}},
      {"a 100 KB line", repeat(100 * 1024, 'q'), none,
       [] {
         std::vector<std::string> v(25, repeat(4095, 'q'));
         v.push_back(repeat(100 * 1024 - 25 * 4095, 'q'));
         return v;
       }()},
  };
  for (const Case& c : cases) {
    file_options = FileOptions{};
    c.options(file_options);
    EXPECT_EQ(load(c.bytes), c.lines) << c.what;
  }
}

TEST_F(DocumentFileTest, LineEndsAndOtherControlBytesAreFoundWhereverTheyFallInAWord) {
  // The load scans eight or sixteen bytes at a time: each byte of meaning,
  // and each control or high byte without one, at every offset of such a
  // run, across two of them.
  for (int k = 0; k < 34; ++k) {
    const std::string lead = repeat(k, 'a') + "\xA4\x40\x1B\x80\x9F\x1F\x20\xFF\x7F";
    EXPECT_EQ(load(lead + "b\r\n" + repeat(k, ' ') + "c\nd"),
              (std::vector<std::string>{lead + "b", repeat(k, ' ') + "c", "d"}))
        << k;
    EXPECT_EQ(load(repeat(k, 'a') + std::string("\0", 1) + "z\x1A" "gone"), (std::vector<std::string>{repeat(k, 'a') + "z"}))
        << k;
  }
}

TEST_F(DocumentFileTest, SaveWritesLineEndsAndRecordsAsTheOptionsSay) {
  struct Case {
    const char* what;
    std::function<void(FileOptions&)> options;
    std::string bytes;
  };
  const std::vector<std::string> lines = {"ab", "", "abcdefgh"};
  const Case cases[] = {
      {"CR LF by default", [](FileOptions&) {}, "ab\r\n\r\nabcdefgh\r\n"},
      {"SAVEWITHOUTCR gives LF", [](FileOptions& o) { o.save_without_cr = true; }, "ab\n\nabcdefgh\n"},
      {"FIXLEN pads and cuts", [](FileOptions& o) { o.fix_length = 4; }, "ab  \r\n    \r\nabcd\r\n"},
      {"FIXLEN without CR has no line ends",
       [](FileOptions& o) {
         o.fix_length = 4;
         o.save_without_cr = true;
       },
       "ab      abcd"},
  };
  for (const Case& c : cases) {
    file_options = FileOptions{};
    c.options(file_options);
    EXPECT_EQ(save(lines), c.bytes) << c.what;
  }

  // A fixed length wider than the transfer page.
  file_options = FileOptions{};
  file_options.fix_length = 20000;
  EXPECT_EQ(save({"x"}), std::string("x") + repeat(19999, ' ') + "\r\n");

  file_options = FileOptions{};
  file_options.blank_compress = 1;
  EXPECT_EQ(save({"a       b", "        c  "}), "a\tb\r\n\tc  \r\n");
}

TEST_F(DocumentFileTest, SpacesToTabsTurnsOnlyRunsThatReachAStop) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc     d", "abc\td"},            // run from 3 to the stop at 8
      {"abcdefg h", "abcdefg h"},        // one blank is kept
      {"a   b", "a   b"},                // the run ends before a stop
      {"                 x", "\t\t x"},  // two stops, then a blank
      {"a\t  b", "a\t  b"},              // a TAB moves the column to 8
      {"\xA4\x40      x", "\xA4\x40\tx"},  // a Big5 character takes two columns
  };
  for (const auto& [in, out] : cases) {
    std::string text = in;
    text.resize(static_cast<std::size_t>(spaces_to_tabs(text.data(), static_cast<int>(text.size()))));
    EXPECT_EQ(text, out) << in;
  }
}

TEST_F(DocumentFileTest, FileLargerThanThePoolRoundTripsThroughTheSwapFile) {
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    std::string line = std::to_string(i) + repeat(i % 97 * 3, static_cast<char>('a' + i % 26));
    if (i % 500 == 7)
      line = repeat(4095, 'L');
    else if (i % 3 == 0)
      line += "\xA4\x40\xB5\xDC";
    bytes += line + "\r\n";
    expected.push_back(line);
  }
  ASSERT_GT(bytes.size(), static_cast<std::size_t>(kFrames * PAGE_SIZE * 2));
  const fs::path in = write_file("big.txt", bytes);
  Document& doc = new_document();
  ASSERT_EQ(read_document_file(doc, in), 0);
  EXPECT_EQ(swap_file.state, SwapState::Open);
  EXPECT_EQ(doc.line_count, 3000);
  EXPECT_EQ(doc.current_line, 0);
  EXPECT_EQ(all_lines(doc), expected);
  EXPECT_EQ(check_invariants(doc, false), "");

  ASSERT_EQ(save_document_file(doc, in), 0);
  EXPECT_EQ(read_file(in), bytes);
}

TEST_F(DocumentFileTest, ProgressIsReportedForLoadAndSave) {
  static std::vector<std::tuple<int, std::int64_t, std::int64_t>> calls;
  calls.clear();
  file_progress_hook = [](int direction, const Document&, std::int64_t done, std::int64_t total) {
    calls.emplace_back(direction, done, total);
  };
  const std::string bytes = repeat(40000, 'x');
  Document& doc = new_document();
  ASSERT_EQ(read_document_file(doc, write_file("p.txt", bytes)), 0);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), std::make_tuple(0, std::int64_t{40000}, std::int64_t{40000}));
  calls.clear();
  ASSERT_EQ(save_document_file(doc, folder_ / "q.txt"), 0);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(std::get<0>(calls.back()), 1);
  EXPECT_EQ(std::get<1>(calls.back()), std::get<2>(calls.back()));
}

TEST_F(DocumentFileTest, BadInputLoadsAsDocumentedOrFailsWithItsError) {
  // Missing and empty files give one empty line.
  for (const fs::path& p : {folder_ / "missing.txt", write_file("empty.txt", "")}) {
    Document& doc = new_document();
    EXPECT_EQ(read_document_file(doc, p), 0) << p;
    EXPECT_EQ(all_lines(doc), std::vector<std::string>{""});
  }
  // A folder is no file.
  Document& dir = new_document();
  error_number = 0;
  EXPECT_EQ(read_document_file(dir, folder_), -1);
  EXPECT_EQ(error_number, ERR_BAD_FILE_NAME);

  // Binary bytes load as text: NULs dropped, ^Z ends, the rest kept.
  std::string binary;
  for (int i = 1; i < 256; ++i)
    if (i != 10 && i != 13 && i != 26) binary += static_cast<char>(i);
  const fs::path bin = write_file("b.bin", std::string("\0", 1) + binary + "\x1A tail");
  const std::string before = read_file(bin);
  file_options.tab_expand = false;
  Document& doc = new_document();
  EXPECT_EQ(read_document_file(doc, bin), 0);
  EXPECT_EQ(all_lines(doc), std::vector<std::string>{binary});
  EXPECT_EQ(read_file(bin), before) << "loading never changes the file";
}

TEST_F(DocumentFileTest, FailedWritesAreReportedAndLeaveTheOldFile) {
  Document& doc = new_document();
  const std::string line = repeat(4000, 'n');
  // Smaller than the pool, so no page has to go to the swap file while the
  // file size is limited below.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(append_line(doc, line.data(), 4000), 0);

  // A stream whose writes fail.
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  error_number = 0;
  EXPECT_EQ(write_document_file(doc, full), -1);
  EXPECT_EQ(error_number, ERR_CANNOT_WRITE_FILE);
  std::fclose(full);

  // A save that runs out of room part way keeps the good file and leaves no
  // temporary file behind.
  const fs::path target = write_file("keep.txt", "good\r\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 50000;
  setrlimit(RLIMIT_FSIZE, &small);
  error_number = 0;
  const int result = save_document_file(doc, target);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(error_number, ERR_CANNOT_WRITE_FILE);
  EXPECT_EQ(read_file(target), "good\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);

  // A save into a folder that does not exist.
  error_number = 0;
  EXPECT_EQ(save_document_file(doc, folder_ / "no" / "such.txt"), -1);
  EXPECT_EQ(error_number, ERR_CANNOT_WRITE_FILE);

  // A good save replaces the file and keeps its permissions.
  ASSERT_EQ(save_document_file(doc, target), 0);
  EXPECT_EQ(read_file(target).size(), 20u * 4002u);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
