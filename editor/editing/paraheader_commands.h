#pragma once
// The header variables and commands macros use to continue a numbering.

// Binds %ParaHeader, %ParaHeaderNum and %IsSingleParaHeader.
void register_paraheader_variables();
// [first paraheader]: the first character of the group of the character at
// the cursor in %String, "NULL" when it is in no group.
int cmd_first_paraheader(const char* text, int length);
// [next paraheader [header]]: the header that follows in %String.
int cmd_next_paraheader(const char* text, int length);
