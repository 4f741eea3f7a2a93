/*
 * Tells list documents from text by the current document's exact name, so any other name, or no
 * document at all, gives 0.
 */
#include "editor/document/list_documents.h"

#include "editor/document/document_ring.h"

int is_directory_listing() {
  if (!current_document) return 0;
  const std::string& n = current_document->name;
  return n == ".DIR" || n == ".DIR1" || n == ".FTPDIR" ? 1 : 0;
}

int is_list_document() {
  if (is_directory_listing()) return 2;
  return current_document && current_document->name == ".MEMORY_DIR" ? 2 : 0;
}
