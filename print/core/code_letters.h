#pragma once
// Applying control codes: the letters of a code token and its bracket groups.
#include <cstddef>
#include <string_view>

#include "code_state.h"

namespace prentis {

class CPrentisDoc;

struct CodeNumber {
  int value = -1;     // -1 when no digits follow
  std::size_t next = 0;  // position after the number
};

// The run of digits and minus signs at start.
CodeNumber read_code_number(std::string_view text, std::size_t start);

// Applies one code token (its text without the lead character).
void apply_code_letters(CodeState& state, std::string_view text, CPrentisDoc& doc);
// Applies one bracket group (the text between the brackets).
void apply_format_group(CodeState& state, std::string_view group, CPrentisDoc& doc);

}  // namespace prentis
