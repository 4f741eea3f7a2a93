#include "editor/command/arguments.h"

#include <cstring>
#include <new>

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
bool expand(const char* p, const char* end, int mode, std::string& out, bool& changed) {
  const bool assignment = mode != EXPAND_ALL && p < end && *p == '%';
  const char* equals = nullptr;
  if (assignment) {
    equals = static_cast<const char*>(std::memchr(p, '=', static_cast<std::size_t>(end - p)));
    if (!equals) equals = end - 1;
  }
  bool quoted = false;
  changed = false;
  while (p < end) {
    if (big5::pair_length(p, end) == 2) {
      out.append(p, 2);
      p += 2;
      continue;
    }
    bool may_expand = true;
    if (assignment) {
      if (p <= equals) may_expand = false;
      else if (!quoted) {
        if (*p == '"' || *p == '\'') quoted = true;
        may_expand = false;
      }
    }
    if (may_expand && begins_variable_reference(p, end) &&
        resolve_variable_reference(p, end, true)) {
      if (variable_ref.is_text()) {
        out.append(variable_ref.value ? variable_ref.value : "",
                   static_cast<std::size_t>(variable_ref.value_length));
      } else {
        out += number_text(variable_ref.number).view();
      }
      p += variable_ref.ref_length;
      changed = true;
    } else {
      out += *p++;
    }
    if (out.size() >= static_cast<std::size_t>(EXPANDED_TEXT_LIMIT)) return false;
  }
  return true;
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
      while (p < end && *p != ' ') p += big5::pair_length(p, end);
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
  if (n >= 2) {
    f.words[ARGUMENT_REST] = f.words[1];
    f.lengths[ARGUMENT_REST] = static_cast<int>(end - f.words[1]);
  } else {
    f.words[ARGUMENT_REST] = end;
    f.lengths[ARGUMENT_REST] = 0;
  }
}

}  // namespace

ArgumentFrame* push_argument_frame(const char* text, int length, int mode) {
  auto* f = new (std::nothrow) ArgumentFrame;
  if (!f) {
    raise_out_of_memory();
    return nullptr;
  }
  if (length < 0) length = static_cast<int>(std::strlen(text));
  const char* p = text;
  const char* end = text + length;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  while (end > p && (end[-1] == ' ' || end[-1] == '\t')) --end;
  f->text = p;
  f->text_length = static_cast<int>(end - p);
  if (mode <= 0) {
    std::string copy;
    bool changed = false;
    if (!expand(p, end, mode, copy, changed)) {
      set_error_detail("[expanded command longer than 8192 bytes]");
      error_number = ERR_BAD_COMMAND;
      delete f;
      return nullptr;
    }
    if (changed) {
      f->copy = std::move(copy);
      f->owns_copy = true;
      f->text = f->copy.c_str();
      f->text_length = static_cast<int>(f->copy.size());
    }
  }
  split_words(*f);
  f->outer = current_arguments;
  if (current_arguments) current_arguments->inner = f;
  current_arguments = f;
  argv_number = f->outer ? f->outer->count : f->count;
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
  delete f;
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

void argument_quote_flags(int n, bool& begins, bool& ends) {
  begins = ends = false;
  const ArgumentFrame* f = current_arguments;
  if (!f || n < 0 || n > ARGUMENT_REST || (n < ARGUMENT_REST && n >= f->count)) return;
  const int len = f->lengths[n];
  if (len <= 0) return;
  const char* w = f->words[n];
  begins = w[0] == '"' || w[0] == '\'';
  ends = w[len - 1] == '"' || w[len - 1] == '\'';
}

int rest_length_from_argument(int n) {
  const ArgumentFrame* f = current_arguments;
  if (!f || n < 0 || n >= f->count || n >= 10) return 0;
  return static_cast<int>(f->text + f->text_length - f->words[n]);
}

int argument_count() { return current_arguments ? current_arguments->count : 0; }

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
