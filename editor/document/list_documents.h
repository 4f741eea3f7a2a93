#pragma once
// Which work documents are lists of entries rather than text: the folder
// listings and the list of open documents. Editing commands that make no
// sense on a list (reflow, table sorting) ask here.

// 1 when the current document is a folder listing (".DIR", ".DIR1",
// ".FTPDIR"); 0 otherwise and when no document is open.
int is_directory_listing();
// 2 when the current document is a folder listing or ".MEMORY_DIR", else 0.
int is_list_document();
