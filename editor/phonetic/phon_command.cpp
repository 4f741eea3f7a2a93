// [phon in out option]: adds the reading glyph of every Big5 character of a
// text file (a reading line above each text line, or each reading right
// after its character), or removes all reading glyphs again; and %Phon, the
// readings of the character at the cursor.
#include <string>
#include <string_view>
#include <vector>

#include "editor/links/command_targets.h"
#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/phonetic/phonetic.h"
#include "editor/phonetic/reading_table.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {

enum class Mode { add, remove };
enum class Placement { above, inline_ };

// Kept from one [phon] to the next.
Mode mode = Mode::add;
// Both settings outlast a run, and each changes only when an option names it. After /au and then
// /d, a later /ax adds readings above the lines again.
Placement placement = Placement::above;

// %Phon's table, loaded on first use and kept.
ReadingTable cursor_table;
bool cursor_table_loaded = false;

const char* const LOAD_FAILED_TABLE = "注音功能失敗--載入 BIG5PHON.DAT 錯誤";
const char* const LOAD_FAILED_RULES = "注音功能失敗--載入 PHONS.TBL 錯誤";

// Exactly one of table and rules must be non-null. The table is tried first, and without one rules
// is dereferenced unchecked. An empty path from the lookup counts as a failed load.
bool load_data_file(const char* name, ReadingTable* table, ReadingRules* rules) {
  const std::filesystem::path path = platform::find_data_file(name);
  if (path.empty()) return false;
  return table ? table->load(path.string()) : rules->load(path.string());
}

// One line of the input with its own line end ("" for a last line without).
struct TextLine {
  std::string text;
  std::string ending;
};

// Splits at LF or CRLF, also when a file mixes them, and keeps each line's own end so that it can
// be written back. Empty input gives no lines, and a line end at the very end of the file adds no
// empty line after it.
std::vector<TextLine> split_lines(const std::string& bytes) {
  std::vector<TextLine> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    TextLine line;
    if (end == std::string::npos) {
      line.text = bytes.substr(start);
      start = bytes.size();
    } else {
      line.text = bytes.substr(start, end - start);
      line.ending = "\n";
      // Only a CR directly before the LF belongs to the line end. A lone CR stays in the text.
      if (!line.text.empty() && line.text.back() == '\r') {
        line.text.pop_back();
        line.ending = "\r\n";
      }
      start = end + 1;
    }
    lines.push_back(std::move(line));
  }
  // Every output line ends: a last line without an end takes the file's.
  std::string usual = "\n";
  // The first end found decides in a file with mixed ends: "a\r\nb" gives b the end "\r\n". Input
  // without any line end gets "\n".
  for (const TextLine& l : lines)
    if (!l.ending.empty()) {
      usual = l.ending;
      break;
    }
  for (TextLine& l : lines)
    if (l.ending.empty()) l.ending = usual;
  return lines;
}

// A true result guarantees a second byte, so callers may read text[k + 1] and step by two. A high
// byte that ends the line fails the test and is handled as a single byte.
bool lead_at(const std::string& text, std::size_t k) {
  return k + 1 < text.size() && (static_cast<unsigned char>(text[k]) & 0x80) != 0;
}

// One annotator serves a whole file, and its lines must be passed in order, because previous
// carries the last character over to the next line. It only refers to the tables, which must
// outlive it.
struct Annotator {
  const ReadingTable& table;
  const ReadingRules& rules;
  std::string previous;  // the character before, kept across lines

  // The chosen reading of the character at text[k] (empty without one).
  std::string reading_at(const std::string& text, std::size_t k, const std::string& next_line) {
    // A code without an index gives -1, for which readings_of returns an empty view. Punctuation
    // therefore lands in the count == 0 branch and clears previous, so no rule looks back across
    // it.
    const std::string_view all = table.readings_of(
        big5_reading_index(static_cast<unsigned char>(text[k]), static_cast<unsigned char>(text[k + 1])));
    const int count = static_cast<int>(all.size() / 2);
    if (count == 0) {
      previous.clear();
      return {};
    }
    // The choice has to be made before previous is overwritten, since the rules test the character
    // before this one. The number returned is below count, so the two bytes taken exist: n = 1
    // takes bytes 2 and 3.
    const int n = count > 1 ? choose_reading(rules, text, k, next_line, previous, count) : 0;
    previous = text.substr(k, 2);
    return std::string(all.substr(static_cast<std::size_t>(n) * 2, 2));
  }
  // Blanks and tabs leave previous alone, so a rule still sees the neighbour across a gap. Any
  // other single byte, such as a letter, breaks the connection.
  void passed_single_byte(char c) {
    if (c != ' ' && c != '\t') previous.clear();
  }

  // The reading line starts as spaces, one for each byte of text, and each two-byte glyph replaces
  // the two spaces at its character's offset. Both lines thus have the same length in bytes and
  // stay aligned: two characters followed by " ok" give two glyphs and three spaces.
  void above(const TextLine& line, const std::string& next_line, std::string& out) {
    const std::string& text = line.text;
    std::string readings(text.size(), ' ');
    bool any = false;
    for (std::size_t k = 0; k < text.size();) {
      if (lead_at(text, k)) {
        any = true;
        const std::string r = reading_at(text, k, next_line);
        if (!r.empty()) readings.replace(k, 2, r);
        k += 2;
      } else {
        if (text[k] == '\t') readings[k] = '\t';
        passed_single_byte(text[k]);
        ++k;
      }
    }
    // A line of single bytes only gets no reading line. One two-byte character is enough for one,
    // even when it has no reading.
    if (any) out += readings + line.ending;
    out += text + line.ending;
  }

  void inline_(const TextLine& line, const std::string& next_line, std::string& out) {
    const std::string& text = line.text;
    for (std::size_t k = 0; k < text.size();) {
      if (lead_at(text, k)) {
        out += text.substr(k, 2);
        out += reading_at(text, k, next_line);
        k += 2;
      } else {
        passed_single_byte(text[k]);
        out += text[k++];
      }
    }
    out += line.ending;
  }
};

// Drops the glyph pairs wherever they stand and copies everything else, so one pass undoes both
// placements. Stepping by whole characters keeps a trail byte from being mistaken for a lead byte.
void remove_readings(const TextLine& line, std::string& out) {
  const std::string& text = line.text;
  std::string copy;
  bool visible = false;
  for (std::size_t k = 0; k < text.size();) {
    if (lead_at(text, k)) {
      if (!is_phonetic_glyph(static_cast<unsigned char>(text[k]), static_cast<unsigned char>(text[k + 1]))) {
        copy += text.substr(k, 2);
        visible = true;
      }
      k += 2;
    } else {
      if (text[k] != ' ' && text[k] != '\t') visible = true;
      copy += text[k++];
    }
  }
  // A reading line has only blanks left by now and goes together with its line end. A line that
  // was empty from the start is kept, so paragraph breaks survive.
  if (text.empty() || visible) out += copy + line.ending;
}

// Converts the whole input in memory and writes the output in one piece,
// so that the input may be the output too and a failed write leaves no
// half-written file. 1 converted, 0 not.
int phon_convert_file(const std::string& in, const std::string& out, const ReadingTable& table,
                      const ReadingRules& rules) {
  std::string bytes;
  // Unreadable input returns before anything is written, so an existing output file stays as it
  // was.
  if (!platform::read_whole_file(platform::name_to_system(in), bytes)) return 0;
  const std::vector<TextLine> lines = split_lines(bytes);
  std::string result;
  result.reserve(bytes.size() * 2);
  Annotator annotator{table, rules, {}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string empty;
    // Only the directly following line is offered as context. The last line gets an empty one,
    // which choose_reading treats as a pause.
    const std::string& next = i + 1 < lines.size() ? lines[i + 1].text : empty;
    if (mode == Mode::remove) remove_readings(lines[i], result);
    else if (placement == Placement::above) annotator.above(lines[i], next, result);
    else annotator.inline_(lines[i], next, result);
  }
  return write_command_file("phon", out, result) ? 1 : 0;
}

// Mode and placement from the option; false: the option says nothing known.
bool take_option(const std::string& option) {
  if (option.empty() || (option[0] != '/' && option[0] != '-')) return true;  // as the last run
  const auto lower = [&](std::size_t k) {
    // Answers '\0' past the end, so a bare "/" matches no letter and is refused below.
    return k < option.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(option[k]))) : '\0';
  };
  if (lower(1) == 'd' && option.size() == 2) {
    mode = Mode::remove;
    return true;
  }
  // Refusal comes before any assignment, so an option such as /aux or /dx leaves the mode and
  // placement of the last run in force.
  if (lower(1) != 'a' || option.size() > 3) return false;
  mode = Mode::add;
  // /a and /ar place readings inline and /au above. Another third letter still switches to adding
  // but keeps the placement.
  if (option.size() == 2 || lower(2) == 'r') placement = Placement::inline_;
  else if (lower(2) == 'u') placement = Placement::above;
  return true;
}

// The text is emptied first, so every early return reads as no readings: a cursor outside the
// line, a single byte under it, or a table that does not load.
void get_phon(SystemVariable& r) {
  r.text.clear();
  const ActiveLine a = active_line();
  if (a.column < 0 || a.column + 1 >= a.length) return;
  const int lead = static_cast<unsigned char>(a.text[a.column]);
  if (lead < 0x80) return;
  commit_current_line();
  // A failed load leaves the flag false, so the next read of the variable tries again.
  if (!cursor_table_loaded) cursor_table_loaded = load_data_file("BIG5PHON.DAT", &cursor_table, nullptr);
  if (!cursor_table_loaded) return;
  const std::string_view line =
      cursor_table.readings_of(big5_reading_index(lead, static_cast<unsigned char>(a.text[a.column + 1])));
  // ReadingTable::load keeps at most six two-byte codes in a line, 12 bytes, so this cut leaves
  // them whole.
  r.text.assign(line.substr(0, 59));
}

}  // namespace

// A wrong argument count or a table that fails to load is an error: -1 with error_number set. An
// unknown option, an empty name or a failed conversion returns 0 and shows only as result 0.
int cmd_phon(const char*, int) {
  // The count includes the command word itself; the three arguments are numbers 1 to 3.
  if (argument_count() != 4) {
    set_error_detail("[phon]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  const char* in_word = argument_text(1);
  const std::string in = in_word ? in_word : "";
  const char* out_word = argument_text(2);
  const std::string out = out_word ? out_word : "";
  const char* option_word = argument_text(3);
  const std::string option = option_word ? option_word : "";
  command_results.result = 0;
  // The option takes effect before the tables are loaded, so its mode persists even if this run
  // then fails.
  if (!take_option(option)) return 0;
  ReadingTable table;
  if (!load_data_file("BIG5PHON.DAT", &table, nullptr)) {
    editor_host().message_box_ok(platform::utf8_to_big5(LOAD_FAILED_TABLE), "Scrivane");
    error_number = ERR_BAD_FILE_NAME;
    return -1;
  }
  ReadingRules rules;
  if (!load_data_file("PHONS.TBL", nullptr, &rules)) {
    editor_host().message_box_ok(platform::utf8_to_big5(LOAD_FAILED_RULES), "Scrivane");
    error_number = ERR_BAD_FILE_NAME;
    return -1;
  }
  if (in.empty() || out.empty()) return 0;
  command_results.result = phon_convert_file(in, out, table, rules);
  return 0;
}

// Dropping the cached table makes the next %Phon read the data file again.
void init_phonetic() {
  mode = Mode::add;
  placement = Placement::above;
  cursor_table = ReadingTable{};
  cursor_table_loaded = false;
  set_system_variable_getter("Phon", get_phon);
}
