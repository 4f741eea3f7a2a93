#pragma once
// The ring of open documents and the globals that reach it. Creating,
// switching and freeing documents belong to the file commands (editor/links).
#include "editor/document/document.h"

extern Document* current_document;  // the document being edited, or none
extern Document* first_document;    // where the ring is entered
extern int document_count;          // documents in the ring (%FileNo)

// 1 when a current document exists and its cursor is in its command line.
int cursor_in_command_line();
// 1 when no document is open.
int no_document_open();
