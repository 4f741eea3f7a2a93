// Every command that moves, cuts or fills the columns of a block keeps each
// Big5 character whole on every line of the block, whichever way the mark
// was drawn. The commands run in the program (scrivane --headless, a fresh
// process each) over a file with characters across the block's left and
// right edges on lines between the mark's corners, once for each order of
// drawing the corners. What the program holds afterwards must decode as
// CP950, hold no character that neither the file nor the command brought
// (a trail byte left alone reads as a letter or as another character), and
// be the same for every order. The interactive [shift mark] and the column
// vertical typing pushes down are checked on the engine.
#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/command/input_events.h"
#include "editor/command/key_codes.h"
#include "editor/command/key_table.h"
#include "editor/document/column_shift.h"
#include "editor/tests/engine_fixture.h"
#include "platform/atomic_file.h"

namespace {

namespace fs = std::filesystem;

// text converted by iconv; nothing when any byte does not convert.
std::optional<std::string> convert(const char* to, const char* from, const std::string& text) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size(), out_left = out.size();
  char* at = out.data();
  const std::size_t done = ::iconv(cd, &in, &in_left, &at, &out_left);
  ::iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

std::string big5(const std::string& utf8) { return convert("CP950", "UTF-8", utf8).value(); }

// The characters of Big5 text, or nothing when it does not decode whole.
std::optional<std::set<char32_t>> characters(const std::string& text) {
  const auto utf32 = convert("UTF-32LE", "CP950", text);
  if (!utf32) return std::nullopt;
  std::set<char32_t> out;
  for (std::size_t i = 0; i + 4 <= utf32->size(); i += 4) {
    char32_t c = 0;
    for (int b = 3; b >= 0; --b) c = (c << 8) | static_cast<unsigned char>((*utf32)[i + static_cast<std::size_t>(b)]);
    out.insert(c);
  }
  return out;
}

// Lines 1 and 8 are the mark's corner lines (plain ASCII, so that drawing
// the mark to them widens nothing); the block is columns 3 to 8. Between
// them characters cross the left edge, the right edge, both, or end the
// line inside the block. Lines 10 on are where copies go: there the
// target column 5 falls on a character's second byte, its first byte, or
// past a short line, and the copy runs past the document's end. No ASCII
// letter of the file is a trail byte of its characters (q of 敬, R of 祺).
const std::vector<std::string> kFixture{
    "abcdefghijkl",
    "a敬bcde商fgh",
    "ab祝cd祺efg",
    "x敬",
    "abcdef商",
    "abcdefg敬祝",
    " 中中中中中",
    "ABCDEFGHIJKL",
    "",
    "0123456789",
    "012敬56789",
    "0123祝6789",
    "01",
    "0123商商商",
    "012祺祺祺",
};

struct Result {
  int status = -1;
  int error = -1;
  std::vector<std::string> lines;  // Big5, as the program holds them
};

class BlockEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("block_edges_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static std::string file_text(const std::vector<std::string>& utf8_lines) {
    std::string out;
    for (const std::string& line : utf8_lines) out += big5(line) + "\r\n";
    return out;
  }
  // Runs the macro (Big5) against t.txt holding text. The report of a Big5
  // locale gives the document's bytes as they are, also when the command
  // ended the macro with an error before its [save].
  Result run_program(const std::string& text, const std::string& macro) {
    std::ofstream(dir_ / "t.txt", std::ios::binary) << text;
    std::ofstream(dir_ / "c.pro", std::ios::binary) << "[e t.txt]" << macro;
    const std::string command = "cd '" + dir_.string() + "' && LC_ALL=zh_TW.BIG5 timeout 60 " SCRIVANE_BIN_DIR
                                "/scrivane --headless c.pro >out 2>err </dev/null";
    const int status = std::system(command.c_str());
    Result r;
    std::string report;
    platform::read_whole_file(dir_ / "out", report);
    std::istringstream in(report);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
      if (line.rfind("error ", 0) == 0) r.error = std::atoi(line.c_str() + 6);
      if (line.rfind("== ", 0) == 0) inside = line.find("/t.txt") != std::string::npos;
      else if (line.rfind("current ", 0) == 0) inside = false;
      else if (inside) r.lines.push_back(line);
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  // Reads a file the program wrote as lines without their CR LF.
  std::vector<std::string> saved_lines(const fs::path& file) {
    std::string bytes;
    platform::read_whole_file(file, bytes);
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t end = bytes.find("\r\n", start);
      if (end == std::string::npos) end = bytes.size();
      out.push_back(bytes.substr(start, end - start));
      start = end + 2;
    }
    return out;
  }
  fs::path dir_;
};

// The lines decode whole and hold only characters of `allowed` and blanks.
::testing::AssertionResult whole_and_known(const std::vector<std::string>& lines, const std::set<char32_t>& allowed) {
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const auto found = characters(lines[n]);
    if (!found) return ::testing::AssertionFailure() << "line " << n + 1 << " does not decode as CP950";
    for (char32_t c : *found)
      if (c != U' ' && !allowed.count(c))
        return ::testing::AssertionFailure() << "line " << n + 1 << " holds U+" << std::hex << static_cast<unsigned>(c)
                                             << ", which neither the file nor the command had";
  }
  return ::testing::AssertionSuccess();
}

std::set<char32_t> characters_of(const std::vector<std::string>& utf8_texts) {
  std::set<char32_t> out;
  for (const std::string& t : utf8_texts) {
    const auto c = characters(big5(t));
    out.insert(c->begin(), c->end());
  }
  return out;
}

std::string mark_drawn(int top, int left, int bottom, int right, int order) {
  const auto corner = [](int line, int column) {
    return "[line " + std::to_string(line) + "][column " + std::to_string(column) + "][mark block]";
  };
  switch (order) {
    case 0: return corner(top, left) + corner(bottom, right);    // down
    case 1: return corner(bottom, right) + corner(top, left);    // up
    case 2: return corner(top, right) + corner(bottom, left);    // down, right to left
    default: return corner(bottom, left) + corner(top, right);   // up, left to right
  }
}

TEST_F(BlockEdges, EveryBlockCommandKeepsCharactersWholeOnEveryLineForEveryWayOfDrawing) {
  struct Case {
    const char* what;
    int left, right;      // the block's columns (1-based)
    const char* command;  // UTF-8
  };
  const std::vector<Case> cases{
      {"shift left", 3, 8, "[shift left]"},
      {"shift left by 3", 3, 8, "[shift left 3]"},
      {"shift right", 3, 8, "[shift right]"},
      {"shift right by 3", 3, 8, "[shift right 3]"},
      {"shift up", 3, 8, "[shift up]"},
      {"shift down by 2", 3, 8, "[shift down 2]"},
      {"block copy (column insert)", 3, 8, "[line 10][column 5][copy mark]"},
      {"overlay", 3, 8, "[line 10][column 5][overlay block]"},
      {"move", 3, 8, "[line 10][column 5][move mark]"},
      {"move by overlay", 3, 8, "[line 10][column 5][xmove mark]"},
      {"interchange", 3, 8, "[line 10][column 5][interchange mark]"},
      {"delete", 3, 8, "[delete mark]"},
      {"fill", 3, 8, "[fill xy]"},
      {"fill with a character", 3, 8, "[fill 中x]"},
      {"cut and paste as a column", 3, 8, "[cut clipboard][line 10][column 5][paste clipboard]"},
      {"copy and paste as a column", 3, 8, "[copy clipboard][line 10][column 5][paste clipboard]"},
      {"case change", 3, 8, "[uppercase]"},
      {"savemark", 3, 8, "[savemark out.txt]"},
      // One or two columns wide: the text from the column to the line end.
      {"column shift left", 3, 3, "[shift left]"},
      {"column shift right", 3, 3, "[shift right 2]"},
      {"column shift up", 3, 3, "[shift up]"},
      {"column shift down", 3, 3, "[shift down]"},
      {"column shift to the next tab stop", 3, 3, "[shift tab]"},
      {"two columns shift left", 3, 4, "[shift left]"},
      {"two columns shift right", 3, 4, "[shift right]"},
      {"two columns shift down", 3, 4, "[shift down 2]"},
      {"column back to the tab stop before", 12, 12, "[shift backtab]"},
  };
  const std::string text = file_text(kFixture);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> commands{c.command};
    const std::set<char32_t> allowed = characters_of({kFixture.begin(), kFixture.end()});
    std::set<char32_t> with_command = allowed;
    for (char32_t ch : characters_of({c.command})) with_command.insert(ch);
    std::optional<Result> first;
    std::vector<std::string> first_saved;
    for (int order = 0; order < 4; ++order) {
      SCOPED_TRACE("mark drawn in order " + std::to_string(order));
      fs::remove(dir_ / "out.txt");
      const Result r = run_program(text, big5(mark_drawn(1, c.left, 8, c.right, order) + c.command + "[save]"));
      ASSERT_FALSE(r.lines.empty()) << "no report of t.txt";
      EXPECT_TRUE(whole_and_known(r.lines, with_command));
      EXPECT_EQ(r.status, r.error == 0 ? 0 : 1) << "error " << r.error;
      if (r.error == 0) {
        EXPECT_EQ(saved_lines(dir_ / "t.txt"), r.lines) << "the file saved is the text";
      }
      std::vector<std::string> saved;
      if (fs::exists(dir_ / "out.txt")) {
        saved = saved_lines(dir_ / "out.txt");
        EXPECT_TRUE(whole_and_known(saved, allowed)) << "out.txt";
      }
      if (!first) {
        first = r;
        first_saved = saved;
        continue;
      }
      EXPECT_EQ(r.error, first->error);
      EXPECT_EQ(r.lines, first->lines) << "another order of drawing the mark gave another text";
      EXPECT_EQ(saved, first_saved);
    }
  }
}

// The command of the report, as a user ran it: the mark drawn upwards
// ends on a line of ASCII, and the characters below stay whole.
TEST_F(BlockEdges, ShiftLeftOfAMarkDrawnUpwardsKeepsTheCharactersBelowWhole) {
  const std::string text = file_text({"abcdefgh", "敬祝 商祺"});
  const std::string up = "[line 2][column 1][mark block][line 1][column 8][mark block][shift left][save]";
  const std::string down = "[line 1][column 1][mark block][line 2][column 8][mark block][shift left][save]";
  const Result r = run_program(text, up);
  EXPECT_EQ(r.error, 0);
  const std::vector<std::string> saved = saved_lines(dir_ / "t.txt");
  EXPECT_TRUE(whole_and_known(saved, characters_of({"abcdefgh", "敬祝 商祺"})));
  EXPECT_EQ(saved, (std::vector<std::string>{"bcdefgh", big5(" 祝 商祺")}));
  EXPECT_EQ(run_program(text, down).lines, saved);
}

class BlockEdgesInEngine : public EngineTest {};

// The interactive [shift mark] and the column that vertical typing pushes
// down run here: their keys and their strip come from the engine itself.
TEST_F(BlockEdgesInEngine, InteractiveShiftAndTheVerticalTypingColumnKeepCharactersWhole) {
  std::vector<std::string> start;
  for (const std::string& line : kFixture) start.push_back(big5(line));
  const std::set<char32_t> allowed = characters_of({kFixture.begin(), kFixture.end()});
  for (int key : {0x4B00, 0x4D00, 0x4800, 0x5000}) {
    SCOPED_TRACE("arrow key " + std::to_string(key));
    free_all_documents();
    Document* doc = open_document_lines("shift.txt", start);
    ASSERT_EQ(run(mark_drawn(1, 3, 8, 8, 1)), 0);
    post_key_code(static_cast<KeyCode>(key));
    post_key_code(static_cast<KeyCode>(key));
    post_key_code(static_cast<KeyCode>(find_key_code("esc")));
    EXPECT_EQ(run("[shift mark]"), 0);
    const std::vector<std::string> after = document_text(doc);
    EXPECT_NE(after, start);
    EXPECT_TRUE(whole_and_known(after, allowed));
    EXPECT_EQ(run("[undo][undo]"), 0);
    EXPECT_EQ(document_text(doc), start) << "each step undoes to the text before it";
  }
  // Vertical typing pushes the two columns at the cursor down the lines
  // below; on those lines the strip cuts characters at either side.
  free_all_documents();
  Document* doc = open_document_lines("vertical.txt", start);
  ASSERT_EQ(run("[line 1][column 3]"), 0);
  ASSERT_NE(shift_block_hook, nullptr);
  EXPECT_EQ(shift_block_hook(0, 2, doc->line_count - 1, 3, SHIFT_KEY_DOWN, 1), 0);
  EXPECT_TRUE(whole_and_known(document_text(doc), allowed));
  EXPECT_EQ(shift_block_hook(0, 2, doc->line_count - 1, 3, SHIFT_KEY_UP, 2), 0);
  EXPECT_TRUE(whole_and_known(document_text(doc), allowed));
}

}  // namespace
