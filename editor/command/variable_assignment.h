#pragma once
// The assignment [%name=value]: a quoted text, or an expression whose
// result is a number or a text.

// 0, or -1 with error_number set.
int assign_variable(const char* text, int length);
