/*
 * Cuts a macro text into steps, one at a time as a walk reaches them, and keeps them for later
 * passes. read_macro_step decides the kind from the first byte; read_next appends the step at
 * frontier_ and moves frontier_ past it. find_step either reads that next step or searches the
 * stored ones. Stored steps are handed out only while the language is the one set at construction.
 */
#include "editor/command/macro_steps.h"

#include <algorithm>
#include <utility>

#include "common/big5.h"
#include "editor/command/bracket_scan.h"
#include "editor/command/locate_shorthand.h"

void read_macro_step(const char* p, const char* end, bool compile, MacroStep& out) {
  out.compiled.reset();
  out.inner = 0;
  out.length = 0;
  const unsigned char c = static_cast<unsigned char>(*p);
  if (c == '"' || c == '\'' || c == 0x01) {
    const int close = scan_to_delimiter(p + 1, end, static_cast<char>(c));
    // A quote still open at the end of the text leaves length 0, which ends the walk.
    if (close < 0 || p + 1 + close >= end || static_cast<unsigned char>(p[1 + close]) != c) {
      out.kind = MacroStep::Kind::NoClosingQuote;
      return;
    }
    out.kind = MacroStep::Kind::Quoted;
    out.inner = close;
    // Both quotes count in length but not in inner: "ab" gives inner 2 and length 4.
    out.length = close + 2;
    return;
  }
  if (c == '[') {
    // Tried before the bracket match, which would otherwise take a shorthand for a command.
    const int shorthand = run_locate_shorthand(p + 1, end, 0);
    if (shorthand > 0) {
      out.kind = MacroStep::Kind::Shorthand;
      out.length = shorthand + 2;
      return;
    }
    const int close = match_bracket(p + 1, end, '[', ']');
    if (close < 0) {
      out.kind = MacroStep::Kind::NoMatchingBracket;
      return;
    }
    out.kind = close == 0 ? MacroStep::Kind::Pass : MacroStep::Kind::Command;
    out.inner = close;
    out.length = close + 2;
    if (compile && close > 0) out.compiled = compile_bracket_command(p + 1, close);
    return;
  }
  // Bytes the walk passes over, one step up to the next thing it acts on
  // or stops at: blanks, line ends and comments between commands cost a
  // loop nothing. A Big5 character is passed whole, and a comment runs to
  // the end of its line.
  const char* q = p;
  while (q < end) {
    const unsigned char b = static_cast<unsigned char>(*q);
    if (q > p && (b == 0 || b == '"' || b == '\'' || b == 0x01 || b == '[')) break;
    if (b == ';' && q + 1 < end && q[1] == ';') {
      while (q < end && *q != '\n') ++q;
      if (q < end) ++q;
      continue;
    }
    // The second byte of a Big5 character may be 0x5B, the code of '['; stepping over the pair
    // keeps it from ending the step.
    q += big5::pair_length(q, end);
  }
  out.kind = MacroStep::Kind::Pass;
  out.length = static_cast<std::int32_t>(q - p);
}

MacroSteps::MacroSteps(const char* text, int length)
    : text_(text), length_(length), chinese_(language_is_chinese()) {}

// text_ points into owned_, so owned_ must stay declared first.
MacroSteps::MacroSteps(std::string text)
    : owned_(std::move(text)), text_(owned_.data()), length_(static_cast<int>(owned_.size())),
      chinese_(language_is_chinese()) {}

MacroStep& MacroSteps::read_next() {
  MacroStep* before = steps_.empty() ? nullptr : &steps_.back();
  MacroStep& step = steps_.emplace_back();
  step.at = frontier_;
  read_macro_step(text_ + frontier_, text_ + length_, true, step);
  // Length 0 comes from an unclosed quote or bracket; at -1 no offset matches the frontier again.
  frontier_ = step.length > 0 ? frontier_ + step.length : -1;
  if (before) before->next = &step;
  return step;
}

const MacroStep* MacroSteps::find_step(std::int32_t offset) {
  if (!language_holds()) return nullptr;
  if (offset == frontier_ && offset < length_ && text_[offset] != '\0') return &read_next();
  if (found_ && found_->at == offset) return found_;
  // Steps are appended with rising offsets, so a binary search works; an offset inside a step
  // finds nothing.
  const auto found = std::lower_bound(steps_.begin(), steps_.end(), offset,
                                      [](const MacroStep& s, std::int32_t at) { return s.at < at; });
  if (found == steps_.end() || found->at != offset) return nullptr;
  found_ = &*found;
  return found_;
}

void MacroSteps::read_up_to(std::int32_t offset) {
  if (!language_holds()) return;
  while (frontier_ >= 0 && frontier_ < offset && frontier_ < length_ && text_[frontier_] != '\0') read_next();
}
