/*
 * Holds the shared entry points to the open documents and answers two yes-or-no questions from
 * them.
 */
#include "editor/document/document_ring.h"

Document* current_document = nullptr;
Document* first_document = nullptr;
int document_count = 0;

int cursor_in_command_line() {
  return current_document && (current_document->flags & DOC_IN_COMMAND_LINE) ? 1 : 0;
}

int no_document_open() { return document_count == 0 ? 1 : 0; }
