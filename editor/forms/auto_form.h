#pragma once
// Automatic form entry: with AUTOFORM on, a cursor motion that ends inside
// a cell of a drawn table enters form mode there. After the user left form
// mode with [free form] it stays off until the cursor has left the table.

#include "editor/forms/form_editing.h"

// Run after the cursor-motion commands (through the entry-field hook).
int auto_form_on_table();
void reset_auto_form();
