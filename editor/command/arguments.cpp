#include "editor/command/arguments.h"

#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "common/big5.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/command/expression_evaluator.h"
#include "editor/core/system_variables.h"
#include "editor/command/variables.h"
#include "platform/folders.h"

namespace {

std::int32_t argv_number = 0;  // %ArgvNo

// Expands the references of [p, end) into out. An assignment keeps its name
// and unquoted value as written. False when the copy would pass its limit.
// The bytes between references go into the copy only once a reference is
// met: a command without one (changed stays false) makes no copy at all.
bool expand(const char* p, const char* end, int mode, std::string& out, bool& changed) {
  const bool assignment = mode != EXPAND_ALL && p < end && *p == '%';
  const char* equals = nullptr;
  if (assignment) {
    equals = static_cast<const char*>(std::memchr(p, '=', static_cast<std::size_t>(end - p)));
    if (!equals) equals = end - 1;
  }
  bool quoted = false;
  changed = false;
  const char* run = p;  // the bytes not yet in the copy
  const auto over_limit = [&] {
    return out.size() + static_cast<std::size_t>(p - run) >= static_cast<std::size_t>(EXPANDED_TEXT_LIMIT);
  };
  while (p < end) {
    if (big5::pair_length(p, end) == 2) {
      p += 2;
      if (over_limit()) return false;
      continue;
    }
    bool may_expand = *p == '%' || *p == '!';
    if (assignment) {
      if (p <= equals) may_expand = false;
      else if (!quoted) {
        if (*p == '"' || *p == '\'') quoted = true;
        may_expand = false;
      }
    }
    if (may_expand && begins_variable_reference(p, end) && resolve_variable_reference(p, end, true)) {
      out.append(run, static_cast<std::size_t>(p - run));
      if (variable_ref.is_text()) {
        out.append(variable_ref.value ? variable_ref.value : "",
                   static_cast<std::size_t>(variable_ref.value_length));
      } else {
        out += number_text(variable_ref.number).view();
      }
      p += variable_ref.ref_length;
      run = p;
      changed = true;
    } else {
      ++p;
    }
    if (over_limit()) return false;
  }
  if (changed) out.append(run, static_cast<std::size_t>(p - run));
  return true;
}

// The first byte from p on (before end) that is a blank or a Big5 lead
// byte, or end; eight bytes at a time, as every command's words are found.
const char* blank_or_lead(const char* p, const char* end) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t x = w ^ (ones * ' ');  // a blank becomes a zero byte
    // The lowest byte marked is the first blank or high byte: a mark above
    // a zero byte may be false, never one below it.
    const std::uint64_t marks = ((x - ones) & ~x & highs) | (w & highs);
    if (marks) {
      std::uint64_t little = marks;
      if constexpr (std::endian::native == std::endian::big) little = __builtin_bswap64(marks);
      return p + (__builtin_ctzll(little) >> 3);
    }
    p += 8;
  }
  while (p < end && *p != ' ' && !big5::is_lead(*p)) ++p;
  return p;
}

void split_words(ArgumentFrame& f) {
  const char* p = f.text;
  const char* end = f.text + f.text_length;
  int n = 0;
  while (p < end && n < 10) {
    while (p < end && *p == ' ') ++p;
    if (p >= end) break;
    const char* w = p;
    if (*p == '"') {
      ++p;
      while (p < end && *p != '"') p += big5::pair_length(p, end);
      if (p < end) ++p;
    } else {
      // To the next blank, a Big5 character taken whole (a stray lead
      // byte alone).
      while ((p = blank_or_lead(p, end)) < end && *p != ' ') p += big5::pair_length(p, end);
    }
    if (p > end) p = end;
    f.words[n] = w;
    f.lengths[n] = static_cast<int>(p - w);
    ++n;
  }
  f.count = static_cast<std::uint8_t>(n == 0 ? 1 : n);
  if (n == 0) {
    f.words[0] = f.text;
    f.lengths[0] = 0;
  }
  // The words not found are cleared here, not when a frame is taken again.
  for (int i = n == 0 ? 1 : n; i < ARGUMENT_REST; ++i) {
    f.words[i] = nullptr;
    f.lengths[i] = 0;
  }
  if (n >= 2) {
    f.words[ARGUMENT_REST] = f.words[1];
    f.lengths[ARGUMENT_REST] = static_cast<int>(end - f.words[1]);
  } else {
    f.words[ARGUMENT_REST] = end;
    f.lengths[ARGUMENT_REST] = 0;
  }
}

// Frames given back, taken again first: every bracket command pushes one,
// and a loop would otherwise make and free one a command. They are linked
// through `outer`, and freed when the program ends.
struct SpareFrames {
  ArgumentFrame* first = nullptr;
  std::size_t count = 0;
  SpareFrames() = default;
  SpareFrames(const SpareFrames&) = delete;
  SpareFrames& operator=(const SpareFrames&) = delete;
  ~SpareFrames() {
    while (first) delete std::exchange(first, first->outer);
  }
} spare_frames;

ArgumentFrame* new_frame() {
  ArgumentFrame* f = spare_frames.first;
  if (!f) return new (std::nothrow) ArgumentFrame;
  spare_frames.first = f->outer;
  --spare_frames.count;
  // As new, but for the room of its copy and its words, which every push
  // sets.
  f->count = 0;
  f->owns_copy = false;
  f->text_length = 0;
  f->outer = f->inner = nullptr;
  f->text = nullptr;
  f->copy.clear();
  return f;
}

#if defined(__SANITIZE_ADDRESS__)
#define SCRIVANE_ADDRESS_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCRIVANE_ADDRESS_CHECKS 1
#endif
#endif

void free_frame(ArgumentFrame* f) {
  if (f->kept_by_command) return;
#ifdef SCRIVANE_ADDRESS_CHECKS
  // Each frame freed, so that the address checks see a use after its pop.
  constexpr std::size_t kSpares = 0;
#else
  constexpr std::size_t kSpares = 64;
#endif
  if (spare_frames.count < kSpares) {
    f->outer = std::exchange(spare_frames.first, f);
    ++spare_frames.count;
    return;
  }
  delete f;
}

}  // namespace

ArgumentFrame* take_argument_frame() {
  ArgumentFrame* f = new_frame();
  if (!f) raise_out_of_memory();
  return f;
}

void refuse_argument_frame(ArgumentFrame* f) {
  set_error_detail("[expanded command longer than 8192 bytes]");
  error_number = ERR_BAD_COMMAND;
  free_frame(f);
}

void push_taken_argument_frame(ArgumentFrame* f, const char* text, int length, bool expanded) {
  f->owns_copy = expanded;
  f->text = expanded ? f->copy.c_str() : text;
  f->text_length = expanded ? static_cast<int>(f->copy.size()) : length;
  split_words(*f);
  push_argument_frame_again(f);
}

void push_argument_frame_again(ArgumentFrame* f) {
  f->outer = current_arguments;
  f->inner = nullptr;
  if (current_arguments) current_arguments->inner = f;
  current_arguments = f;
  argv_number = f->outer ? f->outer->count : f->count;
}

ArgumentFrame* push_argument_frame(const char* text, int length, int mode) {
  ArgumentFrame* f = take_argument_frame();
  if (!f) return nullptr;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  const char* p = text;
  const char* end = text + length;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  while (end > p && (end[-1] == ' ' || end[-1] == '\t')) --end;
  bool changed = false;
  if (mode <= 0 && !expand(p, end, mode, f->copy, changed)) {
    refuse_argument_frame(f);
    return nullptr;
  }
  push_taken_argument_frame(f, p, static_cast<int>(end - p), changed);
  return f;
}

void pop_argument_frame() {
  ArgumentFrame* f = current_arguments;
  if (!f) return;
  current_arguments = f->outer;
  if (current_arguments) {
    current_arguments->inner = nullptr;
    argv_number = current_arguments->outer ? current_arguments->outer->count : current_arguments->count;
  }
  free_frame(f);
}

const std::int32_t* argv_number_address() { return &argv_number; }

int argument_word_count(const char* text, int length) {
  ArgumentFrame f;
  const char* p = text;
  const char* end = text + length;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  while (end > p && (end[-1] == ' ' || end[-1] == '\t')) --end;
  f.text = p;
  f.text_length = static_cast<int>(end - p);
  split_words(f);
  return f.count;
}

void pass_argument_frame(int word_count) {
  ArgumentFrame* outer = current_arguments;
  if (!outer) {
    argv_number = word_count;
    return;
  }
  outer->inner = nullptr;
  argv_number = outer->outer ? outer->outer->count : outer->count;
}

const char* argument_text(int n) {
  static char buffer[ARGUMENT_TEXT_LIMIT];
  const ArgumentFrame* f = current_arguments;
  if (!f || n < 0 || n > ARGUMENT_REST || (n < ARGUMENT_REST && n >= f->count)) return nullptr;
  const char* w = f->words[n];
  int len = f->lengths[n];
  if (!w || len <= 0) return nullptr;
  if (w[0] == '"') {
    ++w;
    --len;
    if (len > 0 && w[len - 1] == '"') --len;
  }
  if (len <= 0) return nullptr;
  std::string value(w, static_cast<std::size_t>(len));
  if (value[0] == '#' || value[0] == '^') {
    const std::string folder = value[0] == '#' ? platform::documents_folder().string()
                                               : platform::desktop_folder().string();
    value = folder + value.substr(1);
  }
  if (value.size() >= static_cast<std::size_t>(ARGUMENT_TEXT_LIMIT)) return nullptr;
  std::memcpy(buffer, value.data(), value.size());
  buffer[value.size()] = '\0';
  return buffer;
}

int argument_number(int n) {
  const ArgumentFrame* f = current_arguments;
  if (!f || n < 0 || n > ARGUMENT_REST || (n < ARGUMENT_REST && n >= f->count)) return 0;
  if (f->lengths[n] <= 0) return 0;
  return evaluate_expression(f->words[n], f->lengths[n]);
}


int rest_length_from_argument(int n) {
  const ArgumentFrame* f = current_arguments;
  if (!f || n < 0 || n >= f->count || n >= 10) return 0;
  return static_cast<int>(f->text + f->text_length - f->words[n]);
}


std::string_view rest_of_command() {
  const ArgumentFrame* f = current_arguments;
  if (!f || !f->words[ARGUMENT_REST] || f->lengths[ARGUMENT_REST] <= 0) return {};
  return {f->words[ARGUMENT_REST], static_cast<std::size_t>(f->lengths[ARGUMENT_REST])};
}

std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

int first_number_argument() {
  if (!current_arguments || current_arguments->count < 2) return -1;
  return argument_number(1);
}
