#pragma once
// What the listings remember between commands: each listing document's
// geometry and pattern, the history of [dir.down], the type-ahead, the
// marks, %DirPath; and small helpers to read and write listing lines.
#include <string>
#include <string_view>
#include <vector>

#include "editor/listings/listing_format.h"

struct Document;

struct ListingInfo {
  ListingGeometry geometry;
  std::string pattern;   // full path ending in the file pattern
};

struct HistoryEntry {
  int line = 0;          // the cursor line to come back to
  std::string text;      // a folder, "\\" (from the top directory) or ">>" (a share)
};

struct ListingMarks {
  int count = 0;
  std::string listing;   // name of the listing that holds the marks
  int last_marked = -1;  // line of the entry marked last
  int last_reported = 0; // line reported last by %First/%NextDirMarkFile (0: none)
};

struct ListingState {
  std::string last_pattern;          // for [redir]
  std::string dir_path;              // %DirPath
  std::vector<HistoryEntry> history;
  std::string typed;                 // type-ahead text, at most 30 bytes
  bool repeat_mode = false;
  bool armed = false;                // the next blank enters the listed folder
  ListingMarks marks;
};
extern ListingState listing_state;

// Errors of the listings.
constexpr int ERR_NOT_A_FOLDER_LINE = 18;
constexpr int ERR_CANNOT_ENTER_FOLDER = 20;

// The geometry and pattern of a listing document (made on first use).
ListingInfo& listing_info_of(const Document& doc);
// The current document's, when it is a listing; else null.
ListingInfo* current_listing_info();
// Forgets what was kept about a listing document that goes away.
void forget_listing_info(const Document& doc);

// Line n of doc (empty past the end); the cursor stays where it was.
std::string document_line(Document& doc, int n);
// Replaces line n of doc; the cursor stays.
void set_document_line(Document& doc, int n, std::string_view text);
// Makes the lines the whole content of doc, cursor on line `cursor`.
void fill_document(Document& doc, const std::vector<std::string>& lines, int cursor);

// 1 when the current document is the top directory (a listing whose line 0
// is empty).
int is_top_directory();
bool is_top_directory(Document& doc);
// The listing's folder from its line 0, ending in "/"; "" for the top
// directory; error 18 and false when line 0 names no folder.
bool listing_folder(std::string& folder);
bool listing_folder(Document& doc, std::string& folder);
// The kind and the name of line n of the current listing (or of doc).
int current_line_kind(int n);
int listing_kind(Document& doc, int n);
std::string current_line_name(int n);
std::string listing_name(Document& doc, int n);
// The full path of the entry on line n of the current listing (or of doc);
// empty when the line is no file or folder entry.
std::string listing_line_path(int n);
std::string listing_line_path(Document& doc, int n);

// Fixed Big5 texts of the listings, written as UTF-8 in the sources.
const std::string& fixed_big5(const char* utf8);
// Whether a user macro of that name exists.
bool user_macro_defined(const char* name);
