/*
 * Lays a paragraph's text out between given indents and a right margin, working on strings alone
 * and never on the document. layout_paragraph feeds the source lines in order to a Layout, which
 * splits them into words, decides on a blank between neighbours and closes a line when the next
 * word no longer fits. With the justify bit set, each closed line except the paragraph's last is
 * then widened by justify_line. The mode bits, the punctuation set and the marker hook are globals
 * read during the layout, so they must be set beforehand.
 */
#include "editor/reflow/reflow_layout.h"

#include <algorithm>
#include <cctype>
#include <cstring>

int reflow_mode = REFLOW_LATIN_BLANK;
// While this is null no markers are recognised and text splits by the ordinary rules.
ReflowMarkerLength reflow_marker_length = nullptr;

// 。；，：？！、
std::string fullwidth_punctuation = "\xA1\x43\xA1\x46\xA1\x41\xA1\x47\xA1\x48\xA1\x49\xA1\x42";

namespace {

// No line is made longer than this, whatever the margin.
constexpr int LONGEST_LINE = 4095;

bool is_lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// strchr also finds the terminating zero, so a zero byte has to be ruled out first.
bool ascii_punct(char c) { return c != 0 && std::strchr(",.;:?!", c) != nullptr; }

struct BreakEntry {
  const char* text;
  int weight;
};
// A higher weight receives its extra blank earlier. The last three entries include a blank, so the
// point in "3.5" is no break.
constexpr BreakEntry ASCII_BREAKS[] = {{",", 200}, {":", 199}, {"?", 198}, {"!", 197}, {")", 196},
                                       {". ", 50}, {"; ", 49}, {"- ", 48}};

}  // namespace

void set_fullwidth_punctuation(const std::string& text) {
  // Only a text of seven whole two-byte characters replaces the built-in set.
  if (text.size() < 14) return;
  for (std::size_t i = 0; i < 14; i += 2)
    if (!is_lead(static_cast<unsigned char>(text[i]))) return;
  fullwidth_punctuation = text.substr(0, 14);
}

bool is_fullwidth_punctuation(const std::string& word) {
  if (word.size() < 2) return false;
  for (std::size_t i = 0; i + 1 < fullwidth_punctuation.size(); i += 2)
    if (word[0] == fullwidth_punctuation[i] && word[1] == fullwidth_punctuation[i + 1]) return true;
  return false;
}

bool ends_sentence(const std::string& line) {
  std::size_t e = line.find_last_not_of(' ');
  // A line whose only text is one byte in column 0 never counts as a sentence end.
  if (e == std::string::npos || e == 0) return false;
  // Second bytes in Big5 start at 0x40, above all four of these marks, so half a character cannot
  // be mistaken for one of them.
  if (std::strchr(".:!?", line[e])) return true;
  // 。！？」』：
  static const char* const ends[] = {"\xA1\x43", "\xA1\x49", "\xA1\x48", "\xA1\x76", "\xA1\x7A", "\xA1\x47"};
  if (e < 1) return false;
  const std::string last = line.substr(e - 1, 2);
  for (const char* s : ends)
    if (last == s) return true;
  return false;
}

// Blanks and zero bytes separate words and are dropped, but each word keeps its column. Each Big5
// character is a word by itself: "ab中 c" gives ab at 0, the character at 2 and c at 5.
std::vector<ReflowWord> split_reflow_words(const std::string& line) {
  std::vector<ReflowWord> words;
  const std::size_t n = line.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == ' ' || c == 0) {
      ++i;
      continue;
    }
    ReflowWord w;
    w.start = static_cast<int>(i);
    // The marker hook is asked first, so a marker stays one word even where the rules below would
    // split it.
    const int marker = reflow_marker_length ? reflow_marker_length(line, static_cast<int>(i)) : 0;
    if (marker > 0) {
      w.text = line.substr(i, static_cast<std::size_t>(marker));
      i += static_cast<std::size_t>(marker);
    } else if (is_lead(c) && i + 1 < n && line[i + 1] != ' ' && line[i + 1] != 0) {
      w.text = line.substr(i, 2);
      w.big5 = true;
      i += 2;
    } else {
      // An ASCII run; a stray lead byte (before a blank or at the end) rides
      // along with it as one byte.
      std::size_t j = i;
      while (j < n && line[j] != ' ' && line[j] != 0) {
        const unsigned char d = static_cast<unsigned char>(line[j]);
        if (is_lead(d) && j + 1 < n && line[j + 1] != ' ' && line[j + 1] != 0) {
          if (j == i) ++j;  // cannot happen: handled above
          break;
        }
        ++j;
      }
      w.text = line.substr(i, j - i);
      i = j;
    }
    words.push_back(std::move(w));
  }
  return words;
}

namespace {

bool begins_with(const std::string& s, char c) { return !s.empty() && s.front() == c; }
bool ends_with(const std::string& s, char c) { return !s.empty() && s.back() == c; }

// 「（」 and 「）」
const std::string OPEN_PAREN = "\xA1\x5D";
const std::string CLOSE_PAREN = "\xA1\x5E";

// Whether a blank goes between the word just laid out and the next one.
bool blank_between(const ReflowWord& cur, const ReflowWord& next, int out_length, int other_indent) {
  const int mode = reflow_mode;
  // Outside aligned mode, no blank goes before ASCII punctuation or on either side of full-width
  // punctuation.
  if (!(mode & REFLOW_ALIGNED) &&
      (ascii_punct(next.text[0]) || (next.big5 && is_fullwidth_punctuation(next.text)) ||
       (cur.big5 && is_fullwidth_punctuation(cur.text))))
    return false;
  if (ends_with(cur.text, '(') || begins_with(next.text, ')')) return false;
  if (cur.text == OPEN_PAREN || cur.text == CLOSE_PAREN || next.text == CLOSE_PAREN) return false;
  const bool cur_ascii = !cur.big5, next_ascii = !next.big5;
  if ((mode & REFLOW_LATIN_BLANK) && (next_ascii || cur_ascii)) return true;
  if (!(mode & REFLOW_LATIN_BLANK) && next.big5 && cur_ascii && ascii_punct(cur.text[0])) return true;
  // Keeps Big5 characters on even columns counted from the indent: with indent 0 and 5 bytes laid
  // out, a blank moves the character from column 5 to 6.
  if ((mode & REFLOW_ALIGNED) && next.big5 && ((out_length - other_indent) % 2 != 0)) return true;
  if (begins_with(next.text, '(') || begins_with(cur.text, ')')) return true;
  return cur_ascii && next_ascii;
}

// Whether a blank goes where a new source line joins the text laid out:
// always, except between two Big5 characters, and, without the blank
// between Chinese and Latin text, after a Big5 character.
bool blank_at_join(const ReflowWord& last, const ReflowWord& next) {
  if (last.big5 && next.big5) return false;
  if (!(reflow_mode & REFLOW_LATIN_BLANK) && last.big5) return false;
  return true;
}

// Builds one output line at a time in out_ and collects the closed ones in lines_. Source lines
// must be added in order and finish called once at the end, since it moves the result out. The
// first line starts at the first indent and each later one at the other indent. The shape is held
// by reference and must outlive the object.
class Layout {
 public:
  explicit Layout(const ReflowShape& shape) : shape_(shape) {
    first_ = std::clamp(shape.first_indent, 0, LONGEST_LINE - 2);
    other_ = std::clamp(shape.other_indent, 0, LONGEST_LINE - 2);
    start_line(first_);
  }

  void add_source_line(const std::string& source) {
    const std::string& text = source;
    limit_ = std::min(shape_.right_margin, LONGEST_LINE - 1);
    // With wide_headed_lines, a source line opening with this two-byte character may run four
    // columns further, so 60 becomes 64. The limit is worked out anew for each source line.
    if (shape_.wide_headed_lines && text.find_first_not_of(' ') != std::string::npos &&
        text.compare(text.find_first_not_of(' '), 2, "\xA1\x69") == 0)
      limit_ = std::min(limit_ + 4, LONGEST_LINE - 1);
    // Leaves at least two bytes on a continuation line, enough for a Big5 character even when the
    // margin lies left of the indent.
    limit_ = std::max(limit_, other_ + 1);
    std::vector<ReflowWord> words = split_reflow_words(text);
    std::size_t i = 0;
    // A hanging first line keeps its header exactly as typed.
    if (first_pending_ && first_ < other_ && static_cast<int>(text.size()) > other_ && text[other_ - 1] == ' ' &&
        !words.empty()) {
      while (i < words.size() && words[i].start < other_) ++i;
      const int end = i < words.size() ? words[i].start : static_cast<int>(text.size());
      std::string header = text.substr(0, end);
      header.erase(header.find_last_not_of(' ') + 1);
      out_ = header;
      // In "1.  Text" with other indent 4, the header "1." is padded to column 4 and Text keeps
      // its place. If the text starts further right, a single blank follows the header instead.
      if (i < words.size() && words[i].start == other_) out_.resize(other_, ' ');
      else if (i < words.size()) out_ += ' ';
      header_end_ = static_cast<int>(out_.size());
      // With no last word, no second gap is added between the header and the text.
      has_last_ = false;
      glue_ = true;
    }
    // The first word of this source line joins the text already laid out
    // by the joining rule, not by the word rules.
    join_ = has_last_ && static_cast<int>(out_.size()) > other_;
    for (; i < words.size(); ++i) add_word(words[i]);
    join_ = false;
  }

  std::vector<std::string> finish() {
    // The final line is closed as last and so is never justified. A paragraph of blanks only
    // yields no lines.
    if (has_text()) close_line(true);
    return std::move(lines_);
  }

 private:
  void start_line(int indent) {
    out_.assign(indent, ' ');
    header_end_ = indent;
    has_last_ = false;
    glue_ = false;
  }

  bool has_text() const { return out_.find_first_not_of(' ') != std::string::npos; }

  void close_line(bool last) {
    out_.erase(out_.find_last_not_of(' ') + 1);
    // Lines are numbered from 1 here; justify_line treats number 1 differently because it may hold
    // a hanging header.
    if (!last && (reflow_mode & REFLOW_JUSTIFY)) justify_line(out_, static_cast<int>(lines_.size()) + 1, shape_);
    lines_.push_back(out_);
    first_pending_ = false;
    start_line(other_);
  }

  void place(const ReflowWord& w, int gap) {
    join_ = false;
    out_.append(gap, ' ');
    last_start_ = static_cast<int>(out_.size());
    out_ += w.text;
    last_ = w;
    has_last_ = true;
    glue_ = false;
  }

  // Each pass places the word, or cuts off a piece that fills the line, or closes the line and
  // tries again on a fresh one.
  void add_word(ReflowWord w) {
    const int room_line = limit_ + 1;  // bytes a line may hold
    for (int guard = 0; guard < LONGEST_LINE * 2; ++guard) {
      int gap = 0;
      if (has_last_) gap = (join_ ? blank_at_join(last_, w) : blank_between(last_, w, static_cast<int>(out_.size()), other_)) ? 1 : 0;
      if (has_last_ && static_cast<int>(out_.size()) > limit_) gap = 0;
      const int length = static_cast<int>(out_.size()) + gap + static_cast<int>(w.text.size());
      // With limit 60 a line holds 61 bytes: 55 laid out, a gap of 1 and a word of 5 just fit,
      // while a word of 6 goes to the next line.
      if (length <= room_line) {
        place(w, gap);
        return;
      }
      const int indent = static_cast<int>(out_.size());
      const bool empty = !has_last_;
      // A word longer than a whole line is cut at the margin (never a Big5
      // character: that is two bytes and always fits a fresh line).
      if (!w.big5 && static_cast<int>(w.text.size()) >= room_line - other_) {
        const int room = room_line - indent - gap;
        if (room >= 1) {
          ReflowWord head = w;
          head.text = w.text.substr(0, room);
          place(head, gap);
          w.text.erase(0, room);
          w.start += room;
          close_line(false);
          continue;
        }
      }
      if (empty) {
        // Nothing on this line yet: the word goes here whatever its width.
        place(w, 0);
        return;
      }
      close_line(false);
      // A "(" that opens a continuation line is set one column in; find_paragraph_end allows for
      // this when it compares indents.
      if ((reflow_mode & REFLOW_ALIGNED) && begins_with(w.text, '(')) out_ += ' ';
    }
    place(w, 0);  // never reached in practice; keeps the loop bounded
  }

  const ReflowShape& shape_;
  int first_ = 0, other_ = 0, limit_ = 0;
  std::string out_;
  std::vector<std::string> lines_;
  bool first_pending_ = true;
  int header_end_ = 0;
  int last_start_ = 0;
  ReflowWord last_;
  bool has_last_ = false;
  bool glue_ = false;
  bool join_ = false;  // the next word is the first of a new source line
};

}  // namespace

std::vector<std::string> layout_paragraph(const std::vector<std::string>& source, const ReflowShape& shape) {
  Layout layout(shape);
  for (const std::string& line : source) layout.add_source_line(line);
  return layout.finish();
}

// Collects the break points of the line with a weight each, then hands out the missing blanks one
// by one, heaviest point first.
void justify_line(std::string& line, int n, const ReflowShape& shape) {
  const std::size_t last = line.find_last_not_of(' ');
  if (last == std::string::npos) return;
  const int e = static_cast<int>(last);
  const int right = std::min(shape.right_margin, LONGEST_LINE - 1);
  // Both values are column numbers, so with right 60 and the last character in column 57 three
  // blanks are missing.
  const int extra = right - e;
  if (extra < 1) return;
  const int first = shape.first_indent, other = shape.other_indent;
  const bool hanging = first < other;
  // On the first line of a hanging paragraph no blank may go into the header, or the text after it
  // would leave its indent.
  auto in_header = [&](int col) { return n == 1 && hanging && col <= other; };
  int i = (n == 1 && first >= other) ? first : other;
  struct Point {
    int weight, position;
  };
  std::vector<Point> points;
  int count = 0;
  while (i <= e && points.size() < 49) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == ' ') {
      // A blank weighs as much as the number of characters since the last break, so gaps after
      // long words are widened before those after short ones.
      if (count > 0 && !in_header(i + 1)) points.push_back({count, i + 1});
      count = 0;
      ++i;
      continue;
    }
    bool stop = false, matched = false;
    for (const BreakEntry& b : ASCII_BREAKS) {
      const int len = static_cast<int>(std::strlen(b.text));
      if (line.compare(i, len, b.text) != 0) continue;
      // A comma between two digits, as in 1,000, belongs to a number and is no place for a blank.
      if (b.text[0] == ',' && i > 0 && i + 1 <= e && std::isdigit(static_cast<unsigned char>(line[i - 1])) &&
          std::isdigit(static_cast<unsigned char>(line[i + 1])))
        continue;
      if (i + len - 1 > e) {
        stop = true;
        break;
      }
      int position = i + len;
      // A blank after the mark is taken in, so that it does not become a second break point.
      if (position <= e && line[position] == ' ') ++position;
      if (!in_header(position)) points.push_back({b.weight, position});
      count = 0;
      i = position;
      matched = true;
      break;
    }
    if (stop) break;
    if (matched) continue;
    ++count;
    // A Big5 character is stepped over whole and counts as one, so its second byte is never tested
    // as a mark.
    i += is_lead(c) && i + 1 <= e ? 2 : 1;
  }
  if (points.empty()) return;
  if (points.size() == 1) {
    const int p = points[0].position;
    if (p >= 2 && line[p - 1] != ' ' && is_lead(static_cast<unsigned char>(line[p - 2]))) return;
  }
  // The sort is stable, so points of equal weight keep their order from left to right.
  std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.weight > b.weight; });
  const int k_count = static_cast<int>(points.size());
  // The points take turns when there are more blanks than points. With right 10, "ab cdef g" lacks
  // 2: the gap after cdef (weight 4) gets the first, the one after ab (weight 2) the second,
  // giving "ab  cdef  g".
  for (int k = 0; k < extra; ++k) {
    const int p = points[k % k_count].position;
    line.insert(static_cast<std::size_t>(p), 1, ' ');
    // An insertion shifts everything to its right, so the points beyond it must move along or
    // later blanks would land inside words.
    for (int j = 0; j < k_count; ++j)
      if (j != k % k_count && points[j].position > p) points[j].position += 1;
  }
}
