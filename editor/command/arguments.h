#pragma once
// The words of a running command. Every bracket command gets one frame;
// handlers read their arguments from the innermost one, and a user macro's
// commands see the words of the command that called it through `outer`.
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/command/argument_frame.h"

// Expansion modes of push_argument_frame.
constexpr int EXPAND = 0;         // references expanded (an assignment keeps its name)
constexpr int EXPAND_ALL = -1;    // references expanded everywhere
constexpr int NO_EXPANSION = 1;   // block keywords and typed texts

// Trims, expands (mode <= 0), splits and links a frame. Null on failure
// with error_number set.
ArgumentFrame* push_argument_frame(const char* text, int length, int mode);
void pop_argument_frame();
// The same in steps, for a caller that expands the references itself: a
// frame taken (null when out of memory) whose empty `copy` the caller
// fills with the expanded text, then pushed over the text without its
// blanks around it (with expanded, over its copy), or refused when the
// expansion passed its limit (error_number set).
ArgumentFrame* take_argument_frame();
void push_taken_argument_frame(ArgumentFrame* f, const char* text, int length, bool expanded);
void refuse_argument_frame(ArgumentFrame* f);
// Pushes a frame whose text and words stand as its last push left them.
void push_argument_frame_again(ArgumentFrame* f);

// Word n (n < count, or 10) without its surrounding double quotes, in a
// shared buffer the next call overwrites; null when missing, empty or 260
// bytes or longer. A leading "#" stands for the documents folder and "^"
// for the desktop folder.
const char* argument_text(int n);
// Word n evaluated as an integer expression; 0 when missing.
int argument_number(int n);
// Whether word n begins and ends with a quote (inline: the string
// built-ins ask it of each word).
inline void argument_quote_flags(int n, bool& begins, bool& ends) {
  begins = ends = false;
  const ArgumentFrame* f = current_arguments;
  if (!f || n < 0 || n > ARGUMENT_REST || (n < ARGUMENT_REST && n >= f->count)) return;
  const int len = f->lengths[n];
  if (len <= 0) return;
  const char* w = f->words[n];
  begins = w[0] == '"' || w[0] == '\'';
  ends = w[len - 1] == '"' || w[len - 1] == '\'';
}
int rest_length_from_argument(int n);
// The number of words of the current frame (0 without one).
inline int argument_count() { return current_arguments ? current_arguments->count : 0; }
// The number of the running command's first argument, or -1 without one.
int first_number_argument();
// The rest of the current command after its keyword, as written (empty
// without a frame).
std::string_view rest_of_command();
// s without its leading blanks and TABs.
std::string_view skip_blanks(std::string_view s);

// Where %ArgvNo lives (the word count of the calling command).
const std::int32_t* argv_number_address();

// The words push_argument_frame finds in a text taken as it stands (1-10).
int argument_word_count(const char* text, int length);
// What pushing and popping a frame of word_count words leaves behind, for
// a command run without one.
void pass_argument_frame(int word_count);
