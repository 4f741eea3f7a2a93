#pragma once
// The frame of a running command's words: every bracket command gets one,
// and a user macro's commands see the words of the command that called it
// through `outer`.
#include <cstdint>
#include <string>

constexpr int ARGUMENT_REST = 10;            // word 10: the rest of the line from word 1
constexpr int EXPANDED_TEXT_LIMIT = 8192;    // an expanded command text
constexpr int ARGUMENT_TEXT_LIMIT = 260;     // argument_text refuses longer words

struct ArgumentFrame {
  const char* words[11] = {};
  int lengths[11] = {};
  std::uint8_t count = 0;       // words found, keyword included (1-10)
  bool owns_copy = false;       // the words lie in `copy`
  int text_length = 0;          // length of the (expanded) command text
  ArgumentFrame* outer = nullptr;
  ArgumentFrame* inner = nullptr;
  const char* text = nullptr;   // the (expanded) command text
  std::string copy;
  // A compiled command's own frame, which a pop leaves to it: run again,
  // the command takes the words it holds while its text comes out the same.
  bool kept_by_command = false;
};

extern ArgumentFrame* current_arguments;
