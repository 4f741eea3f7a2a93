#include "editor/xml/xml_reader.h"

#include "common/big5.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool high_bit(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// The bytes of the character at s[i]: a lead byte and a trail byte, else
// one byte, so that a half character before "<", ">" or a quote leaves
// that mark to the markup.
std::size_t char_size(std::string_view s, std::size_t i) {
  return high_bit(s[i]) && i + 1 < s.size() && big5::is_trail(s[i + 1]) ? 2 : 1;
}

bool ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// One line of the file: where it starts, its text without its line end,
// and where the next begins. LF ends a line, a CR before it belongs to the
// line end, and a last line without a line end keeps all its characters.
// Lines are found one at a time as the reader walks on: a file of bare line
// feeds costs no table of its lines.
struct Line {
  std::size_t start = 0;
  std::string_view text;
  std::size_t next = 0;
};

Line line_at(std::string_view bytes, std::size_t at) {
  Line l;
  l.start = at;
  if (at >= bytes.size()) {
    l.next = bytes.size();
    return l;
  }
  std::size_t end = bytes.find('\n', at);
  l.next = end == std::string_view::npos ? bytes.size() : end + 1;
  if (end == std::string_view::npos) end = bytes.size();
  std::size_t stop = end;
  if (stop > at && bytes[stop - 1] == '\r') --stop;
  l.text = bytes.substr(at, stop - at);
  return l;
}

class Reader {
 public:
  Reader(std::string_view bytes, Line first_line, std::size_t first_column, XmlDocument& doc)
      : bytes_(bytes), line_(first_line), pos_(first_column), doc_(doc) {}

  XmlReadResult run() {
    XmlReadResult r;
    while (r.code == 0 && has_line()) {
      const std::string_view line = line_.text;
      if (pos_ >= line.size()) {
        next_line();
        continue;
      }
      if (in_comment_) {
        const std::size_t close = line.find("-->", pos_);
        pos_ = close == std::string_view::npos ? line.size() : close + 3;
        if (close != std::string_view::npos) in_comment_ = false;
        continue;
      }
      const char c = line[pos_];
      if (c == '<') {
        new_line_ = false;
        collecting_ = false;
        if (line.substr(pos_, 4) == "<!--") {
          in_comment_ = true;
          doc_.lost_text = true;  // comments have no place in the tree
          pos_ += 4;
        } else if (pos_ + 1 < line.size() && line[pos_ + 1] == '/') {
          closing_tag(r);
        } else {
          opening_tag(r);
        }
        continue;
      }
      take_text_char(r);
    }
    if (r.code == 0 && in_comment_) doc_.incomplete = true;
    if (depth_ > 0) doc_.incomplete = true;  // the file ended inside an element
    if (r.code != 0) doc_.incomplete = true;
    r.end_node = current_;
    return r;
  }

 private:
  bool has_line() const { return line_.start < bytes_.size(); }

  void next_line() {
    line_ = line_at(bytes_, line_.next);
    pos_ = 0;
    if (has_line()) {
      const std::string_view line = line_.text;
      while (pos_ < line.size() && is_blank(line[pos_])) ++pos_;
    }
    new_line_ = true;
  }

  // One character (a Big5 pair whole) of text between tags.
  void take_text_char(XmlReadResult& r) {
    const std::string_view line = line_.text;
    const char c = line[pos_];
    const std::size_t n = char_size(line, pos_);
    if (collecting_) {
      if (new_line_ && ((!text_.empty() && high_bit(text_.back()) && high_bit(c)) || ascii_alnum(c))) text_ += ' ';
      text_.append(line.substr(pos_, n));
      if (text_.size() > XML_TEXT_LIMIT) fail(r, XML_TOO_LONG, "text");
    } else if (!is_blank(c)) {
      doc_.lost_text = true;  // text after a closing tag or a comment
    }
    new_line_ = false;
    pos_ += n;
  }

  void fail(XmlReadResult& r, int code, std::string detail) {
    r.code = code;
    r.detail = std::move(detail);
  }

  void closing_tag(XmlReadResult& r) {
    const std::string_view line = line_.text;
    const std::size_t close = line.find('>', pos_);
    const std::string_view raw =
        line.substr(pos_ + 2, close == std::string_view::npos ? std::string_view::npos : close - pos_ - 2);
    const std::string name(trim(raw));
    pos_ = close == std::string_view::npos ? line.size() : close + 1;
    const std::string text(trim(text_));
    text_.clear();
    if (!current_ || close == std::string_view::npos || name != current_->tag) {
      fail(r, XML_BAD_CLOSING_TAG, name);
      return;
    }
    if (!text.empty()) current_->text = text;
    --depth_;
    if (current_->parent) current_ = current_->parent;
  }

  // The attribute text of an opening tag up to its ">", over line ends
  // joined as text is; false when the file ends first.
  bool attribute_text(std::string& out) {
    for (;;) {
      const std::string_view line = line_.text;
      while (pos_ < line.size()) {
        const char c = line[pos_];
        if (c == '>') {
          ++pos_;
          return true;
        }
        const std::size_t n = char_size(line, pos_);
        new_line_ = false;
        out.append(line.substr(pos_, n));
        pos_ += n;
      }
      if (line_.next >= bytes_.size()) return false;
      next_line();
      // A line end between attributes stands for a blank.
      if (!out.empty() && !is_blank(out.back())) out += ' ';
    }
  }

  // Parses "a=1 b='x y' c" into the node's attributes; false when a name
  // is too long.
  static bool parse_attributes(std::string_view s, XmlNode& node) {
    std::size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && is_blank(s[i])) ++i;
      if (i >= s.size()) break;
      const std::size_t name_start = i;
      while (i < s.size() && s[i] != '=' && !is_blank(s[i])) i += char_size(s, i);
      auto attr = std::make_unique<XmlAttribute>();
      attr->name = std::string(s.substr(name_start, i - name_start));
      if (attr->name.size() > XML_NAME_LIMIT) return false;
      std::size_t after = i;
      while (after < s.size() && is_blank(s[after])) ++after;
      if (after < s.size() && s[after] == '=') {
        i = after + 1;
        while (i < s.size() && is_blank(s[i])) ++i;
        const std::size_t value_start = i;
        if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
          const char quote = s[i];
          ++i;
          while (i < s.size() && s[i] != quote) i += char_size(s, i);
          if (i < s.size()) ++i;  // the closing quote
        } else {
          while (i < s.size() && !is_blank(s[i])) i += char_size(s, i);
        }
        attr->value = std::string(s.substr(value_start, i - value_start));
      }
      if (!attr->name.empty() || attr->value) node.attributes.push_back(std::move(attr));
    }
    return true;
  }

  void opening_tag(XmlReadResult& r) {
    const std::string_view line = line_.text;
    std::size_t i = pos_ + 1;
    while (i < line.size() && !is_blank(line[i]) && line[i] != '>') i += char_size(line, i);
    std::string name(line.substr(pos_ + 1, i - pos_ - 1));
    pos_ = i;
    std::string attributes;
    if (pos_ < line.size() && line[pos_] == '>') {
      ++pos_;
    } else if (!attribute_text(attributes)) {
      fail(r, XML_BAD_CLOSING_TAG, name);  // the file ends inside the tag
      return;
    }
    bool empty = false;
    if (!name.empty() && name.back() == '/') {
      empty = true;
      name.pop_back();
    }
    std::string_view attr_text = trim(attributes);
    if (!attr_text.empty() && attr_text.back() == '/') {
      empty = true;
      attr_text.remove_suffix(1);
      attr_text = trim(attr_text);
    }
    if (name.size() > XML_NAME_LIMIT) {
      fail(r, XML_TOO_LONG, name.substr(0, XML_NAME_LIMIT) + "...");
      return;
    }
    if (name.empty()) {
      fail(r, XML_BAD_CLOSING_TAG, name);
      return;
    }
    auto node = std::make_unique<XmlNode>();
    node->document = &doc_;
    node->tag = name;
    if (empty) node->flags |= XML_EMPTY_ELEMENT;
    if (!parse_attributes(attr_text, *node)) {
      fail(r, XML_TOO_LONG, name);
      return;
    }
    XmlNode* made = node.get();
    if (!doc_.root) {
      doc_.root = std::move(node);
      html_ = platform_html(made->tag);
    } else {
      if (depth_ == 0) doc_.lost_text = true;  // markup after the root element
      XmlNode* parent = current_ ? current_ : doc_.root.get();
      made->parent = parent;
      parent->children.push_back(std::move(node));
    }
    if (!empty && html_ && is_html_empty_element(made->tag)) made->flags |= XML_HTML_VOID;
    const bool stays_open = !(made->flags & XML_NEVER_CLOSED);
    if (stays_open) {
      if (depth_ >= XML_DEPTH_LIMIT) {
        fail(r, XML_TOO_LONG, "nesting");
        return;
      }
      current_ = made;
      ++depth_;
    } else if (!current_) {
      current_ = made;  // an empty root
    }
    if (!trim(text_).empty()) doc_.lost_text = true;  // text before a child element
    text_.clear();
    collecting_ = true;
    new_line_ = false;
  }

  static bool platform_html(std::string_view tag) {
    return tag.size() == 4 && (tag[0] | 0x20) == 'h' && (tag[1] | 0x20) == 't' && (tag[2] | 0x20) == 'm' &&
           (tag[3] | 0x20) == 'l';
  }

  std::string_view bytes_;
  Line line_;
  std::size_t pos_;
  XmlDocument& doc_;
  XmlNode* current_ = nullptr;
  int depth_ = 0;
  bool html_ = false;
  bool in_comment_ = false;
  bool collecting_ = false;
  bool new_line_ = false;
  std::string text_;
};

}  // namespace

XmlReadResult read_xml_document(std::string_view bytes, XmlDocument& doc) {
  doc.root.reset();
  doc.prolog.clear();
  doc.incomplete = false;
  doc.lost_text = false;
  XmlReadResult r;
  for (Line l = line_at(bytes, 0); l.start < bytes.size(); l = line_at(bytes, l.next)) {
    if (l.text.size() > XML_LINE_LIMIT) {
      r.code = XML_TOO_LONG;
      r.detail = "line";
      doc.incomplete = true;
      return r;
    }
  }
  const auto has = [&](const Line& l) { return l.start < bytes.size(); };
  Line first{bytes.size(), {}, bytes.size()};
  std::size_t column = 0;
  Line doctype = first;
  {
    Line l = line_at(bytes, 0);
    for (int i = 0; has(l) && i < 32; ++i, l = line_at(bytes, l.next)) {
      if (l.text.substr(0, 9) == "<!DOCTYPE") {
        doctype = l;
        break;
      }
    }
  }
  if (has(doctype)) {
    const std::string_view line = doctype.text;
    std::size_t end = 10;
    while (end < line.size() && line[end] != ' ' && line[end] != '>') ++end;
    const std::string_view word = line.size() > 10 ? line.substr(10, end - 10) : std::string_view();
    if (word.empty()) {
      r.code = XML_DOCTYPE_WITHOUT_ROOT;
      doc.incomplete = true;
      return r;
    }
    const std::string opening = "<" + std::string(word);
    for (Line l = line_at(bytes, doctype.next); has(l); l = line_at(bytes, l.next)) {
      const std::size_t at = l.text.find(opening);
      if (at != std::string_view::npos) {
        first = l;
        column = at;
        break;
      }
    }
  } else {
    for (Line l = line_at(bytes, 0); has(l); l = line_at(bytes, l.next)) {
      const std::size_t at = l.text.find('<');
      if (at == std::string_view::npos) continue;
      const char after = at + 1 < l.text.size() ? l.text[at + 1] : '\0';
      if (after != '!' && after != '?') {
        first = l;
        column = at;
        break;
      }
    }
  }
  if (!has(first)) {
    r.code = XML_NO_ROOT;
    doc.incomplete = true;
    return r;
  }
  doc.prolog = std::string(bytes.substr(0, first.start));
  // Whatever stands before the root's "<" on its line has no place either.
  if (!trim(first.text.substr(0, column)).empty()) doc.lost_text = true;
  Reader reader(bytes, first, column, doc);
  return reader.run();
}
