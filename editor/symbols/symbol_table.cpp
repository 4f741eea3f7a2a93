/*
 * Lets the user pick a symbol from pages framed by box characters in a Big5 text file, and hands
 * it back as the command's result. build_symbol_index notes where each page starts, and
 * SymbolChooser reads the page itself from the file when its cells are needed. The chooser's key
 * and click methods change its state and return a Step telling the window what to do next.
 * cmd_symbol_table runs the window through a replaceable function pointer. The index outlives a
 * command and is built anew only while rebuild is set.
 */
#include "editor/symbols/symbol_table.h"

#include <filesystem>
#include <fstream>

#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/shell/prompts.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/phrase/phrase_files.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

const char PAGE_TOP[] = "\xA2\x7A\xA2\x77";     // ┌─
const char PAGE_BOTTOM[] = "\xA2\x7C\xA2\x77";  // └─
// A cell is a two-byte symbol and the blank after it.
constexpr std::size_t ROW_BYTES = 3 * SYMBOL_CELLS;
constexpr std::size_t LINE_LIMIT = 4095;

SymbolChooser chooser;
// Set at the start, after editing the symbols and after freeing the table; the next command then
// reads the file again.
bool rebuild = true;
std::string last_symbol;   // the symbol chosen last, for OK without a choice
std::string last_char;     // %LastChar

// An empty path means the user has no symbol file yet.
fs::path user_symbol_file() { return platform::find_data_file("MYSYMBOL.DAT"); }

// The lines of the phrase file before its first "------" line.
std::string symbol_part_of_phrase_file() {
  std::string bytes, out;
  if (!platform::read_whole_file(main_phrase_file(), bytes)) return out;
  for (std::size_t p = 0; p < bytes.size();) {
    std::size_t end = bytes.find('\n', p);
    // The end goes past the newline, so the copied lines keep their line endings; a last line
    // without one ends with the text.
    end = end == std::string::npos ? bytes.size() : end + 1;
    const std::string line = bytes.substr(p, end - p);
    if (line.find("------") != std::string::npos) break;
    out += line;
    p = end;
  }
  return out;
}

// Drops the carriage return of a DOS line and cuts what exceeds LINE_LIMIT. The stream still moves
// past the whole line.
bool getline_limited(std::ifstream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > LINE_LIMIT) line.resize(LINE_LIMIT);
  return true;
}

// Without a window: each key is a question on the message line.
int ask_keys_on_message_line(SymbolChooser& c) {
  const std::string keys = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
  // No timer runs here: a page number short of its full digits waits until the next letter, when
  // choose_row takes it.
  for (;;) {
    const int key = editor_host().ask_key(platform::utf8_to_big5("符號表"), keys, 27);
    if (key == 27 || key < 0) return 2;
    SymbolChooser::Step step;
    if (key >= 'A' && key <= 'Z') step = c.choose_row(key - 'A' + 1);
    else step = c.digit(key - '0');
    if (step == SymbolChooser::Step::chosen) return 1;
  }
}

}  // namespace

// Returns 1 for OK or a symbol chosen, 2 for cancelled, 3 for editing the symbols.
int (*symbol_table_window)(SymbolChooser&) = ask_keys_on_message_line;

// Each row returned is exactly ROW_BYTES long, padded with blanks, so callers can cut cells
// without checking lengths. A page out of range or a file that does not open gives blank rows.
std::vector<std::string> SymbolChooser::grid() const {
  std::vector<std::string> rows(SYMBOL_ROWS, std::string(ROW_BYTES, ' '));
  if (page < 0 || page >= page_count()) return rows;
  std::ifstream in(platform::name_to_system(path), std::ios::binary);
  if (!in) return rows;
  const SymbolPageIndex& p = pages[static_cast<std::size_t>(page)];
  in.seekg(p.offset);
  std::string line;
  getline_limited(in, line);  // the line of "┌─"
  for (int skip = 0; skip < 2; ++skip) getline_limited(in, line);
  for (int r = 0; r < SYMBOL_ROWS && getline_limited(in, line); ++r) {
    if (line.find(PAGE_BOTTOM) != std::string::npos) break;
    const std::size_t column = static_cast<std::size_t>(p.column);
    // Pages may stand side by side, so the text is taken from the page's own column. A line that
    // ends before it leaves the row blank.
    if (column < line.size()) rows[static_cast<std::size_t>(r)].replace(0, std::min(ROW_BYTES, line.size() - column), line, column, ROW_BYTES);
  }
  return rows;
}

// Empty for a position outside the grid and for a blank cell, which callers treat as no symbol.
std::string SymbolChooser::symbol_at(int r, int cell) const {
  if (r < 0 || r >= SYMBOL_ROWS || cell < 0 || cell >= SYMBOL_CELLS) return {};
  const std::string row = grid()[static_cast<std::size_t>(r)];
  const std::string bytes = row.substr(static_cast<std::size_t>(cell) * 3, 3);
  return bytes.substr(0, bytes.find(' '));
}

SymbolChooser::Step SymbolChooser::previous_page() {
  if (page_count() == 0) return Step::nothing;
  // Turning back from the first page leads to the last.
  page = page > 0 ? page - 1 : page_count() - 1;
  return Step::repaint;
}

SymbolChooser::Step SymbolChooser::next_page() {
  if (page_count() == 0) return Step::nothing;
  page = page + 1 < page_count() ? page + 1 : 0;
  return Step::repaint;
}

// Uses up the digits whether or not they name a page: "3" goes to index 2, while "0" or a number
// past the last page changes nothing. At most three digits are ever collected, so the conversion
// cannot overflow.
SymbolChooser::Step SymbolChooser::take_typed_page() {
  if (digits.empty()) return Step::nothing;
  const int n = std::stoi(digits);
  digits.clear();
  if (n < 1 || n > page_count()) return Step::nothing;
  page = n - 1;
  return Step::repaint;
}

SymbolChooser::Step SymbolChooser::choose_row(int r) {
  // A page number still waiting is settled first, so 3 followed by B means row B of page 3. The
  // Step returned tells of that page turn, not of the row.
  const Step taken = take_typed_page();
  if (r >= 1 && r <= SYMBOL_ROWS) row = r;
  return taken;
}

// A digit picks a cell once a row is selected; before that it adds to a page number.
SymbolChooser::Step SymbolChooser::digit(int d) {
  if (d < 0 || d > 9) return Step::nothing;
  if (row > 0) {
    // Digits follow the column labels: 1 is cell 0, 3 is cell 2, and 0 is cell 9.
    const std::string symbol = symbol_at(row - 1, d == 0 ? 9 : d - 1);
    // The row stays selected after a blank cell, so another digit can follow.
    if (symbol.empty()) return Step::nothing;
    chosen = symbol;
    row = 0;
    return Step::chosen;
  }
  if (digits.size() >= 3) return Step::nothing;
  digits += static_cast<char>('0' + d);
  // With 9 pages, 9 / 10 + 1 = 1 digit turns the page at once; with 12 pages it takes 2, and a
  // lone digit waits for the timer.
  if (static_cast<int>(digits.size()) == page_count() / 10 + 1) return take_typed_page();
  return Step::start_timer;
}

SymbolChooser::Step SymbolChooser::click(int r, int byte_column) {
  if (r < 0 || r >= SYMBOL_ROWS || byte_column < 0 || byte_column >= static_cast<int>(ROW_BYTES)) return Step::nothing;
  // Every third byte is the gap between symbols: byte column 4 belongs to cell 1, column 5 to
  // none.
  if (byte_column % 3 == 2) return Step::nothing;
  const std::string symbol = symbol_at(r, byte_column / 3);
  if (symbol.empty()) return Step::nothing;
  chosen = symbol;
  return Step::chosen;
}

void build_symbol_index(SymbolChooser& c) {
  c.pages.clear();
  c.page = 0;
  c.row = 0;
  c.digits.clear();
  const fs::path user = user_symbol_file();
  const bool from_phrase_file = user.empty();
  const fs::path file = from_phrase_file ? main_phrase_file() : user;
  // Stored in the editor's form of the name, because grid converts it back with name_to_system.
  c.path = platform::name_from_system(file.string());
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (in && static_cast<int>(c.pages.size()) < SYMBOL_PAGE_LIMIT) {
    // Taken before the line is read, since grid seeks here and expects the top border first. At
    // the end of the file it is negative, which ends the loop.
    const std::int64_t offset = static_cast<std::int64_t>(in.tellg());
    if (offset < 0 || !getline_limited(in, line)) break;
    if (from_phrase_file && line.find("------") != std::string::npos) break;
    // Several pages on one line share the offset and differ in column. The search goes on two
    // bytes later, past the corner character just found.
    for (std::size_t at = line.find(PAGE_TOP); at != std::string::npos && static_cast<int>(c.pages.size()) < SYMBOL_PAGE_LIMIT;
         at = line.find(PAGE_TOP, at + 2))
      c.pages.push_back({offset, static_cast<int>(at)});
  }
}

// The first edit starts the user's file with the symbols of the phrase file. This matters because
// the user's file, once it exists, replaces that part as the source.
void edit_user_symbols() {
  fs::path path = user_symbol_file();
  if (path.empty()) {
    path = platform::writable_data_file("MYSYMBOL.DAT");
    // Without a file to write to, the error is set and nothing is opened.
    if (path.empty() || !platform::write_file_atomically(path, symbol_part_of_phrase_file())) {
      error_number = ERR_CANNOT_WRITE_FILE;
      return;
    }
  }
  cmd_edit(platform::name_from_system(path.string()).c_str(), -1);
  rebuild = true;
}

int cmd_symbol_table(const char*, int) {
  commit_current_line();
  if (rebuild) {
    build_symbol_index(chooser);
    rebuild = false;
  }
  if (current_document) reload_current_line();
  // The result stays "NULL" on cancelling, on editing and on OK with a half-typed page number.
  command_results.string_value = "NULL";
  // The page is not reset, so the table opens again where it was left.
  chooser.row = 0;
  chooser.digits.clear();
  chooser.chosen.clear();
  // The hook's answer is kept so that Chinese input is switched on again afterwards only if it was
  // on before.
  const bool was_chinese = chinese_input_hook ? chinese_input_hook(false) : false;
  const int answer = symbol_table_window(chooser);
  if (was_chinese && chinese_input_hook) chinese_input_hook(true);
  // Must be read before the digits are cleared on the next line.
  const bool pending_digits = !chooser.digits.empty();
  chooser.digits.clear();
  if (answer == 3) {
    edit_user_symbols();
    return 0;
  }
  if (answer != 1 || pending_digits) return 0;
  if (!chooser.chosen.empty()) {
    // Remembered for a later OK without a choice, which returns last_symbol and leaves last_char
    // as it is.
    last_symbol = chooser.chosen;
    last_char = chooser.chosen;
    command_results.string_value = chooser.chosen;
  } else if (!last_symbol.empty()) {
    command_results.string_value = last_symbol;
  }
  return 0;
}

// Forgets the index and the current page but keeps the last symbol, which init_symbol_table clears
// as well.
void free_symbol_table_buffers() {
  chooser = SymbolChooser{};
  rebuild = true;
}

void init_symbol_table() {
  free_symbol_table_buffers();
  last_symbol.clear();
  last_char.clear();
  // Passes the address of a variable that lives as long as the program, so the binding does not go
  // stale.
  bind_system_variable("LastChar", &last_char);
}
