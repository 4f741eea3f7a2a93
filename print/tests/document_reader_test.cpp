#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "layout_doc.h"
#include "platform/folders.h"
#include "prentis_files.h"

namespace prentis {
namespace {

namespace fs = std::filesystem;
using testing::b5;

// Text runs of a page's body, in order.
std::vector<std::string> page_texts(const PrintPage& page) {
  // The kind decides the cast, with no check at run time. A field adds each of its runs as an
  // entry of its own, so one element can give several texts or none.
  std::vector<std::string> out;
  for (const auto& region : page.regions)
    for (const auto& line : region->lines)
      for (const auto& e : line->elements) {
        if (e->kind == TokenKind::Ascii || e->kind == TokenKind::Big5)
          out.push_back(static_cast<const TextRun&>(*e).text);
        if (e->kind == TokenKind::Field)
          for (const auto& r : static_cast<const FieldElement&>(*e).runs) out.push_back(r->text);
      }
  return out;
}

// The text must equal a whole run, not part of one, and the first match in region order wins. The
// pointer leads into the page and lasts no longer than the line it names; null means that no run
// matches.
const PrintLine* line_with(const PrintPage& page, std::string_view text) {
  for (const auto& region : page.regions)
    for (const auto& line : region->lines)
      for (const auto& e : line->elements)
        if (const auto* r = dynamic_cast<const TextRun*>(e.get()); r && r->text == text) return line.get();
  return nullptr;
}

// GoogleTest makes a new fixture for each test, so each starts with a fresh document and error
// text. The folder is named by process id, which keeps test programs that run at the same time
// apart.
class Reader : public ::testing::Test {
 protected:
  Reader() : dir(fs::temp_directory_path() / ("prentis-reader-" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
  }
  ~Reader() override { fs::remove_all(dir); }

  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    // Binary mode keeps the line ends and form feeds as given. The unnamed stream is destroyed at
    // the end of the statement, so the file is closed before its path is handed to the reader.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  bool read(const std::string& bytes) { return d.doc.read_print_document(write("doc.txt", bytes)); }
  std::vector<std::vector<std::string>> pages() {
    std::vector<std::vector<std::string>> out;
    for (const auto& p : d.doc.pages) out.push_back(page_texts(*p));
    return out;
  }

  fs::path dir;
  testing::LayoutDoc d;
};

using Pages = std::vector<std::vector<std::string>>;

struct FormFeedCase {
  const char* name;
  const char* text;
  bool spool;
  // An empty inner list is a page without text runs, while {" "} is a page with one run that holds
  // a space.
  Pages expected;
};

class FormFeeds : public Reader, public ::testing::WithParamInterface<FormFeedCase> {};

TEST_P(FormFeeds, BreakPages) {
  d.options.spool_mode = GetParam().spool;
  d.options.spool_folder = dir.string() + "/";
  ASSERT_TRUE(read(GetParam().text));
  EXPECT_EQ(pages(), GetParam().expected);
}

// A form feed ends a page, so "abc\f\fdef" gives three pages with an empty one in the middle.
// Blank text after the last form feed adds no page: four form feeds alone give three pages, not
// five. A leading form feed leaves a space on the first page, except in spool mode, where that
// page has no text.
INSTANTIATE_TEST_SUITE_P(
    Documents, FormFeeds,
    ::testing::Values(
        FormFeedCase{"OneLine", "abc\r\n", false, {{"abc"}}},
        FormFeedCase{"TrailingFormFeedGivesNoEmptyPage", "abc\r\n\f\r\n\r\n  \r\n", false, {{"abc"}}},
        FormFeedCase{"LeadingFormFeedGivesAnEmptyFirstPage", "\fabc\r\n", false, {{" "}, {"abc"}}},
        FormFeedCase{"LeadingFormFeedInSpoolMode", "\fabc\r\n", true, {{}, {"abc"}}},
        FormFeedCase{"FormFeedInsideALine", "abc\fdef\r\n", false, {{"abc"}, {"def"}}},
        FormFeedCase{"TwoFormFeedsLeaveAnEmptyPage", "abc\f\fdef\r\n", false, {{"abc"}, {}, {"def"}}},
        FormFeedCase{"TwoFormFeedLines", "abc\r\n\f\r\n\f\r\ndef\r\n", false, {{"abc"}, {}, {"def"}}},
        FormFeedCase{"TextAfterTheLastFormFeedStays", "abc\r\n\f\xA4\xA4\r\n", false,
                     {{"abc"}, {"\xA4\xA4"}}},
        FormFeedCase{"IndentAfterAFormFeed", "~Q4;\r\nabc\fdef\r\n", false,
                     {{"    abc"}, {"    def"}}},
        FormFeedCase{"OnlyFormFeeds", "\f\f\f\f\r\n", false, {{" "}, {}, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reader, LongDocumentsBreakAtTheBodyBottom) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(read(text));
  ASSERT_GT(d.doc.pages.size(), 2u);
  for (const auto& page : d.doc.pages) {
    const PageRegion* body = find_body_region(*page);
    ASSERT_NE(body, nullptr);
    // The body's first entry has this fixed rectangle instead of a place on the page. Lines with a
    // real position start at index 1, which the check of the second page below relies on.
    EXPECT_EQ(body->lines.front()->rect, (Rect{1, 1, 1, 1})) << "each page opens with its state";
    for (const auto& line : body->lines) EXPECT_LE(line->rect.bottom, body->rect.bottom);
  }
  const auto* second = d.doc.pages[1]->regions[0]->lines[1].get();
  EXPECT_EQ(second->rect.top, d.doc.pages[1]->regions[0]->rect.top) << "a new page starts at its top";
}

TEST_F(Reader, AMarginSetInTheFirstLineHoldsForEveryLine) {
  ASSERT_TRUE(read("~[ML;1000];abc\r\ndef\r\n"));
  const PrintPage& page = *d.doc.pages[0];
  // The code's 1000 counts as 1.0, so the edge lies at 0.75 * 600 = 450.
  const int left = static_cast<int>((1.0 - 0.25) * 600);
  EXPECT_EQ(find_body_region(const_cast<PrintPage&>(page))->rect.left, left);
  EXPECT_EQ(line_with(page, "abc")->rect.left, left);
  EXPECT_EQ(line_with(page, "def")->rect.left, left);
  // Copied by value, so the comparison holds whatever the reload does to the page objects.
  const Rect first = line_with(page, "abc")->rect;
  ASSERT_TRUE(d.doc.reload_print_document());
  EXPECT_EQ(line_with(*d.doc.pages[0], "abc")->rect, first) << "reading again gives the same pages";
}

TEST_F(Reader, TheBodyStartsBelowTheHeader) {
  const std::string header = write("header.txt", "head one\r\nhead two\r\n");
  ASSERT_TRUE(read("~[MT;1000]{UF;" + header + "};\r\nbody\r\n"));
  const PrintPage& page = *d.doc.pages[0];
  const PrintLine* second = line_with(page, "head two");
  ASSERT_NE(second, nullptr);
  // The first body line (the code line's own height) starts right below.
  const PrintLine& first = *find_body_region(const_cast<PrintPage&>(page))->lines[1];
  EXPECT_EQ(first.rect.top, second->rect.bottom);
  // Index 0 of the body is the state line and index 1 the code line, so "body" lands one line
  // lower than the end of the header.
  EXPECT_EQ(line_with(page, "body")->rect.top, first.rect.bottom);
  EXPECT_EQ(line_with(page, "head one")->rect.top, static_cast<int>(0.75 * 600));
}

TEST_F(Reader, FootersSitBelowTheBodyOnEveryPage) {
  std::string text = "~[MD;1000]{DT;~[FPAGE4];};\r\n";
  for (int i = 0; i < 120; ++i) text += "x\r\n";
  ASSERT_TRUE(read(text));
  ASSERT_GE(d.doc.pages.size(), 2u);
  const auto footer_of = [](const PrintPage& p) -> const PageRegion* {
    for (const auto& r : p.regions)
      if (r->type == RegionType::Footer) return r.get();
    return nullptr;
  };
  for (const auto& page : d.doc.pages) {
    const PageRegion* footer = footer_of(*page);
    ASSERT_NE(footer, nullptr);
    const PageRegion* body = find_body_region(*page);
    EXPECT_GE(footer->rect.top, body->rect.bottom);
    EXPECT_LE(footer->rect.bottom, static_cast<int>(10.5 * 600));
    for (const auto& line : body->lines) EXPECT_LE(line->rect.bottom, footer->rect.top);
  }
  // back() gives the footer's run because the footer's text follows the body's in page_texts.
  // Index 1 is the second page, hence the Chinese numeral two.
  EXPECT_EQ(page_texts(*d.doc.pages[1]).back(), b5("二")) << "the footer numbers its own page";
}

TEST_F(Reader, MissingFilesAndPicturesAreErrorsOrNothing) {
  EXPECT_FALSE(d.doc.read_print_document((dir / "missing.txt").string()));
  EXPECT_NE(d.error.find("missing.txt> not found!"), std::string::npos);
  EXPECT_FALSE(read("")) << "an empty file is not a document";
  // The failed reads above may have left a message, so it is cleared to show that the next read
  // adds none.
  d.error.clear();
  ASSERT_TRUE(read("~[G;nowhere.bmp];x~{UF;" + (dir / "nohead.txt").string() + "};\r\n"));
  EXPECT_EQ(pages(), (Pages{{"x"}})) << "a missing picture takes no room; a missing header is empty";
  EXPECT_TRUE(d.error.empty());
}

TEST_F(Reader, AHugeDocumentIsReadWhole) {
  std::string text;
  text.reserve(100000 * 12);
  for (int i = 0; i < 100000; ++i) text += "\xA4\xA4 " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(read(text));
  EXPECT_GT(d.doc.pages.size(), 1000u);
  // Big5 and ASCII bytes make separate runs, so the last run is the ASCII part alone, with the
  // space in front.
  EXPECT_EQ(page_texts(*d.doc.pages.back()).back(), " 99999");
}

// A line wider than the page goes on on the next lines: every character is
// on the page, in order; a line that fits is laid out as before.
TEST_F(Reader, LinesWiderThanThePageContinueOnTheNextLine) {
  const int page_width = static_cast<int>(8.0 * 600);
  const std::string digits = "\xA4\x40\xA4\x47\xA4\x54\xA5\x7C\xA4\xAD";  // 一二三四五
  std::string big5;
  for (int i = 0; i < 30; ++i) big5 += digits;  // 150 characters
  std::string ascii;
  for (int i = 0; i < 250; ++i) ascii += static_cast<char>('a' + i % 26);
  // The cuts count bytes and are even, so no two-byte character is split: 40 bytes are 20
  // characters and 60 are 30. The ~T codes vanish from the text, while ~1y is expected back as
  // plain text.
  const std::string mixed = "abc" + big5.substr(0, 40) + "~T48;" + big5.substr(40, 60) + "~T24;x~1y" + ascii;
  ASSERT_TRUE(read("short line\r\n" + big5 + "\r\n" + ascii + "\fnext page\r\n" + mixed + "\r\n"));
  ASSERT_EQ(d.doc.pages.size(), 2u);
  const auto joined = [](const std::vector<std::string>& runs, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out += runs[i];
    return out;
  };
  int lines = 0;
  for (const auto& page : d.doc.pages)
    for (const auto& line : find_body_region(*page)->lines) {
      EXPECT_LE(line->rect.right, page_width);
      ++lines;
    }
  const auto first = page_texts(*d.doc.pages[0]);
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(first[0], "short line");
  EXPECT_EQ(joined(first, 1, first.size()), big5 + ascii) << "nothing lost, nothing doubled";
  EXPECT_GT(lines, 2 + 4 + 4) << "the long lines took several lines each";
  const auto second = page_texts(*d.doc.pages[1]);
  EXPECT_EQ(second[0], "next page");
  std::string rest = joined(second, 1, second.size());
  EXPECT_EQ(rest, "abc" + big5.substr(0, 40) + big5.substr(40, 60) + "x~1y" + ascii);
  // The short line is where it always was: at the body's left, one line high.
  const PrintLine* shortline = line_with(*d.doc.pages[0], "short line");
  ASSERT_NE(shortline, nullptr);
  EXPECT_EQ(shortline->rect.left, find_body_region(*d.doc.pages[0])->rect.left);
  // Ten characters of 60 units each make 600.
  EXPECT_EQ(shortline->rect.width(), 10 * 60);
}

// Counts down once per pump and reports a cancel below zero, so a count of n takes n + 1 pumps and
// 0 cancels at the first. It writes to the host's counter by reference, so the host must outlive
// it.
class CancelAfter : public ReadProgress {
 public:
  CancelAfter(int lines, int& started) : left_(lines), started_(started) {}
  void start() override { ++started_; }
  void pump() override { --left_; }
  bool cancelled() const override { return left_ < 0; }
  void stop() override {}

 private:
  int left_;
  int& started_;
};

class CancellingHost : public ReaderHost {
 public:
  explicit CancellingHost(int lines) : lines_(lines) {}
  std::unique_ptr<ReadProgress> make_progress() override {
    return std::make_unique<CancelAfter>(lines_, started);
  }
  bool hand_off(CPrentisDoc& doc) override {
    // Copied at the moment of the hand-off, which shows that the flag was set before this call and
    // not after it.
    handed_off_cancelled = doc.read_cancelled;
    return true;
  }
  int started = 0;
  bool handed_off_cancelled = false;

 private:
  int lines_;
};

TEST_F(Reader, CancelKeepsThePagesReadAndHandsThemOff) {
  CancellingHost host(600 - 502);
  d.doc.host = &host;
  std::string text;
  for (int i = 1; i <= 700; ++i) text += std::to_string(i) + "\r\n";
  ASSERT_TRUE(read(text));
  EXPECT_EQ(host.started, 1);
  EXPECT_TRUE(d.doc.read_cancelled);
  EXPECT_TRUE(host.handed_off_cancelled) << "the hand-offs know the document is partial";
  EXPECT_EQ(page_texts(*d.doc.pages.back()).back(), "600");
  EXPECT_EQ(d.error, "") << "a cancel is the user's choice, no error";
}

TEST_F(Reader, ShortDocumentsShowNoProgress) {
  CancellingHost host(0);
  d.doc.host = &host;
  std::string text;
  for (int i = 1; i <= 501; ++i) text += "x\r\n";
  ASSERT_TRUE(read(text));
  EXPECT_EQ(host.started, 0);
  ASSERT_TRUE(read(text + "x\r\n"));
  // The counter adds up over both reads, so 1 belongs to the second read alone.
  EXPECT_EQ(host.started, 1) << "502 lines show it";
}

TEST_F(Reader, ListsDeleteTheirFilesWhenAsked) {
  const fs::path temp = platform::temp_folder();
  std::vector<fs::path> files;
  std::string list;
  for (int i = 0; i < 3; ++i) {
    files.push_back(temp / ("prentis-list-" + std::to_string(::getpid()) + "-" + std::to_string(i)));
    std::ofstream(files.back(), std::ios::binary) << "doc " << i << "\r\n";
    // The empty line after each name checks that blank entries in a list do no harm.
    list += files.back().string() + "\r\n\r\n";
  }
  const fs::path list_file = temp / ("prentis-list-" + std::to_string(::getpid()));
  std::ofstream(list_file, std::ios::binary) << list;
  d.options.list_mode = true;
  d.options.delete_after = true;
  // Goes through open_print_document, unlike the other tests, which call read_print_document
  // directly.
  ASSERT_TRUE(d.doc.open_print_document(list_file.string()));
  EXPECT_TRUE(d.doc.pages.empty()) << "each listed document is dropped after reading";
  for (const auto& f : files) EXPECT_FALSE(fs::exists(f));
  EXPECT_FALSE(fs::exists(list_file));
}

}  // namespace
}  // namespace prentis
