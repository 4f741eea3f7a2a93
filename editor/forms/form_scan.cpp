/*
 * Turns table lines into form fields. load_form_fields feeds the document's lines from the cursor
 * down, or a template's lines, to scan_form_lines, whose Scanner opens cells below and right of
 * some glyphs and closes them at later ones. complete_form_fields then puts the fields in reading
 * order and removes labels, cells replaced by marked fields and whatever was not closed. Rows
 * count from the first scanned line until load_form_fields shifts them to document lines and
 * stores them in form_state. A drawn table is read from the cursor line, so find_table_top has to
 * run first.
 */
#include "editor/forms/form_scan.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "editor/core/errors.h"
#include "editor/boxes/box_drawing.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/line_store.h"
#include "editor/document/marks.h"
#include "editor/document/undo_journal.h"
#include "editor/forms/form_fields.h"
#include "editor/links/document_links.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

// This is only right at the start of a character, as a second byte can also be 0x80 or more; walks
// therefore begin at column 0 or at a known start.
bool is_lead(unsigned char b) { return b >= 0x80; }

// Width of the character at column c of text (a Big5 pair as one).
int char_width(const std::string& text, int c) {
  // A lead byte that ends the line counts as one column, so nothing is read past the end.
  return is_lead(static_cast<unsigned char>(text[static_cast<std::size_t>(c)])) &&
                 c + 1 < static_cast<int>(text.size())
             ? 2
             : 1;
}

// The glyph that begins at column c, or none (also when c is no character
// start).
box::BoxGlyph glyph_at(const std::string& text, int c, const box::BoxStyleTable& table) {
  const int n = static_cast<int>(text.size());
  if (c < 0 || c >= n) return {};
  int at = 0;
  while (at < c) at += char_width(text, at);
  // The walk has stepped over c, which is thus the second byte of a pair: with a pair at 4, asking
  // for 5 ends at 6.
  if (at != c) return {};
  return table.classify_at(text, static_cast<std::size_t>(c));
}

// Cells opened on one line wait in s.fields until a later line closes them. The rows r are
// relative to the scan.
struct Scanner {
  FormScan& s;
  bool from_template;
  const box::BoxStyleTable& table;

  // A cell closes at (r, c): its text's left edge is just right of the
  // bottom-left glyph before c on this line.
  void close_cell(const std::vector<int>& bottom_lefts, const std::string& text, int r, int c, int width) {
    if (bottom_lefts.empty()) return;
    int corner = bottom_lefts.back();
    // A junction is entered as a bottom-left glyph before it closes a cell, so the last entry can
    // be c itself; the cell's own corner is then the one before.
    if (corner == c) {
      if (bottom_lefts.size() < 2) return;
      corner = bottom_lefts[bottom_lefts.size() - 2];
    }
    const int left = corner + width;
    for (int p = left; p < c;) {
      const box::BoxGlyph g = table.classify_at(text, static_cast<std::size_t>(p));
      // A glyph of any other kind between the two corners breaks the bottom edge, and no cell ends
      // here. Ordinary characters do not break it.
      if (g.found() && !box::in_set(box::kinds_of({0, 2, 5, 8}), g.kind)) return;
      p += char_width(text, p);
    }
    // Going backwards finds the latest open cell with this left edge. One opened by this same line
    // has top r + 1 and is passed over.
    for (auto f = s.fields.rbegin(); f != s.fields.rend(); ++f) {
      if (f->box_cell && !f->closed && f->left == left && f->top <= r) {
        f->closed = 1;
        // The edge itself stays outside: a bottom edge on row 4 closing at column 20 gives bottom
        // 3 and right 19.
        f->bottom = r - 1;
        f->right = c - 1;
        return;
      }
    }
  }

  void open_cell(int top, int left) {
    FormField f;
    f.box_cell = 1;
    f.top = top;
    f.left = left;
    s.fields.push_back(f);
    // Counts every field begun, closed or not; load_form_fields takes 0 to mean there was no form
    // at all.
    ++s.counted;
  }

  // ">" closes the nearest open marked field above-left of it.
  void close_marker(int r, int c) {
    FormField* best = nullptr;
    std::pair<int, int> best_distance;
    for (FormField& f : s.fields) {
      if (!f.marker_field || f.closed || f.top > r || f.left > c) continue;
      // Rows are compared before columns. For ">" at row 3, column 30, marks at columns 5 and 20
      // of that row give (0, 25) and (0, 10), and the second is closed.
      const std::pair<int, int> d{r - f.top, c - f.left};
      if (!best || d <= best_distance) {
        best = &f;
        best_distance = d;
      }
    }
    if (!best) return;
    best->closed = 1;
    best->bottom = r;
    best->right = c;
  }

  // Text in a template cell: that cell is a label, no field.
  void drop_cell_left_of(int r, int c) {
    FormField* best = nullptr;
    std::pair<int, int> best_distance;
    for (FormField& f : s.fields) {
      if (!f.box_cell || f.closed || f.left > c || f.top > r) continue;
      // Columns are compared first here, unlike in close_marker: the cell whose left edge is
      // nearest is the one the text stands in.
      const std::pair<int, int> d{c - f.left, r - f.top};
      if (!best || d <= best_distance) {
        best = &f;
        best_distance = d;
      }
    }
    // Only flagged: the cell stays in the list and can still be closed, until complete_form_fields
    // removes it.
    if (best) best->dropped = 1;
  }

  // One line; true when it holds a table glyph.
  bool scan_line(std::string& text, int r, int& first_left_t) {
    bool table_line = false;
    // Starts empty on each line, so both ends of a bottom edge have to be on the same line.
    std::vector<int> bottom_lefts;
    const int n = static_cast<int>(text.size());
    for (int c = 0; c < n;) {
      const int at = c;
      const int w = char_width(text, at);
      // Moved on before any test, so each continue below goes to the next character.
      c += w;
      const auto b = static_cast<unsigned char>(text[static_cast<std::size_t>(at)]);
      const auto t = w == 2 ? static_cast<unsigned char>(text[static_cast<std::size_t>(at) + 1]) : 0;
      // Blanks, the two-byte one included, neither make a table line nor turn a cell into a label.
      if (b == ' ' || (w == 2 && b == 0xA1 && t == 0x40)) continue;
      if (w == 2 && b == 0xA1 && (t == 0xF4 || t == 0xF5)) table_line = true;  // the arrows of a table row
      const box::BoxGlyph g = w == 2 ? table.classify_at(text, static_cast<std::size_t>(at)) : box::BoxGlyph{};
      if (g.found()) {
        table_line = true;
        const int k = g.kind, gw = table.glyph_width(g.style);
        if (k == box::kTopLeft) {
          if (s.table_top < 0) s.table_top = r;
          ++s.corners;
        }
        // One junction can start a bottom edge, open the cell below and close the cell above, so
        // these tests do not exclude each other. The entry must be made before close_cell, which
        // allows for finding c in the list.
        if (box::in_set(box::kinds_of({1, 2, 4, 5, 7}), k)) bottom_lefts.push_back(at);
        if (box::in_set(box::kOpeningKinds, k)) {
          open_cell(r + 1, at + gw);
          if (k == box::kLeftT && first_left_t < 0) first_left_t = r;
        }
        if (box::in_set(box::kinds_of({2, 3, 5, 6}), k)) close_cell(bottom_lefts, text, r, at, gw);
        // A template's bottom-right corner is not counted. A single drawn box gives 4 and a single
        // template box 3, so the template's side lines are checked in complete_form_fields.
        if (k == box::kBottomLeft || k == box::kTopRight || (k == box::kBottomRight && !from_template)) ++s.corners;
        if (k == box::kTopRight) s.right_edge = at;
        continue;
      }
      if (!from_template) continue;
      if (b == '<' || b == '^') {
        // The mark is blanked in the caller's text, which scan_form_lines keeps, so it does not
        // appear in the document when the lines are inserted.
        text[static_cast<std::size_t>(at)] = ' ';
        FormField f;
        f.marker_field = 1;
        f.top = r;
        f.left = at;
        if (b == '^') {
          f.closed = 1;
          f.bottom = r;
          f.right = at;
        }
        s.fields.push_back(f);
        ++s.counted;
      } else if (b == '>') {
        text[static_cast<std::size_t>(at)] = ' ';
        close_marker(r, at);
      } else if (s.right_edge < 0 || at < s.right_edge) {
        // Text at or beyond the last top-right corner stands beside the table and drops no cell.
        drop_cell_left_of(r, at);
      }
    }
    return table_line;
  }
};

}  // namespace

FormScan scan_form_lines(const FormLineReader& next_line, bool from_template, const box::BoxStyleTable& table) {
  FormScan s;
  Scanner scanner{s, from_template, table};
  int first_left_t = -1;
  std::string text;
  int r = 0;
  for (; next_line(text); ++r) {
    const bool table_line = scanner.scan_line(text, r, first_left_t);
    // Stored after scan_line has blanked the marks. For a drawn table this includes the line that
    // ends the scan.
    s.lines.push_back(text);
    if (!from_template && !table_line) {
      s.line_below = r;
      break;
    }
  }
  // The reader ran out first, so the line below is the one after the last line read.
  if (s.line_below < 0) s.line_below = r;
  // A table without a top-left corner starts at its first kLeftT; with neither this stays -1.
  if (s.table_top < 0) s.table_top = first_left_t;
  return s;
}

void complete_form_fields(FormScan& scan, const box::BoxStyleTable& table) {
  std::vector<FormField>& fields = scan.fields;
  const auto find_cell = [&](int line, int column) {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].box_cell && fields[i].holds(line, column)) return static_cast<int>(i);
    return -1;
  };
  // A marked field takes the place of the cell it lies in; the cell itself
  // then goes.
  using Key = std::tuple<int, int, int, int, int>;
  std::vector<std::pair<Key, FormField>> keyed;
  for (FormField& f : fields) {
    Key key{f.top, f.left, 0, 0, 0};
    if (f.marker_field) {
      // A cell at (2, 4) has the key (2, 4, 0, 0, 0), and a mark inside it at (3, 6) has (2, 4, 1,
      // 3, 6). The mark thus sorts right after its cell and before a cell at (2, 20).
      const int cell = find_cell(f.top, f.left);
      if (cell >= 0) key = Key{fields[cell].top, fields[cell].left, 1, f.top, f.left};
    }
    keyed.emplace_back(key, f);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = keyed[i].second;

  // Outside a plain four-cornered table a cell counts only between proper
  // side lines.
  if (scan.corners != 4) {
    const auto side_ok = [&](const std::string& line, int column) {
      const box::BoxGlyph g = glyph_at(line, column, table);
      // A place without a glyph passes, also one left of column 0; only a glyph of the wrong kind
      // drops the cell.
      return !g.found() || box::in_set(box::kinds_of({10, 4, 5, 6}), g.kind);
    };
    const int width = table.glyph_width(0);
    for (FormField& f : fields) {
      if (!f.box_cell || !f.closed) continue;
      // These rows index scan.lines, so this must run before load_form_fields shifts the fields.
      for (int line = f.top; line <= f.bottom && line < static_cast<int>(scan.lines.size()); ++line) {
        const std::string& text = scan.lines[static_cast<std::size_t>(line)];
        if (!side_ok(text, f.left - width) || !side_ok(text, f.right + 1)) f.dropped = 1;
      }
    }
  }
  for (const FormField& f : fields) {
    if (!f.marker_field) continue;
    // Looked up anew, because sorting has changed the indexes.
    const int cell = find_cell(f.top, f.left);
    if (cell >= 0) fields[static_cast<std::size_t>(cell)].dropped = 1;
  }
  // Fields without room go too: two edges on adjoining rows give a bottom one less than the top,
  // and two touching glyphs a right one less than the left.
  std::erase_if(fields, [](const FormField& f) {
    return f.dropped || !f.closed || f.bottom < f.top || f.right < f.left;
  });
}

int find_table_top() {
  Document* doc = current_document;
  if (!doc) return 0;
  commit_current_line();
  leave_command_line();
  if (!line_is_table_row()) return 0;
  while (doc->current_line > 0 && line_is_table_row()) goto_line_in_window(doc->current_line - 1);
  if (!line_is_table_row()) goto_line_in_window(doc->current_line + 1);
  return find_box_glyph_column(box::kinds_of({box::kTopLeft})) >= 0 ? 1 : -1;
}

std::string find_template_file(const std::string& name) {
  if (name.empty()) return {};
  std::error_code ec;
  const fs::path own(platform::name_to_system(name));
  // The name as given comes first, then the settings folder and its "table" folder, then the same
  // two places in the program folder. The first file found wins.
  if (fs::is_regular_file(own, ec)) return own.string();
  if (platform::is_absolute_path(name)) return {};
  for (const fs::path& folder : {platform::settings_folder(), platform::program_folder()}) {
    for (const fs::path& place : {folder, folder / "table"}) {
      const fs::path found = platform::find_in_folder(place, platform::name_to_system(name));
      if (!found.empty() && fs::is_regular_file(found, ec)) return found.string();
    }
  }
  return {};
}

namespace {

bool read_template_lines(const std::string& path, std::vector<std::string>& lines) {
  std::string bytes;
  if (!platform::read_whole_file(path, bytes)) return false;
  std::size_t start = 0;
  // A final line without a newline is still read, and a newline at the very end adds no empty
  // line.
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > static_cast<std::size_t>(LOAD_LINE_MAX_LENGTH)) line.resize(LOAD_LINE_MAX_LENGTH);
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

// The template's lines, marks blanked, go in before line at.
void insert_template_lines(Document& doc, int at, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  const int n = static_cast<int>(lines.size());
  // The range names the lines as they will stand: three lines put in at 10 cover 10 to 12.
  set_undo_range(&doc, at, at + n - 1, at, at);
  record_undo_step(UNDO_LINES_INSERTED);
  for (int i = 0; i < n; ++i) insert_line_text(doc, at + i, lines[static_cast<std::size_t>(i)]);
  adjust_marks_for_inserted_lines(&doc, at, n);
  go_to_line(doc, at);
}

}  // namespace

// Returns 0 with the fields stored and form mode on, -2 when the scan began no field, and -1 when
// there is no document or template or no field survived. After -2 the earlier fields still stand;
// after a -1 from the end of the method they are gone.
int load_form_fields(bool relative, bool from_template, const std::string& name) {
  Document* doc = current_document;
  if (!doc) return -1;
  form_state.from_template = false;
  std::vector<std::string> template_lines;
  if (from_template) {
    const std::string path = find_template_file(name);
    if (path.empty() || !read_template_lines(path, template_lines)) {
      error_number = ERR_BAD_FILE_NAME;
      return -1;
    }
  }
  commit_current_line();
  const int L = doc->current_line;
  FormScan scan;
  if (from_template) {
    std::size_t next = 0;
    scan = scan_form_lines(
        [&](std::string& line) {
          if (next >= template_lines.size()) return false;
          line = template_lines[next++];
          return true;
        },
        true);
  } else {
    int next = L;
    scan = scan_form_lines(
        [&](std::string& line) {
          if (next >= doc->line_count) return false;
          line = read_line_text(*doc, next++);
          return true;
        },
        false);
  }
  if (scan.counted == 0) return -2;
  leave_form_state();
  form_state.from_template = from_template;
  if (from_template && !relative) insert_template_lines(*doc, L, scan.lines);
  complete_form_fields(scan);
  // The template's table lies over the document's table at the cursor.
  const int shift = from_template && relative ? L - std::max(scan.table_top, 0) : L;
  int last_bottom = L;
  for (FormField& f : scan.fields) {
    f.top += shift;
    f.bottom += shift;
    last_bottom = std::max(last_bottom, f.bottom);
  }
  form_state.fields = std::move(scan.fields);
  form_state.document = doc;
  form_state.current = 0;
  form_state.corner_count = scan.corners;
  // For a template the last field's bottom is followed by the table's bottom edge and then the
  // line wanted: 30 gives 32.
  form_state.line_below_table =
      from_template ? std::min(last_bottom + 2, doc->line_count - 1) : std::min(L + scan.line_below, doc->line_count - 1);
  if (!form_state.fields.empty()) doc->flags |= DOC_FORM_MODE;
  if (from_template && !relative) doc->flags |= DOC_MODIFIED;
  if (form_state.fields.empty()) {
    // Cleared so that form_fields_ready does not accept an empty set when the document's form flag
    // is still on from before.
    form_state.document = nullptr;
    return -1;
  }
  return 0;
}
