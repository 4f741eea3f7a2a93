#pragma once
// The assignment [%name=value]: a quoted text, or an expression whose
// result is a number or a text.
#include <cstdint>
#include <string_view>

// 0, or -1 with error_number set.
int assign_variable(const char* text, int length);
// What a number variable takes of a text assigned to it: its leading
// number (a sign, then digits), wrapping at 32 bits.
std::int32_t leading_number_of_text(std::string_view text);
