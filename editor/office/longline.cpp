/*
 * Joins the wrapped lines of a text into paragraphs in two passes. classify_long_lines first gives
 * each line a kind from its length, blanks, header and last character; long_line_text then walks
 * the lines with the kinds of both neighbours and decides where indent codes and line ends go.
 * long_lines cuts that result into lines again, while cmd_longline writes it to a file.
 */
#include "editor/office/longline.h"

#include <algorithm>
#include <string_view>

#include "common/box_style.h"
#include "editor/core/errors.h"
#include "editor/boxes/box_drawing.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/paragraph_headers.h"
#include "editor/core/host.h"
#include "editor/links/document_lines.h"
#include "editor/links/document_links.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/folders.h"

namespace {

// Start and end combine by bits: 3 | 4 is 7, so a paragraph that starts and ends on one line has
// the same kind as a line standing alone.
constexpr int KIND_EMPTY = 1, KIND_TABLE = 2, KIND_START = 3, KIND_END = 4, KIND_ALONE = 7;

int leading_blanks(const std::string& s) {
  int n = 0;
  while (n < static_cast<int>(s.size()) && s[static_cast<std::size_t>(n)] == ' ') ++n;
  return n;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool is_continuation(int kind) { return kind == 0 || kind == KIND_END; }

}  // namespace

std::vector<LongLineRecord> classify_long_lines(const std::vector<std::string>& lines) {
  static const std::string stops[] = {platform::utf8_to_big5("。"), platform::utf8_to_big5("？"),
                                      platform::utf8_to_big5("！"), platform::utf8_to_big5("：")};
  static const std::string comma = platform::utf8_to_big5("，");
  std::size_t m = 0;
  // The text's width m is the longest of the first 40 lines, in bytes; longer lines further down
  // do not change it.
  for (std::size_t n = 0; n < lines.size() && n < 40; ++n) m = std::max(m, lines[n].size());
  std::vector<LongLineRecord> out(lines.size());
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    LongLineRecord& r = out[n];
    r.blanks = leading_blanks(line);
    const std::size_t length = line.size();
    if (length == 0) {
      r.kind = KIND_EMPTY;
      continue;
    }
    if (editor_box_styles().find_kind(line, box::kTableRowKinds) >= 0) {
      r.kind = KIND_TABLE;
      continue;
    }
    int body = 0, header = 0;
    if (detect_paragraph_header(line.data(), static_cast<int>(length), &body, &header) != HEADER_NONE) {
      r.kind = KIND_START;
      r.hanging = body;
      r.indent = header;
    }
    // A line of exactly m bytes counts as full and may have been wrapped right after the mark, so
    // its closing mark does not end the paragraph.
    const bool stop = length >= 2 && length != m &&
                      std::any_of(std::begin(stops), std::end(stops), [&](const std::string& t) { return ends_with(line, t); });
    if (stop) {
      r.kind |= KIND_END;
    } else if ((length <= m * 4 / 5 || (m > 30 && static_cast<std::size_t>(r.blanks) > m / 4)) &&
               !ends_with(line, comma)) {
      // With m = 80, a line of up to 64 bytes, or one with more than 20 leading blanks, stands
      // alone unless it ends in a comma, which shows that the sentence goes on. Header positions
      // found above are replaced.
      r.kind = KIND_ALONE;
      r.hanging = 0;
      r.indent = r.blanks;
    } else if (n > 0 && (out[n - 1].kind == KIND_EMPTY || out[n - 1].kind == KIND_TABLE)) {
      r.kind = KIND_START;
    }
  }
  return out;
}

std::string long_line_text(const std::vector<std::string>& lines, int u) {
  const std::vector<LongLineRecord> kinds = classify_long_lines(lines);
  std::string out;
  // Positions count from 1. A header at column 2 with its text at column 4 gives, at 64 units,
  // "~[PL;257];~[PI;-129];": the left edge at the text, the first line drawn back.
  const auto indent_codes = [&](int left, int first, bool negative) {
    out += "~[PL;" + std::to_string(left * u + 1) + "];~[PI;" + (negative ? "-" : "") +
           std::to_string(first * u + 1) + "];";
  };
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const LongLineRecord& r = kinds[n];
    const int p = n == 0 ? 0 : kinds[n - 1].kind;
    const std::string_view text = std::string_view(lines[n]).substr(static_cast<std::size_t>(r.blanks));
    // An open paragraph (a continuation or an unfinished start) ends first.
    const bool open = n > 0 && (p == 0 || p == KIND_START);
    if (r.kind == KIND_EMPTY) {
      // After an open paragraph this line end only closes it; after a closed one it makes an empty
      // line.
      out += "\r\n";
      continue;
    }
    if (r.kind == KIND_TABLE) {
      if (open) out += "\r\n";
      out += lines[n] + "\r\n";
      continue;
    }
    bool continuation = is_continuation(r.kind);
    if (!continuation) {
      if (open) out += "\r\n";
      if (r.indent < r.hanging) indent_codes(r.hanging, r.hanging - r.indent, true);
      else if (r.hanging == 0 && r.indent == 0 && r.blanks > 0) continuation = true;
      else indent_codes(r.hanging, r.indent, false);
    }
    if (continuation && n + 1 < lines.size() && is_continuation(kinds[n + 1].kind)) {
      const int next_blanks = kinds[n + 1].blanks;
      const bool after_break = n == 0 || p == KIND_EMPTY || (p & KIND_END) != 0;
      // A line set deeper than the next is a paragraph's first line: 4 blanks before a line with
      // none give a left edge of 0 columns and a first indent of 4.
      if (r.blanks > next_blanks) {
        if (n > 0 && (p & KIND_END) == 0) out += "\r\n";
        indent_codes(next_blanks, r.blanks - next_blanks, false);
      } else if (r.blanks == next_blanks && after_break) {
        out += "~[PL;" + std::to_string(r.blanks * u + 1) + "];~[PI;1];";
      }
    }
    out.append(text);
    // Kinds 0 and 3 get no line end, so the next line's text joins on directly with nothing
    // between.
    if (r.kind & KIND_END) out += "\r\n";
  }
  return out;
}

std::vector<std::string> long_lines(const std::vector<std::string>& lines, int unit) {
  const std::string text = long_line_text(lines, unit);
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    // A last piece without CR LF is kept as a line, while a text ending in CR LF adds no empty
    // line after it.
    if (end == std::string::npos) {
      out.push_back(text.substr(at));
      break;
    }
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

int cmd_longline(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  const std::string text = long_line_text(document_lines(*doc), 64);
  const std::filesystem::path target = platform::temp_folder() / "_qx.tmp";
  // A failed write returns before the cursor is moved, so the view goes to the top only after
  // success.
  if (!platform::write_file_atomically(target, text)) {
    error_number = ERR_CANNOT_WRITE_FILE;
    return -1;
  }
  commit_current_line();
  leave_command_line();
  goto_line_in_window(0);
  goto_column(0);
  editor_host().redraw_window();
  return 0;
}
