/*
 * Turns the printer setting into one line of control codes and places it at the top of a document.
 * build_page_header drives the work: plan_page_header looks up the values and collects the codes
 * without touching the document, then a transform may number the lines or mark the title, and the
 * header is inserted or replaces the old one. number_program_lines also adds to the header, so the
 * length can be tested only after it. Lines are reached by seeking, so build_page_header notes the
 * current line first and seeks it again at the end.
 */
#include "editor/print/page_header.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/big5.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/marks.h"
#include "editor/links/document_links.h"
#include "editor/print/print_settings.h"
#include "editor/xml/big5_text.h"
#include "platform/paths.h"

int reserved_name_length = 0;

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// The frame code of a display name, or nothing.
std::string frame_code(const std::optional<std::string>& frame, const FrameCatalog& frames) {
  if (!frame || *frame == b5("無") || !frames.has_total) return {};
  for (const FrameEntry& f : frames.frames) {
    if (f.name != *frame) continue;
    const std::string path = frames.picture_folder + "/" + f.file;
    // The picture group ends at "]" and its file name at ";".
    if (path.find_first_of(";]") != std::string::npos) return {};
    return "~[G;" + path + ";300;300;300;300;-1];";
  }
  return {};
}

// Line n of the document (the current line's buffer is committed first).
std::string line_text(Document& doc, int n) {
  seek_line(doc, n);
  const unsigned char* r = current_record(doc);
  return r ? std::string(reinterpret_cast<const char*>(LineRecord::text(r)), LineRecord::read(r).length) : std::string();
}

void set_line_text(Document& doc, int n, std::string text) {
  // Codes or numbers put in front can make a line too long for the buffer; the end of the text is
  // then lost.
  if (text.size() > LINE_BUFFER_SIZE - 1) text.resize(big5::safe_cut(text, LINE_BUFFER_SIZE - 1));
  seek_line(doc, n);
  replace_line(doc, text.data(), static_cast<int>(text.size()));
}

bool begins_header(const std::string& line) { return line.compare(0, 2, "~{") == 0; }

}  // namespace

// The division drops the remainder: 29.7 gives 2970 * 1000 / 254 = 11692. Blanks around the number
// are allowed; other text after it, a negative value or one over 10000 gives no value.
std::optional<int> centimetres_to_thousandths(std::string_view cm) {
  const std::string text = trim(cm);
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(v) || v < 0 || v > 10000) return std::nullopt;
  // To 0.01 cm first, so that 2.54 cm is exactly 1000.
  const long long hundredths = std::llround(v * 100);
  return static_cast<int>(hundredths * 1000 / 254);
}

PageHeaderPlan plan_page_header(const SettingLookup& value, const FrameCatalog& frames) {
  PageHeaderPlan plan;
  std::string& h = plan.header;
  // 1. Paper.
  if (const auto number = value(b5("紙張/代碼"))) {
    if (*number == "256") {
      const std::string name = value(b5("紙張/名稱")).value_or("");
      if (name == b5("中一刀")) {
        h += "~{??256;5500;8500};";
      } else if (name == b5("支票")) {
        h += "~{??256;3346;6898};";
      } else {
        const auto height = centimetres_to_thousandths(value(b5("紙張/高")).value_or(""));
        const auto width = centimetres_to_thousandths(value(b5("紙張/寬")).value_or(""));
        if (height && width && *height > 0 && *width > 0)
          h += "~{??256;" + std::to_string(*height) + ";" + std::to_string(*width) + "};";
      }
    } else if (all_digits(*number)) {
      h += "~{??" + *number + "};";
    }
  }
  // 3. Scale: a percentage of 0 (or none) writes nothing. It goes before
  // the orientation: the print program starts the text's state afresh at
  // the scale's code, which would take back the direction set before it.
  if (const auto scale = value(b5("比例")); scale && scale->find('%') != std::string::npos) {
    // The code runs inversely to the percentage: 100% gives ~P180, 50% gives ~P360, and 70% gives
    // ~P257 with the fraction dropped.
    const int percent = std::atoi(scale->substr(0, scale->find('%')).c_str());
    if (percent > 0) h += "~P" + std::to_string(18000 / percent) + ";";
  }
  // 2. Orientation with the direction of the text.
  const std::string orientation = value(b5("方向")).value_or("");
  // The second letter comes out swapped in the code: V writes H and H writes V. An unknown or
  // absent value writes nothing and leaves upright false.
  if (orientation == "VV") h += "~J6H;";
  else if (orientation == "VH") h += "~J6V;";
  else if (orientation == "HV") h += "~J7H;";
  else if (orientation == "HH") h += "~J7V;";
  plan.upright = orientation == "VV" || orientation == "VH";
  // 4. Format.
  const auto format = value(b5("格式"));
  plan.program_format = format && *format == "PROGRAM";
  // 5-7. Page number and frame.
  static const char* const kPositions[] = {"上右", "上中", "上左", "下右", "下中", "下左"};
  // The index becomes the digit after FPAGE, so the order must stay: 一二三 gives ~[FPAGE2];.
  static const char* const kStyles[] = {"123   (半形)", "１２３(全形)", "一二三", "壹貳參", "一百二十三"};
  int position = -1;
  const std::string where = value(b5("簡易頁碼/位置")).value_or("");
  for (int i = 0; i < 6; ++i)
    if (where == b5(kPositions[i])) position = i;
  const std::string frame = frame_code(value(b5("頁框")), frames);
  if (value(b5("簡易頁碼/USE")).value_or("") == "ON" && !plan.program_format && position >= 0) {
    // Indexes 0 to 2 are the top positions and 3 to 5 the bottom ones; the remainder picks the
    // letter, so 下中 (4) gives ~{DT;~[JM];.
    h += position < 3 ? "~{UT;" : "~{DT;";
    h += std::string("~[J") + "RML"[position % 3] + "];";
    if (const auto size = value(b5("簡易頁碼/大小"))) h += "~" + *size + ";";
    h += "~[CF;" + value(b5("簡易頁碼/字型")).value_or(b5("細明體")) + "];";
    if (const auto before = value(b5("簡易頁碼/前接"))) h += *before;
    const std::string style = value(b5("簡易頁碼/樣式")).value_or("");
    for (int i = 0; i < 5; ++i)
      if (style == b5(kStyles[i])) h += "~[FPAGE" + std::to_string(i) + "];";
    if (const auto after = value(b5("簡易頁碼/後接"))) h += *after;
    // The frame shares the page number's group; when no page number is written, it gets a ~{UT;
    // group of its own below.
    h += frame;
    h += "};";
  } else if (!plan.program_format && !frame.empty()) {
    h += "~{UT;" + frame + "};";
  }
  // 8. Margins.
  static const char* const kSides[] = {"邊界/上", "邊界/下", "邊界/左", "邊界/右"};
  // The letters of TDLR follow the order of kSides: a top margin of 2.54 writes ~[MT;1000];. An
  // invalid length is skipped, but 0 is written.
  for (int i = 0; i < 4; ++i)
    if (const auto v = value(b5(kSides[i])))
      if (const auto t = centimetres_to_thousandths(*v)) h += std::string("~[M") + "TDLR"[i] + ";" + std::to_string(*t) + "];";
  // 9. Default font.
  const auto face = value(b5("預設字型/字型"));
  // Only a face or size that is set goes into the header; the fallbacks stay in the plan for the
  // title's codes.
  if (face) h += "~[CF;" + *face + "];";
  plan.default_face = face.value_or(b5("標楷體"));
  const auto size = value(b5("預設字型/字型大小"));
  if (size) h += "~" + *size + ";";
  plan.default_size = size.value_or("T24");
  if (const auto lines = value(b5("預設字型/行距"))) h += "~L" + *lines + ";";
  if (const auto chars = value(b5("預設字型/字距"))) h += "~X" + *chars + ";";
  // 10. Tray.
  if (const auto tray = value(b5("紙匣"))) h += "~{SOURCE;" + *tray + "};";
  // 11. Automatic title.
  if (!plan.program_format)
    if (const auto title = value(b5("自動標題")); title && *title != "OFF") {
      h += b5("~{!自動標題;") + *title + "};";
      plan.auto_title_face = *title;
    }
  // 12. The format, as a note for reading the header back.
  std::string format_name = "WORD";
  for (const char* f : {"WORD", "DOS", "PROGRAM", "USER"})
    if (format && platform::equals_ignore_case(*format, f)) format_name = f;
  h += b5("~{!格式;") + format_name + "};";
  return plan;
}

// The first pass copies the lines and notes which special characters they hold; the second writes
// each back with its number in front. Numbers start at 1 and are padded with zeros to the width of
// the highest: with 120 lines the first begins "001:  ".
void number_program_lines(Document& d, int first, bool upright, std::string& header) {
  Document* doc = &d;
  const int count = doc->line_count - first;
  if (count <= 0) return;
  const int width = static_cast<int>(std::to_string(count).size());
  bool has_tilde = false, has_grave = false;
  std::vector<std::string> lines;
  for (int n = first; n < doc->line_count; ++n) {
    lines.push_back(line_text(*doc, n));
    has_tilde = has_tilde || lines.back().find('~') != std::string::npos;
    has_grave = has_grave || lines.back().find('`') != std::string::npos;
  }
  for (int k = 0; k < count; ++k) {
    std::string number = std::to_string(k + 1);
    number.insert(0, static_cast<std::size_t>(width) - number.size(), '0');
    set_line_text(*doc, first + k, number + ":  " + lines[static_cast<std::size_t>(k)]);
  }
  const int title_width = upright ? 84 : 120;
  // A longer name uses up blanks: upright with a length of 12 leaves 84 - 37 - 12 = 35. The
  // minimum of 1 also keeps the count from going negative.
  const int blanks = std::max(1, title_width - 37 - reserved_name_length);
  header += "~{UT;~[JM];~T22;~U2; ~[FNAMEL];  Date:~[FDATE;yyyy/MM/dd];  Time:~[FTIME;hh:mm:ss];" +
            std::string(static_cast<std::size_t>(blanks), ' ') + "Page ~[FPAGE0]; ~U1;};";
  // Written only when the text holds a ~, the character that begins control codes; the code names
  // ` unless a line holds one, then ^.
  if (has_tilde) header += std::string("~~") + (has_grave ? '^' : '`') + ";";
}

// The title is the first block of non-blank lines from first on. Its first line gets the title
// codes, the others are only trimmed, and the blank line ending the block takes the codes of the
// default font. A block that runs to the end of the document gets no closing codes.
void mark_auto_title(Document& d, int first, const std::string& title_face, const std::string& default_face,
                     const std::string& default_size) {
  Document* doc = &d;
  // The leading letter is skipped and the number doubled: T24 gives 48, written as T48.
  const int title_size = 2 * std::atoi(default_size.c_str() + (default_size.empty() ? 0 : 1));
  int n = first;
  while (n < doc->line_count && trim(line_text(*doc, n)).empty()) ++n;
  if (n >= doc->line_count) return;
  set_line_text(*doc, n, "~[JM][CF;" + title_face + "]T" + std::to_string(title_size) + ";" + trim(line_text(*doc, n)));
  for (++n; n < doc->line_count; ++n) {
    const std::string text = trim(line_text(*doc, n));
    if (text.empty()) {
      set_line_text(*doc, n, "~[JL][CF;" + default_face + "]" + default_size + ";");
      return;
    }
    set_line_text(*doc, n, text);
  }
}

int build_page_header(Document& d, bool rewrite) {
  Document* doc = &d;
  const bool current = doc == current_document;
  // Edits still in the current line's buffer must reach the document before its lines are read.
  if (current) commit_current_line();
  const int keep = doc->current_line;
  const FrameCatalog frames = read_frame_catalog();
  PageHeaderPlan plan = plan_page_header([](std::string_view path) { return setting_value(path); }, frames);
  const bool has_header = begins_header(line_text(*doc, 0));
  // A header the document already has is no text to transform.
  const int first = has_header ? 1 : 0;
  if (!rewrite) {
    // At most one of the two transforms runs, since the plan sets no title face for the PROGRAM
    // format.
    if (plan.auto_title_face) mark_auto_title(*doc, first, *plan.auto_title_face, plan.default_face, plan.default_size);
    if (plan.program_format) number_program_lines(*doc, first, plan.upright, plan.header);
  }
  // The final separator goes before the length test, so it does not count towards the limit.
  if (!plan.header.empty() && plan.header.back() == ';') plan.header.pop_back();
  if (plan.header.size() > PAGE_HEADER_LIMIT) {
    seek_line(*doc, keep);
    if (current) load_current_line(*doc);
    set_error_detail(b5("頁首設定太長"));
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  if (!has_header) {
    seek_line(*doc, 0);
    insert_line(*doc, plan.header.data(), static_cast<int>(plan.header.size()));
    if (current) adjust_marks_for_inserted_lines(doc, 0, 1);
  } else if (rewrite) {
    set_line_text(*doc, 0, plan.header);
  }
  seek_line(*doc, keep);
  if (current) load_current_line(*doc);
  return 0;
}
