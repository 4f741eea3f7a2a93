// Sentence splitter and tokenizer.
#include <algorithm>
#include <cctype>

#include "engine.h"
#include "english.h"
#include "phrase.h"

namespace orthel {

namespace {

constexpr std::uint16_t kOne = 0xA440;  // 一
constexpr std::uint16_t kNot = 0xA4A3;  // 不

constexpr std::uint16_t kSurnames[] = {
    // 趙 錢 孫 李 周 吳 鄭 王 張 劉 陳 葉 蔡 邱 林 郭 黃 楊 許 江 謝 蘇 何 洪 宋 胡 鄧 徐 范 簡 曾 高 朱
    0xBBAF, 0xBFFA, 0xAE5D, 0xA7F5, 0xA950, 0xA764, 0xBE47, 0xA4FD, 0xB169, 0xBC42, 0xB3AF,
    0xB8AD, 0xBDB2, 0xAAF4, 0xAA4C, 0xB3A2, 0xB6C0, 0xB7A8, 0xB35C, 0xA6BF, 0xC1C2, 0xC4AC,
    0xA6F3, 0xAC78, 0xA7BA, 0xAD4A, 0xBE48, 0xAE7D, 0xAD53, 0xC2B2, 0xB4BF, 0xB0AA, 0xA6B6};
// 零 一 二 三 四 五 六 七 八 九 十 兩
constexpr std::uint16_t kNumerals1[] = {0xB973, 0xA440, 0xA447, 0xA454, 0xA57C, 0xA4AD,
                                        0xA4BB, 0xA443, 0xA44B, 0xA445, 0xA451, 0xA8E2};
// 零 壹 貳 參 肆 伍 陸 柒 捌 玖 拾
constexpr std::uint16_t kNumerals2[] = {0xB973, 0xB3FC, 0xB64C, 0xB0D1, 0xB876, 0xA5EE,
                                        0xB3B0, 0xAC6D, 0xAEC3, 0xA868, 0xAC42};
// 百 千 萬 億 兆
constexpr std::uint16_t kUnits[] = {0xA6CA, 0xA464, 0xB855, 0xBBF5, 0xA5FC};

template <std::size_t N>
bool in(const std::uint16_t (&list)[N], std::uint16_t c) {
  return std::find(std::begin(list), std::end(list), c) != std::end(list);
}

bool is_trail(std::uint8_t t) { return (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE); }

bool sentence_punctuation(std::uint16_t c) { return (c >= 0xA141 && c <= 0xA159) || c == 0xA278; }

bool number_like(std::uint8_t l, std::uint8_t t) {
  std::uint16_t c = static_cast<std::uint16_t>(l << 8 | t);
  return (c >= 0xA2AF && c <= 0xA2B8) || (c >= 0xC6A1 && c <= 0xC6B4) ||
         (l == 0x91 && t >= 0x40 && t <= 0xC5) || (l >= 0x97 && l <= 0x9C && t >= 0x40 && t <= 0xC6);
}

bool chinese(std::uint8_t l, std::uint8_t t) {
  return (l >= 0xA4 && is_trail(t)) || (l == 0xA1 && (t == 0x5D || t == 0x5E));
}

bool ascii_white(std::uint8_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

class Splitter {
 public:
  explicit Splitter(Work& w) : w_(w) { w_.length = 0; }

  void store(std::uint8_t byte, std::size_t offset) {
    w_.sentence[w_.length] = byte;
    w_.offsets[w_.length] = static_cast<std::int32_t>(offset);
    ++w_.length;
  }
  void end(std::size_t end_offset) {
    if (w_.length > 0) {
      w_.offsets[w_.length] = static_cast<std::int32_t>(end_offset);
      w_.sentence[w_.length] = 0;
      process_sentence(w_);
    }
    w_.length = 0;
    space_pending = false;
    after_big5 = false;
  }
  int length() const { return w_.length; }
  std::uint8_t last() const { return w_.length ? w_.sentence[w_.length - 1] : 0; }

  bool space_pending = false;
  bool after_big5 = false;

 private:
  Work& w_;
};

}  // namespace

void split_sentences(const std::uint8_t* t, std::size_t n) {
  Splitter s(*engine().work);
  std::size_t i = 0;
  while (i < n) {
    std::uint8_t c = t[i];
    std::uint8_t next = i + 1 < n ? t[i + 1] : 0;
    bool high = c >= 0x80;
    bool wide_space = c == 0xA1 && next == 0x40;
    if ((c == ' ' || high) && s.length() > kLongSentence) {
      s.end(i);
      if (c == ' ') {
        ++i;
        continue;
      }
    }
    if (ascii_white(c) || wide_space) {
      if (!s.space_pending && !s.after_big5) {
        if (s.length() >= kSentenceBytes - 2) s.end(i);
        s.store(' ', i);
        s.space_pending = true;
      }
      i += wide_space ? 2 : 1;
      continue;
    }
    // A run without blanks or Big5 characters is cut where the buffer is full.
    if (s.length() >= kSentenceBytes - 2) s.end(i);
    if (high && i + 1 < n) {
      if (sentence_punctuation(static_cast<std::uint16_t>(c << 8 | next))) {
        s.end(i);
        i += 2;
        continue;
      }
      s.store(c, i);
      s.store(next, i + 1);
      s.space_pending = false;
      s.after_big5 = true;
      i += 2;
      continue;
    }
    if (c == ',' || c == '.' || c == '!' || c == ':' || c == ';' || c == '?') {
      std::uint8_t prev = i > 0 ? t[i - 1] : 0;
      bool keep = ((c == ',' || c == '.') && std::isdigit(prev)) ||
                  (c == '.' && std::isalpha(prev) && i + 1 < n && !ascii_white(next));
      if (!keep) {
        s.end(i);
        ++i;
        continue;
      }
    }
    s.store(c, i);
    s.space_pending = false;
    s.after_big5 = false;
    ++i;
  }
  s.end(n);
}

namespace {

std::uint16_t char_at(const Work& w, const Token& t, int j) {
  int p = t.off + 2 * j;
  return static_cast<std::uint16_t>(w.sentence[p] << 8 | w.sentence[p + 1]);
}

}  // namespace

void apply_merge_rules(Work& w, int first, int k) {
  Token* t = w.tokens + first;
  auto live = [&](int i) { return i < k && t[i].kind() != kMerged; };
  auto lone = [&](int i) { return live(i) && t[i].len == 2; };
  auto two = [&](int i) { return live(i) && t[i].len == 4; };
  auto ch = [&](int i, int j) { return char_at(w, t[i], j); };
  auto absorb = [&](int i, int j) {
    t[i].len = static_cast<std::int16_t>(t[i].len + t[j].len);
    t[j].set_kind(kMerged);
  };

  // Repetitions: 一X X, 一XX, X XY Y, X一X, X不X, X不XY.
  for (int i = 0; i + 1 < k; ++i) {
    if (!live(i)) continue;
    std::uint16_t a = ch(i, 0), b = ch(i + 1, 0);
    bool has_c = i + 2 < k;
    std::uint16_t c = has_c ? ch(i + 2, 0) : 0;
    if (a == kOne) {
      if (two(i) && ch(i, 1) == b) {
        absorb(i, i + 1);
        continue;
      }
      if (lone(i) && lone(i + 1) && lone(i + 2) && b == c) {
        absorb(i, i + 1);
        absorb(i, i + 2);
        continue;
      }
    }
    if (!lone(i)) continue;
    if (two(i + 1) && b == a) {
      absorb(i, i + 1);
      if (lone(i + 2) && c == ch(i + 1, 1)) absorb(i, i + 2);
    } else if (lone(i + 1) && b == kOne && lone(i + 2) && c == a) {
      absorb(i, i + 1);
      absorb(i, i + 2);
    } else if (lone(i + 1) && b == kNot && (lone(i + 2) || two(i + 2)) && c == a) {
      absorb(i, i + 1);
      absorb(i, i + 2);
    }
  }
  // Personal names: a surname and two lone characters.
  for (int i = 0; i + 2 < k; ++i) {
    if (live(i) && in(kSurnames, ch(i, 0)) && lone(i + 1) && lone(i + 2)) {
      absorb(i, i + 1);
      absorb(i, i + 2);
    }
  }
  // Numbers in Chinese numerals. A token that is all numerals of one list
  // (and units) after a first numeral is a number whether the dictionary
  // holds it as one phrase (三千萬, 一千零一) or the run came in single
  // characters: the number covers every byte of it.
  auto mode_of = [&](std::uint16_t a) { return in(kNumerals1, a) ? 1 : (in(kNumerals2, a) ? 2 : 0); };
  auto numeral = [&](int mode, std::uint16_t x) {
    return (mode == 1 ? in(kNumerals1, x) : in(kNumerals2, x)) || in(kUnits, x);
  };
  // A known wrong word stays what it is, so that it is still reported.
  auto all_numerals = [&](int i, int mode) {
    if (!live(i) || t[i].flagged()) return false;
    for (int j = 0; j < t[i].len / 2; ++j)
      if (!numeral(mode, ch(i, j))) return false;
    return true;
  };
  if (k == 1) {
    const int mode = mode_of(ch(0, 0));
    if (mode != 0 && all_numerals(0, mode)) t[0].flags = 0x0010;
    return;
  }
  for (int i = 0; i < k; ++i) {
    const int mode = live(i) ? mode_of(ch(i, 0)) : 0;
    if (mode == 0 || !all_numerals(i, mode)) continue;
    // A numeral alone, followed by nothing to absorb, stays a Chinese token.
    if (t[i].len > 2) t[i].set_kind(kNumber);
    int j = i + 1;
    while (j < k && all_numerals(j, mode)) {
      absorb(i, j);
      t[i].set_kind(kNumber);
      ++j;
    }
    i = j - 1;
  }
}

void tokenize_sentence(Work& w) {
  Engine& e = engine();
  const std::uint8_t* s = w.sentence;
  const int n = w.length;
  w.count = 0;
  bool give_start = true;
  auto add = [&](int off, int len, std::uint16_t flags) {
    if (give_start) {
      flags |= kPosStart;
      give_start = false;
    }
    w.tokens[w.count++] = Token{static_cast<std::uint16_t>(off), static_cast<std::int16_t>(len), flags};
  };
  constexpr std::uint16_t kChineseFlags = 2 | kChinese << 4;
  int p = 0;
  while (p < n) {
    std::uint8_t c = s[p];
    if (c == ' ') {
      ++p;
      continue;
    }
    int q = p + 1;
    if (std::isdigit(c)) {
      while (q < n && (std::isalnum(s[q]) || s[q] == ',' || s[q] == '.')) ++q;
      add(p, q - p, 1 | kNumber << 4);
    } else if (std::isalpha(c)) {
      while (q < n && (std::isalnum(s[q]) || s[q] == '\'')) ++q;
      std::uint16_t flags = 1 | kEnglish << 4;
      std::string_view word(reinterpret_cast<const char*>(s + p), q - p);
      if (!e.no_english && lookup_english_stemmed(word) < 0 && e.user.find_prefix(s + p, n - p) == 0)
        flags |= kFlagged;
      add(p, q - p, flags);
    } else if (c >= 0x80 && p + 1 < n && number_like(c, s[p + 1])) {
      q = p;
      while (q + 1 < n && s[q] >= 0x80 && number_like(s[q], s[q + 1])) q += 2;
      add(p, q - p, 2 | kNumber << 4);
    } else if (c >= 0x80 && p + 1 < n && chinese(c, s[p + 1])) {
      q = p;
      while (q + 1 < n && s[q] >= 0x80 && chinese(s[q], s[q + 1]) && !number_like(s[q], s[q + 1])) q += 2;
      const std::uint8_t* run = s + p;
      const int r = q - p;
      const int first = w.count;
      int at = 0;
      while (at < r) {
        int wrong = find_wrong_word(run + at, r - at) & ~1;
        if (wrong > 0) {
          bool was_first = give_start;
          add(p + at, wrong, kChineseFlags | kFlagged);
          give_start = was_first;
          at += wrong;
          continue;
        }
        // Longest matches; words that share a character join into one.
        int probe = 0, span = 0;
        while (true) {
          int avail = r - (at + probe);
          int u = e.user.find_prefix(run + at + probe, avail);
          int h = std::max(lookup_phrase(run + at + probe, avail), 0);
          int m = std::max(u, h) & ~1;  // whole characters only
          if (m <= 2) break;
          span = probe + m;
          probe = span - 2;
          if (at + span >= r) break;
        }
        int len = span > 0 ? span : 2;
        add(p + at, len, kChineseFlags);
        at += len;
      }
      apply_merge_rules(w, first, w.count - first);
    } else if (c >= 0x80 && p + 1 < n) {
      q = p + 2;
      add(p, 2, 2 | kSymbol << 4);
    } else {
      add(p, 1, kSymbol << 4);
    }
    p = q;
  }
  // Drop the tokens merged into a neighbour.
  int kept = 0;
  for (int i = 0; i < w.count; ++i)
    if (w.tokens[i].kind() != kMerged) w.tokens[kept++] = w.tokens[i];
  w.count = kept;
  if (w.count > 0 && !(w.tokens[w.count - 1].flags & kPosStart)) w.tokens[w.count - 1].flags |= kPosEnd;
}

}  // namespace orthel
