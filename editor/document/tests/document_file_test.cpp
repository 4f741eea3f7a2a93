#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/document/document_file.h"
#include "editor/document/file_services.h"
#include "editor/document/kept_old_text.h"
#include "editor/document/private_copy.h"
#include "platform/folders.h"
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

TEST_F(DocumentFileTest, FileLargerThanThePoolRoundTrips) {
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
  EXPECT_EQ(doc.line_count, 3000);
  EXPECT_EQ(doc.current_line, 0);
  EXPECT_EQ(all_lines(doc), expected);
  EXPECT_EQ(check_invariants(doc, false), "");
  // Its pages are read again from the file's private copy.
  EXPECT_EQ(swap_file.state, SwapState::NotCreated);

  ASSERT_EQ(save_document_file(doc, in), 0);
  EXPECT_EQ(read_file(in), bytes);
}

// Text that gives the load rules all their work, far larger than the pool,
// so that blocks begin at every kind of place: after CR LF, CR, LF or CR CR
// LF, inside a line cut at the limit or the wrap width, after a Big5
// character moved down whole, among NUL bytes and TABs.
std::string mixed_text(std::size_t size, unsigned seed) {
  const std::string pieces[] = {"word ", "\r\n", "\n", "\r", "\r\r\n", "\n\r", std::string("\0", 1), "\t",
                                "\xA4\x40", "\xB5\xDC", "x"};
  std::string big5_run;
  for (int i = 0; i < 2060; ++i) big5_run += "\xA4\x40";
  std::mt19937 rng(seed);
  std::string text;
  while (text.size() < size) {
    switch (rng() % 40) {
      case 0: text += repeat(4000 + static_cast<int>(rng() % 200), 'L'); break;
      case 1: text += big5_run; break;
      case 2: text += repeat(static_cast<int>(rng() % 300), ' '); break;
      default: text += pieces[rng() % std::size(pieces)]; break;
    }
  }
  return text;
}

// The used bytes and line count of each block.
std::vector<std::pair<std::uint32_t, int>> block_shapes(const Document& doc) {
  std::vector<std::pair<std::uint32_t, int>> shapes;
  for (const LineBlock* b = doc.first_block; b; b = b->next) shapes.emplace_back(b->used, b->line_count);
  return shapes;
}

TEST_F(DocumentFileTest, LargeFileReadsBackFromItsPrivateCopyAsTheRulesSay) {
  struct Case {
    const char* what;
    std::function<void(FileOptions&)> options;
    std::string tail;
  };
  const Case cases[] = {
      {"the default rules", [](FileOptions&) {}, ""},
      {"TAB width 4", [](FileOptions& o) { o.load_tab_width = 4; }, ""},
      {"TABs kept", [](FileOptions& o) { o.tab_expand = false; }, ""},
      {"wrap width 7", [](FileOptions& o) { o.wrap_width = 7; }, ""},
      {"wrap width 1", [](FileOptions& o) { o.wrap_width = 1; }, ""},
      {"a ^Z ends the text", [](FileOptions&) {}, "\x1A" "after the end\r\n"},
      {"a ^Z is text with IGNOREEOF", [](FileOptions& o) { o.ignore_eof = true; }, "\x1A" "more\r\nlast"},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    const std::string bytes = mixed_text(kFrames * PAGE_SIZE * 3, seed) + c.tail + mixed_text(20000, seed + 100);
    ++seed;
    file_options = FileOptions{};
    c.options(file_options);
    // What the lines must be: the same bytes read from memory, without a
    // copy, every page built at once.
    std::vector<std::string> expected;
    std::vector<std::pair<std::uint32_t, int>> shapes;
    {
      Document& doc = new_document();
      ASSERT_EQ(read_document_text(doc, bytes), 0) << c.what;
      expected = all_lines(doc);
      shapes = block_shapes(doc);
      free_document_lines(doc);
    }
    shutdown_text_store();
    ASSERT_EQ(init_text_store(kFrames), 0);
    Document& doc = new_document();
    ASSERT_EQ(read_document_file(doc, write_file("big.txt", bytes)), 0) << c.what;
    EXPECT_EQ(private_copies_alive(), 1) << c.what;
    EXPECT_EQ(block_shapes(doc), shapes) << c.what;
    EXPECT_EQ(all_lines(doc), expected) << c.what;
    EXPECT_EQ(all_lines(doc), expected) << c.what << ", read again";
    EXPECT_EQ(check_invariants(doc, false), "") << c.what;
    EXPECT_EQ(swap_file.state, SwapState::NotCreated) << c.what << ": unchanged pages are never written out";
    free_document_lines(doc);
    EXPECT_EQ(private_copies_alive(), 0) << c.what;
  }
}

TEST_F(DocumentFileTest, LargeFileKeepsItsLinesWhenTheFileIsChangedOrRemoved) {
  const std::string bytes = mixed_text(kFrames * PAGE_SIZE * 4, 7);
  const fs::path path = write_file("big.txt", bytes);
  Document& doc = new_document();
  ASSERT_EQ(read_document_file(doc, path), 0);
  std::vector<std::string> expected = all_lines(doc);
  ASSERT_GT(expected.size(), 100u);

  // Another program writes over the file in place, then removes it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(bytes.size(), 'Z');
  EXPECT_EQ(all_lines(doc), expected);
  fs::remove(path);
  EXPECT_EQ(all_lines(doc), expected);

  // A changed line is written to the swap file when its frame is needed;
  // the lines around it still come from the copy.
  ASSERT_EQ(seek_line(doc, 40), 0);
  ASSERT_EQ(replace_line(doc, "changed", 7), 0);
  expected[40] = "changed";
  EXPECT_EQ(all_lines(doc), expected);
  EXPECT_EQ(swap_file.state, SwapState::Open);
  EXPECT_EQ(all_lines(doc), expected);
  EXPECT_EQ(check_invariants(doc, false), "");

  // The copy goes with the last block read from it.
  free_document_lines(doc);
  EXPECT_EQ(private_copies_alive(), 0);
}

// Finds the bytes of a text as they stand.
class BytesFinder final : public CandidateFinder {
 public:
  explicit BytesFinder(std::string text) : text_(std::move(text)) {}
  int length() const override { return static_cast<int>(text_.size()); }
  const unsigned char* find(const unsigned char* from, const unsigned char* to) const override {
    const void* hit = memmem(from, static_cast<std::size_t>(to - from), text_.data(), text_.size());
    return hit ? static_cast<const unsigned char*>(hit) : to;
  }

 private:
  std::string text_;
};

// Every line after the first that holds a candidate, a few pages a call.
std::vector<int> candidate_lines(Document& doc, const CandidateFinder& finder) {
  std::vector<int> lines;
  if (seek_line(doc, 0) != 0) return {-2};
  for (;;) {
    const int r = seek_candidate_line(doc, doc.line_count - 1, finder, 4);
    if (r == 0) lines.push_back(doc.current_line);
    if (r < 0) {
      if (r != -1) lines.push_back(r);
      return lines;
    }
  }
}

// Blocks of a large file whose bytes in the private copy hold no candidate
// are passed without their pages; the lines found are those found in the
// same text read from memory, whatever the load made of the bytes: blanks
// of a TAB, a NUL dropped, a Big5 character moved down to the next line.
TEST_F(DocumentFileTest, CandidatesInALargeFileAreFoundAsInMemory) {
  std::string plain;
  for (int i = 0; plain.size() < kFrames * PAGE_SIZE * 2; ++i)
    plain += "line " + std::to_string(i) + " \xA4\x40\xB5\xDC plain text\r\n";
  const std::string bytes = plain + "Q\tR\r\n" + plain + "JK" + std::string(1, '\0') + "LM\r\n" + plain +
                            mixed_text(60000, 3) + plain + "needle\r\n" + plain;
  const char* needles[] = {"Q       R", "KL", "\xA4\x40", "LLLL", "needle", "absent", "word \xA4", "\x40\xB5"};
  struct Rules {
    const char* what;
    std::function<void(FileOptions&)> options;
  };
  const Rules rules[] = {
      {"the default rules", [](FileOptions&) {}},
      {"TABs kept", [](FileOptions& o) { o.tab_expand = false; }},
      {"wrap width 7", [](FileOptions& o) { o.wrap_width = 7; }},
  };
  for (const Rules& r : rules) {
    file_options = FileOptions{};
    r.options(file_options);
    std::vector<std::vector<int>> expected;
    {
      Document& doc = new_document();
      ASSERT_EQ(read_document_text(doc, bytes), 0) << r.what;
      for (const char* needle : needles) expected.push_back(candidate_lines(doc, BytesFinder(needle)));
      free_document_lines(doc);
    }
    Document& doc = new_document();
    ASSERT_EQ(read_document_file(doc, write_file("big.txt", bytes)), 0) << r.what;
    ASSERT_EQ(private_copies_alive(), 1) << r.what;
    for (std::size_t i = 0; i < std::size(needles); ++i)
      EXPECT_EQ(candidate_lines(doc, BytesFinder(needles[i])), expected[i]) << r.what << ": " << needles[i];
    EXPECT_EQ(check_invariants(doc, false), "") << r.what;
    free_document_lines(doc);
  }
}

// The bytes of the copy are looked through a window at a time: a text
// across the end of one window and the start of the next is found; so is
// one that begins with the lead byte a wrap moved down to a block's first
// line.
TEST_F(DocumentFileTest, CandidatesAcrossCopyWindowsAndMovedCharactersAreFound) {
  // The first search reads the copy in windows from the file's start.
  std::string text;
  for (int i = 0; text.size() < PRIVATE_COPY_WINDOW - 5; ++i) text += "line " + std::to_string(i) + "\r\n";
  text.resize(PRIVATE_COPY_WINDOW - 5);
  text += "\r\nSEAMNEEDLE\r\n" + text + text;
  {
    Document& doc = new_document();
    ASSERT_EQ(read_document_file(doc, write_file("seam.txt", text)), 0);
    ASSERT_EQ(private_copies_alive(), 1);
    ASSERT_EQ(seek_line(doc, 0), 0);
    ASSERT_EQ(seek_candidate_line(doc, doc.line_count - 1, BytesFinder("SEAMNEEDLE"), 1000), 0);
    EXPECT_EQ(current_text(doc), "SEAMNEEDLE");
    free_document_lines(doc);
  }

  // Cut at 7 bytes, each line's last character moves down whole to a line
  // of its own, which begins at its second byte in the file.
  std::string moved;
  for (int i = 0; moved.size() < kFrames * PAGE_SIZE * 3; ++i) {
    moved += "ab\xA4\x40\xA4\x40";
    moved += static_cast<char>(0xA5 + i / 94 % 60);
    moved += static_cast<char>(0xA1 + i % 94);
    moved += "\r\n" + repeat(i % 5, 'z') + "\r\n";
  }
  file_options.wrap_width = 7;
  Document& doc = new_document();
  ASSERT_EQ(read_document_file(doc, write_file("moved.txt", moved)), 0);
  const std::vector<std::string> lines = all_lines(doc);
  int tried = 0;
  for (LineBlock* b = doc.first_block->next; b && tried < 3; b = b->next) {
    if (!b->source || !b->source_start.carry) continue;
    ++tried;
    int first = 0;
    for (LineBlock* a = doc.first_block; a != b; a = a->next) first += a->line_count;
    const std::string& character = lines[static_cast<std::size_t>(first)];
    ASSERT_EQ(character.size(), 2u);
    int expected = 1;
    while (lines[static_cast<std::size_t>(expected)].find(character) == std::string::npos) ++expected;
    ASSERT_EQ(seek_line(doc, 0), 0);
    int column = -1;
    ASSERT_EQ(seek_candidate_line(doc, doc.line_count - 1, BytesFinder(character), 1000, &column), 0) << first;
    EXPECT_EQ(doc.current_line, expected) << first;
    EXPECT_EQ(column, static_cast<int>(lines[static_cast<std::size_t>(expected)].find(character))) << first;
  }
  EXPECT_GT(tried, 0) << "a block that begins with a moved character";
}

TEST_F(DocumentFileTest, CopyCutShortByAFileSizeLimitLosesNoLine) {
  const std::string bytes = mixed_text(kFrames * PAGE_SIZE - 10000, 11);
  const fs::path path = write_file("big.txt", bytes);
  std::vector<std::string> expected;
  {
    Document& doc = new_document();
    ASSERT_EQ(read_document_text(doc, bytes), 0);
    expected = all_lines(doc);
    free_document_lines(doc);
  }
  // The copy stops at 48 KB; the rest is read from the file itself. The
  // signal of the limit (which ends a process) does not end the editor.
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit small = old_limit;
  small.rlim_cur = 3 * PAGE_SIZE;
  setrlimit(RLIMIT_FSIZE, &small);
  Document& doc = new_document();
  const int result = read_document_file(doc, path);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  ASSERT_EQ(result, 0);
  int from_copy = 0, kept = 0;
  for (const LineBlock* b = doc.first_block; b; b = b->next) (b->source ? from_copy : kept) += 1;
  EXPECT_GT(from_copy, 0);
  EXPECT_GT(kept, 0);

  std::ofstream(path, std::ios::binary | std::ios::trunc) << "other text\r\n";
  EXPECT_EQ(all_lines(doc), expected);
  EXPECT_EQ(all_lines(doc), expected);
  EXPECT_EQ(check_invariants(doc, false), "");
}

TEST_F(DocumentFileTest, CopyThatNoLongerGivesABlocksLinesFailsWith83) {
  Document& doc = new_document();
  ASSERT_EQ(read_document_file(doc, write_file("big.txt", mixed_text(kFrames * PAGE_SIZE * 4, 5))), 0);
  // A block no read has come near yet.
  LineBlock* block = doc.last_block;
  ASSERT_GT(block->source_start.offset, static_cast<std::int64_t>(2 * PRIVATE_COPY_WINDOW));
  ASSERT_NE(block->source, nullptr);
  ASSERT_EQ(block->frame, -1);
  const std::string garbage(PAGE_SIZE, '\n');
  ASSERT_EQ(::pwrite(block->source->fd, garbage.data(), garbage.size(), block->source_start.offset),
            static_cast<ssize_t>(garbage.size()));
  error_number = 0;
  EXPECT_EQ(lock_block_page(block), -1);
  EXPECT_EQ(error_number, ERR_SWAP_READ);
  EXPECT_EQ(block->frame, -1);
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

  // A stream whose writes fail: the system's reason (no space) is named.
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  error_number = 0;
  EXPECT_EQ(write_document_file(doc, full), -1);
  EXPECT_EQ(error_number, ERR_DISK_FULL);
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
  EXPECT_EQ(error_number, ERR_FILE_SIZE_LIMIT);
  EXPECT_EQ(read_file(target), "good\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);

  // The same written in place (the file has a second name): a limit that
  // comes while the save runs (lowered here where the backup would be
  // made, after the save checked it) stops the write partway; the old text
  // kept aside goes back into the file, under both names, and the copy goes.
  fs::create_hard_link(target, folder_ / "second-name.txt");
  SaveGuard guard;
  guard.checked = platform::file_stamp(target);
  guard.backup = [&] {
    setrlimit(RLIMIT_FSIZE, &small);
    return 0;
  };
  old_handler = std::signal(SIGXFSZ, SIG_IGN);
  error_number = 0;
  const int in_place = save_document_file(doc, target, nullptr, &guard);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(in_place, -1);
  EXPECT_EQ(error_number, ERR_FILE_SIZE_LIMIT);
  EXPECT_EQ(read_file(target), "good\r\n");
  EXPECT_EQ(read_file(folder_ / "second-name.txt"), "good\r\n");
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(platform::state_folder() / "saving", ec))
    EXPECT_NE(entry.path().filename().string().rfind("keep.txt.", 0), 0u) << entry.path();
  fs::remove(folder_ / "second-name.txt");

  // A save into a folder that does not exist says so.
  error_number = 0;
  EXPECT_EQ(save_document_file(doc, folder_ / "no" / "such.txt"), -1);
  EXPECT_EQ(error_number, ERR_SAVE_FOLDER_MISSING);

  // A good save replaces the file and keeps its permissions.
  ASSERT_EQ(save_document_file(doc, target), 0);
  EXPECT_EQ(read_file(target).size(), 20u * 4002u);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A save by rename whose backup puts the new text in place skips its own
// rename; one whose backup lost the new text on the way fails with the
// reason given, the file as it was and nothing left beside it.
TEST_F(DocumentFileTest, ASaveWhoseBackupPutsTheTextInPlaceOrLosesItSaysSo) {
  struct Case {
    const char* what;
    int outcome;  // of the backup step
  };
  for (const Case& c : {Case{"put in place", 1}, Case{"lost on the way", -1}}) {
    SCOPED_TRACE(c.what);
    const fs::path target = write_file("swap.txt", "old\r\n");
    Document& doc = new_document();
    ASSERT_EQ(append_line(doc, "new", 3), 0);
    SaveGuard guard;
    guard.checked = platform::file_stamp(target);
    guard.replace_keeping_old = [&](const ReplacedFile& r) {
      if (c.outcome > 0) return ::renameat(r.folder.fd(), r.temp.c_str(), r.folder.fd(), r.name.c_str()) == 0 ? 1 : -1;
      ::unlinkat(r.folder.fd(), r.temp.c_str(), 0);
      errno = ENOSPC;
      return -1;
    };
    error_number = 0;
    EXPECT_EQ(save_document_file(doc, target, nullptr, &guard), c.outcome > 0 ? 0 : -1);
    EXPECT_EQ(read_file(target), c.outcome > 0 ? "new\r\n" : "old\r\n");
    if (c.outcome > 0) { EXPECT_TRUE(guard.written.same_file(platform::file_stamp(target))); }
    else { EXPECT_EQ(error_number, ERR_DISK_FULL); }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);
  }
}

// The folder a save began in is the one it ends in: a folder renamed away
// while the save runs, with a link to another folder put in its place, does
// not send the new text (or the rename, or the old text kept aside for a
// save in place) through the link.
TEST_F(DocumentFileTest, ASaveStaysInTheFolderItBeganInWhenALinkIsSwappedIn) {
  struct Case {
    const char* what;
    bool second_name;  // a hard-linked file is saved in place
  };
  for (const Case& c : {Case{"by rename", false}, Case{"in place", true}}) {
    SCOPED_TRACE(c.what);
    const fs::path docs = folder_ / "docs", moved = folder_ / "moved", decoy = folder_ / "decoy";
    fs::remove_all(docs);
    fs::remove_all(moved);
    fs::remove_all(decoy);
    fs::create_directories(docs);
    fs::create_directories(decoy);
    write_file("docs/a.txt", "old\r\n");
    write_file("decoy/a.txt", "decoy\r\n");
    if (c.second_name) fs::create_hard_link(docs / "a.txt", docs / "b.txt");
    Document& doc = new_document();
    ASSERT_EQ(append_line(doc, "new", 3), 0);
    SaveGuard guard;
    guard.checked = platform::file_stamp(docs / "a.txt");
    // Called once the new text is ready to go in: the swap comes after
    // every check.
    guard.backup = [&] {
      fs::rename(docs, moved);
      fs::create_directory_symlink(decoy, docs);
      return 0;
    };
    error_number = 0;
    EXPECT_EQ(save_document_file(doc, docs / "a.txt", nullptr, &guard), 0) << error_number;
    EXPECT_EQ(read_file(moved / "a.txt"), "new\r\n");
    if (c.second_name) { EXPECT_EQ(read_file(moved / "b.txt"), "new\r\n"); }
    EXPECT_EQ(read_file(decoy / "a.txt"), "decoy\r\n");
    for (const fs::path& f : {moved, decoy})
      EXPECT_EQ(std::distance(fs::directory_iterator(f), fs::directory_iterator{}), c.second_name && f == moved ? 2 : 1)
          << f;
    fs::remove(docs);
  }
}

// Another program that writes the file while the save is on its way (here
// while the backup is made, after the new text is written beside the file
// or before it goes into the file itself) keeps its change: the save is
// refused with 260 and nothing is left beside the file.
TEST_F(DocumentFileTest, AChangeMadeWhileTheSaveRunsIsNotWrittenOver) {
  for (const bool second_name : {false, true}) {
    SCOPED_TRACE(second_name ? "in place" : "by rename");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const fs::path target = write_file("f.txt", "old\r\n");
    if (second_name) fs::create_hard_link(target, folder_ / "g.txt");
    Document& doc = new_document();
    ASSERT_EQ(append_line(doc, "new", 3), 0);
    SaveGuard guard;
    guard.checked = platform::file_stamp(target);
    guard.backup = [&] {
      std::ofstream(target, std::ios::app | std::ios::binary) << "theirs\r\n";
      return 0;
    };
    error_number = 0;
    EXPECT_EQ(save_document_file(doc, target, nullptr, &guard), -1);
    EXPECT_EQ(error_number, ERR_CHANGED_ON_DISK);
    EXPECT_EQ(read_file(target), "old\r\ntheirs\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), second_name ? 2 : 1);
  }
}

// A save in place that a kill left with its copy and record is told
// finished by its file alone: the same file, holding the whole text the
// record names (its size and digest); and never begun when the file still
// holds the copy's text. A file cut short, rewritten to the same size or
// replaced by another file is neither.
TEST_F(DocumentFileTest, ASaveInPlaceIsToldFinishedOrNeverBegunByItsFile) {
  const std::string text = repeat(100000, 'n') + "\r\n";
  const fs::path target = write_file("f.txt", text);
  TextDigest digest;
  digest.add(text.data(), text.size());
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  InterruptedSave save;
  save.target = target;
  save.dev = st.st_dev;
  save.ino = st.st_ino;
  save.coming = NewText{static_cast<std::int64_t>(text.size()), digest.value()};
  const std::string old_text = repeat(100000, 'o') + "\r\n";
  save.kept.lock = ::open(write_file("copy", old_text).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(save.kept.lock, 0);
  EXPECT_TRUE(save_was_finished(save));
  EXPECT_FALSE(save_never_began(save));
  std::string cut = text;
  cut[60000] = 'o';
  std::ofstream(target, std::ios::binary | std::ios::in | std::ios::out) << cut;
  EXPECT_FALSE(save_was_finished(save)) << "cut, the same size";
  EXPECT_FALSE(save_never_began(save)) << "cut, the same size";
  std::ofstream(target, std::ios::binary | std::ios::in | std::ios::out) << old_text;
  EXPECT_FALSE(save_was_finished(save));
  EXPECT_TRUE(save_never_began(save));
  std::ofstream(target, std::ios::binary | std::ios::in | std::ios::out) << text;
  EXPECT_TRUE(save_was_finished(save));
  save.coming.size = -1;
  EXPECT_FALSE(save_was_finished(save)) << "a record that does not say";
  save.coming.size = static_cast<std::int64_t>(text.size());
  write_file("other.txt", text);
  fs::rename(folder_ / "other.txt", target);
  EXPECT_FALSE(save_was_finished(save)) << "another file";
  ::close(save.kept.lock);
}

}  // namespace
