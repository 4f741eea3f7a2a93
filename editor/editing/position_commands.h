#pragma once
// [position name]: back to a position saved under a name (see
// save_named_position).

int cmd_position(const char* text, int length);
