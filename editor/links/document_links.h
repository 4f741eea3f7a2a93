#pragma once
// Creating, switching, committing and freeing documents: what the editing
// core relies on of the files subsystem.
#include <string>
#include <string_view>

#include "editor/document/current_line.h"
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
// Set while the start-up opens its files: it names a file that is not text
// itself, as it was given, where a batch run's [e] names it here.
extern bool start_up_names_unopened_files;
// Unlinks the document from the ring and frees its lines and record.
void free_document(Document* doc);
// Frees every document of the ring (at exit and between test runs).
void free_all_documents();
// What switching to doc does with margins: its own command runs, or the
// margins go off when it carries none.
void apply_document_margins(Document* doc);
// Makes doc current and restores its view; null repaints the current one.
// A document in form mode gets its fields built again.
void switch_document(Document* doc);
// Installed by the forms: rebuilding a form document's fields when it
// becomes current, and forgetting them when it is freed.
extern void (*form_switch_hook)(Document* doc);
extern void (*form_close_hook)(Document* doc);
// The open document of that name: a file's name (made a full path) exactly,
// a work document's or tagged name without regard to case.
Document* find_document_by_name(std::string_view name);

// [e name], [edit name], [E], [EDIT]: switches to or opens a document.
// Code passes the name with length -1.
int cmd_edit(const char* text, int length);
// Names beginning with "." (not "./" or "../") are work documents, no files.
bool is_work_name(std::string_view name);
// A name given from outside the command language (the command line, a
// hand-over, a file dialog) always names a file: a relative ".bashrc"
// becomes "./.bashrc", never a work document. Other names are unchanged.
std::string given_file_name(std::string_view name);
// The full path a file name stands for ("a.txt", "./a.txt" and "x/../a.txt"
// are one file); work names, "FTP://" addresses and tagged names stay.
std::string full_document_name(std::string_view name);
// Whether a name may be opened: a readable or missing file outside the
// protected folders. The name is made a full path in place; null with
// error 25 when refused.
const char* check_file_name(std::string& name);
// Opens a document by name as [e] does and returns it (null on failure).
Document* edit_document(std::string_view name);
