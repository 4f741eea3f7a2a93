// Scoring of lone characters, repeat suppression and reports.
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "char_index.h"
#include "corpus.h"
#include "engine.h"
#include "platform/codec.h"

namespace orthel {

namespace {

// ---- repeat table ---------------------------------------------------------
constexpr std::size_t kPoolBytes = 32768;
// Node numbers up to 8191 fit the signed 16-bit child links, where -1 means no child, and pool
// offsets below 32768 fit the 16-bit offset.
constexpr int kMaxNodes = 8192;
constexpr int kMaxReports = 3;

struct RepeatNode {
  std::uint8_t length;
  std::uint8_t count;
  std::uint16_t offset;
  std::int16_t child[2];  // smaller, not smaller
};

struct RepeatTable {
  RepeatNode nodes[kMaxNodes];
  int node_count = 0;
  std::uint8_t pool[kPoolBytes];
  std::size_t pool_used = 0;
};

RepeatTable g_repeat;
ReportSink g_sink;

// Byte order, with the shorter word first when it is the beginning of the longer one.
int compare_word(const std::uint8_t* a, std::size_t alen, const std::uint8_t* b, std::size_t blen) {
  std::size_t n = alen < blen ? alen : blen;
  int c = n ? std::memcmp(a, b, n) : 0;
  if (c != 0) return c;
  return alen == blen ? 0 : (alen < blen ? -1 : 1);
}

// ---- pairs ----------------------------------------------------------------
bool lone(const Token& t) { return t.kind() == kChinese && t.len == 2; }

std::uint16_t first_char(const Work& w, const Token& t) {
  return static_cast<std::uint16_t>(w.sentence[t.off] << 8 | w.sentence[t.off + 1]);
}
std::uint16_t last_char(const Work& w, const Token& t) {
  int p = t.off + t.len - 2;
  return static_cast<std::uint16_t>(w.sentence[p] << 8 | w.sentence[p + 1]);
}

using Pair = std::optional<std::pair<std::uint16_t, std::uint16_t>>;

// The character pair of slot i of a sentence of n tokens.
Pair slot_pair(const Work& w, int i) {
  // Slot i is the gap before token i and slot n the one after the last token, so n tokens have n +
  // 1 slots. The sentence must not be empty: both end cases read a token.
  const int n = w.count;
  const Token* t = w.tokens;
  if (i == 0) {
    if ((t[0].flags & kPosStart) && lone(t[0])) return std::pair{kMarkSentenceStart, first_char(w, t[0])};
    return std::nullopt;
  }
  if (i == n) {
    if ((t[n - 1].flags & kPosEnd) && lone(t[n - 1])) return std::pair{first_char(w, t[n - 1]), kMarkBeforeNumberOrEnd};
    return std::nullopt;
  }
  const Token& prev = t[i - 1];
  const Token& cur = t[i];
  if (cur.kind() == kNumber && lone(prev)) return std::pair{first_char(w, prev), kMarkBeforeNumberOrEnd};
  if (cur.kind() == kEnglish && lone(prev)) return std::pair{first_char(w, prev), kMarkEnglishOrAfterNumber};
  if (lone(cur) && prev.kind() == kNumber) return std::pair{kMarkEnglishOrAfterNumber, first_char(w, cur)};
  if (lone(cur) && prev.kind() == kEnglish) return std::pair{kMarkAfterEnglish, first_char(w, cur)};
  // One lone side is enough; the pair is the two characters that touch across the gap, even when
  // the other token is a longer phrase.
  if (prev.kind() == kChinese && cur.kind() == kChinese && (lone(prev) || lone(cur)))
    return std::pair{last_char(w, prev), first_char(w, cur)};
  return std::nullopt;
}

void train_sentence(const Work& w) {
  for (int i = 0; i <= w.count; ++i)
    if (auto p = slot_pair(w, i)) count_corpus_pair(p->first, p->second);
}

void score_tokens(Work& w) {
  Engine& e = engine();
  const int n = w.count;
  for (int i = 0; i <= n; ++i) {
    auto p = slot_pair(w, i);
    // A gap without a pair scores 0, so only the other side's score weighs in the sum below.
    w.slots[i] = p ? lookup_pair_score(p->first, p->second) : 0;
  }
  const int pair_limit = e.options[3], sum_limit = e.options[4], freq_limit = e.options[5];
  for (int i = 0; i < n; ++i) {
    Token& t = w.tokens[i];
    if (!lone(t)) continue;
    int a = w.slots[i], b = w.slots[i + 1];
    // Passes when both sides are low or their sum is. With limits 5 and 8, scores 4 and 4 pass by
    // the first test, 7 and 0 by the second, and 6 and 3 by neither.
    if (!((a < pair_limit && b < pair_limit) || a + b < sum_limit)) continue;
    if (e.options[1]) {
      int f = char_frequency(first_char(w, t));
      // A negative frequency leaves the character unflagged, the same as a frequent one.
      if (f < 0 || f >= freq_limit) continue;
    }
    t.flags |= kFlagged;
  }
  if (e.options[2]) {
    for (int i = 0; i + 1 < n; ++i) {
      Token& a = w.tokens[i];
      Token& b = w.tokens[i + 1];
      if (a.flagged() && a.kind() == kChinese && b.kind() == kChinese && b.flagged()) {
        // The left token is folded into the right one, so that a run keeps growing as i advances:
        // three lone characters at 0, 2 and 4 become 0..4 and then 0..6. The start flag moves
        // along, and the emptied token loses its flag so that the loop below passes over it.
        int end = b.off + b.len;
        b.off = a.off;
        b.len = static_cast<std::int16_t>(end - a.off);
        if (a.flags & kPosStart) b.flags |= kPosStart;
        a.set_kind(kMerged);
        a.flags &= ~kFlagged;
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    Token& t = w.tokens[i];
    if (!t.flagged()) continue;
    std::string_view text(reinterpret_cast<const char*>(w.sentence + t.off), static_cast<std::size_t>(t.len));
    if (e.ignore.loaded() && e.ignore.find_exact(text) > 0) {
      t.flags &= ~kFlagged;
      continue;
    }
    // This comes after the joining, so a joined run is counted as one word. A word seen too often
    // loses its flag.
    if (!count_repeat(w.sentence + t.off, static_cast<std::size_t>(t.len))) t.flags &= ~kFlagged;
  }
}

void report_tokens(const Work& w) {
  const ReportSink& s = g_sink;
  if (s.callback == nullptr) return;
  const bool wide = engine().wide;
  for (int i = 0; i < w.count; ++i) {
    const Token& t = w.tokens[i];
    if (t.kind() == kMerged || (!s.all && !t.flagged())) continue;
    std::int32_t start = w.offsets[t.off];
    // The end is just past the token's last byte, so that white space that
    // vanished after it is not part of the report.
    std::int32_t end = w.offsets[t.off + t.len - 1] + 1;
    TokenReport r{};
    if (wide) {
      // Start goes before end, because wide_units_to counts on from the last position asked for.
      std::int64_t u0 = wide_units_to(static_cast<std::size_t>(start));
      std::int64_t u1 = wide_units_to(static_cast<std::size_t>(end));
      r.offset = static_cast<std::int32_t>(u0);
      r.length = static_cast<std::uint16_t>(u1 - u0);
    } else {
      r.offset = static_cast<std::int32_t>(s.base + start);
      r.length = static_cast<std::uint16_t>(end - start);
    }
    r.flags = t.flags;
    s.callback(&r);
  }
}

}  // namespace

ReportSink& sink() { return g_sink; }

void reset_repeat_table() {
  // One node is always there, so the tree is never empty: 這 (B36F).
  g_repeat.pool[0] = 0xB3;
  g_repeat.pool[1] = 0x6F;
  g_repeat.pool_used = 2;
  // The count starts at 0, so this word gets as many reports as another would.
  g_repeat.nodes[0] = RepeatNode{2, 0, 0, {-1, -1}};
  g_repeat.node_count = 1;
}

// Counts the word in a binary search tree and returns 1 while it may still be reported, 0 from its
// fourth use on. A word that cannot be stored gets 1 each time, so it is reported without a limit.
int count_repeat(const std::uint8_t* word, std::size_t length) {
  RepeatTable& r = g_repeat;
  if (r.node_count == 0) reset_repeat_table();
  if (length == 0 || length > 255) return 1;  // a node cannot hold it
  int i = 0;
  while (true) {
    RepeatNode& node = r.nodes[i];
    int c = compare_word(word, length, r.pool + node.offset, node.length);
    if (c == 0) {
      if (node.count < 255) ++node.count;  // stays at 255 instead of wrapping
      return node.count <= kMaxReports ? 1 : 0;
    }
    int side = c < 0 ? 0 : 1;
    if (node.child[side] >= 0) {
      i = node.child[side];
      continue;
    }
    // Both limits are tested before anything is written, so a full table stays usable for the
    // words it already holds.
    if (r.pool_used + length > kPoolBytes || r.node_count >= kMaxNodes) return 1;
    std::memcpy(r.pool + r.pool_used, word, length);
    int added = r.node_count++;
    r.nodes[added] = RepeatNode{static_cast<std::uint8_t>(length), 1,
                                static_cast<std::uint16_t>(r.pool_used), {-1, -1}};
    r.pool_used += length;
    // The reference is still good after the insertion, since nodes is a fixed array that never
    // moves.
    node.child[side] = static_cast<std::int16_t>(added);
    return 1;
  }
}

// Number of UTF-16 units before byte pos of the text. It converts only the bytes since the last
// call: with 7 units counted up to byte 10, a call for 14 converts 4 bytes, and if they give 4
// bytes of UTF-16, the result is 7 + 4 / 2 = 9.
std::int64_t wide_units_to(std::size_t pos) {
  ReportSink& s = g_sink;
  if (pos > s.text_length) pos = s.text_length;
  if (pos < s.wide_pos) {  // never expected: offsets only grow; count again
    s.wide_units -= static_cast<std::int64_t>(
        platform::convert(std::string_view(reinterpret_cast<const char*>(s.text) + pos, s.wide_pos - pos),
                          platform::Codepage::Big5, platform::Codepage::Utf16LE)
            .text.size() / 2);
    s.wide_pos = pos;
    return s.wide_units;
  }
  if (pos > s.wide_pos) {
    std::string_view piece(reinterpret_cast<const char*>(s.text) + s.wide_pos, pos - s.wide_pos);
    s.wide_units += static_cast<std::int64_t>(
        platform::convert(piece, platform::Codepage::Big5, platform::Codepage::Utf16LE).text.size() / 2);
    s.wide_pos = pos;
  }
  return s.wide_units;
}

void process_sentence(Work& w) {
  tokenize_sentence(w);
  // slot_pair reads the first and last token, so an empty sentence must stop here.
  if (w.count == 0) return;
  if (engine().training) {
    train_sentence(w);
    return;
  }
  score_tokens(w);
  report_tokens(w);
}

}  // namespace orthel
