#pragma once
// The symbol table: pages of 26 rows (A-Z) by 10 cells (1-9, 0) read from
// MYSYMBOL.DAT, or from the phrase file's first part. A page begins at each
// "┌─" of a line; its rows are the lines after the two that follow it, up
// to a line holding "└─" (at most 26), each the 30 bytes at the page's
// column: ten cells of three bytes, a cell's symbol its bytes up to the
// first blank. [symbol table] lets the user pick one into %String.
#include <cstdint>
#include <string>
#include <vector>

constexpr int SYMBOL_ROWS = 26;
constexpr int SYMBOL_CELLS = 10;
constexpr int SYMBOL_PAGE_LIMIT = 200;

struct SymbolPageIndex {
  std::int64_t offset;  // of the line holding the page's "┌─"
  int column;           // of the "┌─" in that line
};

// What the dialog works on: the pages, the page shown, the row chosen by a
// letter, the page number being typed, and the outcome.
class SymbolChooser {
 public:
  enum class Step { nothing, repaint, chosen, start_timer };

  // The file read (MYSYMBOL.DAT or the phrase file) and its pages.
  std::string path;
  std::vector<SymbolPageIndex> pages;
  int page = 0;                 // 0-based
  int row = 0;                  // 0 none, 1..26
  std::string digits;           // page digits typed, at most 3
  std::string chosen;           // the symbol chosen in this run

  int page_count() const { return static_cast<int>(pages.size()); }
  // The 26 rows of the page shown, each 30 bytes (blank-filled).
  std::vector<std::string> grid() const;
  // The symbol of a cell (row 0-25, cell 0-9), empty for an empty cell.
  std::string symbol_at(int row, int cell) const;

  Step previous_page();
  Step next_page();
  // A letter or its key: the row (1-26); a typed page number is taken first.
  Step choose_row(int row);
  // A digit of the main keyboard: a cell of the chosen row, or a page digit.
  Step digit(int d);
  // The typed page number is taken (the timer ran out, or a row key came).
  Step take_typed_page();
  // A click on a row (0-25) at a byte column of the row (0-29): the cell
  // there, unless it is empty or the click is on a cell's third byte.
  Step click(int row, int byte_column);
};

int cmd_symbol_table(const char* text, int length);
// The index again from the symbol file (at the next [symbol table] when
// the flag is set).
void build_symbol_index(SymbolChooser& chooser);
// Creates MYSYMBOL.DAT from the phrase file's symbol part when the user has
// none, opens it for editing and marks the index for rebuilding.
void edit_user_symbols();
void free_symbol_table_buffers();
void init_symbol_table();

// The window: 1 OK, 2 cancelled, 3 edit the user's symbols. Unset (no
// window), the keys are asked on the message line.
extern int (*symbol_table_window)(SymbolChooser& chooser);
