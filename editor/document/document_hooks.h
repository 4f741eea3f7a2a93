#pragma once
// What the document's journals and searches ask of the room that opens and
// switches documents (editor/links). The program's composition installs
// them at start; one left null does nothing (a name finds no document).
#include <string_view>

struct Document;

struct DocumentHooks {
  void (*switch_document)(Document* doc) = nullptr;
  Document* (*edit_document)(std::string_view name) = nullptr;
  Document* (*load_document)(std::string_view name) = nullptr;
  Document* (*find_document_by_name)(std::string_view name) = nullptr;
  void (*free_document)(Document* doc) = nullptr;
};
extern DocumentHooks document_hooks;

// The hooks, each a no-op while not installed.
void switch_to_document(Document* doc);
Document* edit_named_document(std::string_view name);
Document* load_named_document(std::string_view name);
Document* find_open_document(std::string_view name);
void free_open_document(Document* doc);
