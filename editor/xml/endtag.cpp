// [endtag]: types the closing tag of the nearest element still open before
// the cursor, while the user types HTML or XML in a document.
#include <string>
#include <vector>

#include "editor/core/errors.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/typing_basics.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/xml/big5_text.h"
#include "editor/xml/xml_commands.h"
#include "editor/xml/xml_tree.h"
#include "platform/paths.h"

namespace {

// The lines from the first to the cursor's, the cursor's cut at the cursor.
std::vector<std::string> text_before_cursor(Document& doc) {
  // Writes the line being edited back to the store, so that the records read below include what
  // was just typed.
  commit_current_line();
  // Line and column are saved before the walk moves the document's position; the line is restored
  // at the end.
  const int keep = doc.current_line;
  const int column = doc.cursor_column;
  std::vector<std::string> lines;
  seek_line(doc, 0);
  for (int n = 0; n <= keep; ++n) {
    if (n > 0) next_line(doc);
    const unsigned char* r = current_record(doc);
    std::string text = r ? std::string(reinterpret_cast<const char*>(LineRecord::text(r)), LineRecord::read(r).length)
                         : std::string();
    // A cursor beyond the end of its line leaves the text whole.
    if (n == keep && static_cast<std::size_t>(column) < text.size()) text.resize(static_cast<std::size_t>(column));
    lines.push_back(std::move(text));
  }
  seek_line(doc, keep);
  load_current_line(doc);
  return lines;
}

// The name of the tag whose "<" is at text[at]: up to a blank or ">", at
// most 64 characters.
std::string tag_name_at(const std::string& text, std::size_t at) {
  // For "</b>" the result is "/b" and for "<p class=x>" it is "p". Big5 pairs are stepped over
  // whole, so the limit does not split one; a pair begun at the 64th byte makes the name 65 bytes
  // long.
  std::size_t end = at + 1;
  while (end < text.size() && text[end] != ' ' && text[end] != '>' && end - at - 1 < 64)
    end += static_cast<unsigned char>(text[end]) >= 0x80 && end + 1 < text.size() ? 2 : 1;
  return text.substr(at + 1, end - at - 1);
}

}  // namespace

int cmd_endtag(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  const std::vector<std::string> lines = text_before_cursor(*doc);
  // Reading backwards, a closing tag lowers depth and an opening one raises it, so 0 is reached at
  // the first element without its closing tag. In "<p><b>x</b>" the steps are /b to -2, b to -1, p
  // to 0, and the name is p.
  int depth = -1;
  bool seen_close_mark = false;
  bool self_closing = false;
  bool in_script = false;
  std::string name;
  for (std::size_t ln = lines.size(); ln-- > 0 && name.empty();) {
    const std::string& text = lines[ln];
    // Going by single bytes works because the second byte of a Big5 character is at least 0x40,
    // above "<", ">" and "/".
    for (std::size_t i = text.size(); i-- > 0;) {
      const char c = text[i];
      if (c == '>') {
        seen_close_mark = true;
        self_closing = i > 0 && text[i - 1] == '/';
        continue;
      }
      if (c != '<') continue;
      // A "<" met before any ">" means the cursor stands inside that tag.
      if (!seen_close_mark) {
        editor_host().message_box_ok(b5("不能插入在tag中"), "");
        return 0;
      }
      if (self_closing) {
        self_closing = false;
        continue;
      }
      // Comments and DOCTYPE lines open no element.
      if (i + 1 < text.size() && text[i + 1] == '!' && !in_script) continue;
      const std::string tag = tag_name_at(text, i);
      if (in_script) {
        if (platform::equals_ignore_case(tag, "script")) in_script = false;
        continue;
      }
      // Backwards the closing tag comes first: from here to the opening script tag all markup is
      // ignored, and depth is untouched because the pair balances.
      if (platform::equals_ignore_case(tag, "/script")) {
        in_script = true;
        continue;
      }
      if (!tag.empty() && tag[0] == '/') {
        --depth;
      } else if (!is_html_empty_element(tag)) {
        if (++depth == 0) {
          name = tag;
          break;
        }
      }
    }
  }
  if (name.empty()) {
    editor_host().message_box_ok(b5("找不到對應的tag"), "");
    return 0;
  }
  const std::string closing = "</" + name + ">";
  // Stops at the first typing error, which can leave the tag partly typed.
  for (std::size_t i = 0; i < closing.size() && error_number == 0; ++i) {
    const auto c = static_cast<unsigned char>(closing[i]);
    // Both bytes of a Big5 character are typed in one call, so the extra step skips the second.
    if (c >= 0x80 && i + 1 < closing.size()) {
      type_big5_pair(c, static_cast<unsigned char>(closing[i + 1]));
      ++i;
    } else {
      type_character(c, 0);
    }
  }
  editor_host().repaint_current_line();
  return 0;
}
