#pragma once
// [set margins ...] and [set marginquery ...]: the words of the option read
// as expressions, checked and made the current document's margins command.

// Start state of the margins, with the MARGINS and MARGINQUERY handlers
// installed.
void reset_margins();
// [set margins ...] through the option table.
int setopt_MARGINS(const char* value, int length);
