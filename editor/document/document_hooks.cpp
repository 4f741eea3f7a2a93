/*
 * Forwards requests to switch, open, load, find and free documents through one shared table of
 * function pointers. Every call tests its own pointer first: with none installed, the lookups
 * answer nullptr and the other calls change nothing.
 */
#include "editor/document/document_hooks.h"

DocumentHooks document_hooks;

void switch_to_document(Document* doc) {
  if (document_hooks.switch_document) document_hooks.switch_document(doc);
}

Document* edit_named_document(std::string_view name) {
  return document_hooks.edit_document ? document_hooks.edit_document(name) : nullptr;
}

Document* load_named_document(std::string_view name) {
  return document_hooks.load_document ? document_hooks.load_document(name) : nullptr;
}

Document* find_open_document(std::string_view name) {
  return document_hooks.find_document_by_name ? document_hooks.find_document_by_name(name) : nullptr;
}

void free_open_document(Document* doc) {
  if (document_hooks.free_document) document_hooks.free_document(doc);
}
