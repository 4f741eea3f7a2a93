#pragma once
// Creating, switching, committing and freeing documents: what the editing
// core relies on of the files subsystem.
#include <string>
#include <string_view>

#include "editor/document/document.h"

// The document that was current before the last switch made by [edit].
extern Document* previous_document;

// Creates a document for a name and makes it current. A name beginning with
// "." is a work document of one empty line; a missing or empty file gives
// one empty line. Null with error_number set when the file cannot be read.
Document* load_document(std::string_view name);
// The work view follows the documents: each document created and each one
// closed or rebuilt is announced by name (installed by the work view).
extern void (*workview_document_added)(const std::string& name);
extern void (*workview_document_removed)(const std::string& name);
// Unlinks the document from the ring and frees its lines and record.
void free_document(Document* doc);
// Frees every document of the ring (at exit and between test runs).
void free_all_documents();
// Makes doc current and restores its view; null repaints the current one.
// A document in form mode gets its fields built again.
void switch_document(Document* doc);
// Installed by the forms: rebuilding a form document's fields when it
// becomes current, and forgetting them when it is freed.
extern void (*form_switch_hook)(Document* doc);
extern void (*form_close_hook)(Document* doc);
// Writes line_buffer back when it holds changes; nonzero when it did.
int commit_current_line();
// Flags the current document modified (never a work document) and clears
// line_changed.
void mark_document_modified();
// 1 when the document (null: the current one) has unsaved changes.
int is_document_modified(Document* doc);
// The open document whose name equals name without regard to case.
Document* find_document_by_name(std::string_view name);

// [e name], [edit name], [E], [EDIT]: switches to or opens a document.
// Code passes the name with length -1.
int cmd_edit(const char* text, int length);
// Opens a document by name as [e] does and returns it (null on failure).
Document* edit_document(std::string_view name);
