#include "editor/listings/listing_state.h"

#include <algorithm>
#include <map>

#include "editor/core/errors.h"
#include "editor/command/command_table.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/list_documents.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/listings/remote_listing.h"
#include "platform/codec.h"
#include "platform/paths.h"

ListingState listing_state;

namespace {

// A static inside the function is built on first use, so the map is ready however early it is
// asked for.
std::map<std::string, ListingInfo>& infos() {
  static std::map<std::string, ListingInfo> all;
  return all;
}

}  // namespace

// Creates an entry with default values when the document has none. The reference stays valid while
// others are added, but not past forget_listing_info for that name.
ListingInfo& listing_info_of(const Document& doc) { return infos()[doc.name]; }

ListingInfo* current_listing_info() {
  if (!is_directory_listing()) return nullptr;
  return &listing_info_of(*current_document);
}

void forget_listing_info(const Document& doc) { infos().erase(doc.name); }

std::string document_line(Document& doc, int n) {
  if (n < 0 || n >= doc.line_count) return std::string();
  // The current line's edits may still sit in the line buffer; committing them lets the stored
  // record show them.
  if (&doc == current_document) commit_current_line();
  const int keep = doc.current_line;
  std::string out;
  if (seek_line(doc, n) == 0) {
    if (const unsigned char* r = current_record(doc))
      out.assign(reinterpret_cast<const char*>(LineRecord::text(r)), static_cast<std::size_t>(LineRecord::read(r).length));
  }
  seek_line(doc, keep);
  return out;
}

void set_document_line(Document& doc, int n, std::string_view text) {
  if (n < 0 || n >= doc.line_count) return;
  if (&doc == current_document) commit_current_line();
  const int keep = doc.current_line;
  if (seek_line(doc, n) == 0) replace_line(doc, text.data(), static_cast<int>(std::min<std::size_t>(text.size(), LISTING_LINE_LIMIT)));
  seek_line(doc, keep);
  // The buffer may still hold the text from before the replacement, so it is loaded afresh.
  if (&doc == current_document) load_current_line(doc);
}

void fill_document(Document& doc, const std::vector<std::string>& lines, int cursor) {
  // A pending edit belongs to the text being replaced; clearing the flag keeps it from being
  // written into the new listing.
  if (&doc == current_document) line_changed = false;
  seek_line(doc, 0);
  bool first = true;
  for (const std::string& line : lines) {
    const int length = static_cast<int>(std::min<std::size_t>(line.size(), LISTING_LINE_LIMIT));
    if (first) replace_line(doc, line.data(), length);
    else append_line(doc, line.data(), length);
    first = false;
  }
  doc.cursor_column = doc.left_column = doc.cursor_screen_column = 0;
  doc.cursor_row = 0;
  seek_line(doc, 0);
  if (&doc == current_document) {
    load_current_line(doc);
    goto_line_in_window(cursor);
    editor_host().redraw_window();
  } else {
    seek_line(doc, cursor);
  }
}

bool is_top_directory(Document& doc) {
  const std::string& n = doc.name;
  if (n != ".DIR" && n != ".DIR1" && n != ".FTPDIR") return false;
  // The line count is tested because document_line also gives empty text for a line that does not
  // exist.
  return doc.line_count > 0 && document_line(doc, 0).empty();
}

int is_top_directory() { return current_document && is_top_directory(*current_document) ? 1 : 0; }

bool listing_folder(Document& doc, std::string& folder) {
  folder.clear();
  const std::string line = document_line(doc, 0);
  if (line.empty()) return true;
  if (is_ftp_address(line)) {
    // A remote listing: the FTP address up to the "/" before its counts.
    const std::size_t end = line.find("/  ");
    if (end == std::string::npos) {
      error_number = ERR_NOT_A_FOLDER_LINE;
      return false;
    }
    folder = line.substr(0, end + 1);
    return true;
  }
  const std::size_t slash = line.rfind('/');
  if (slash == std::string::npos || line[0] != '/') {
    error_number = ERR_NOT_A_FOLDER_LINE;
    return false;
  }
  folder = line.substr(0, slash + 1);
  return true;
}

bool listing_folder(std::string& folder) {
  if (!current_document) {
    folder.clear();
    return false;
  }
  return listing_folder(*current_document, folder);
}

int listing_kind(Document& doc, int n) {
  return listing_line_kind(n, document_line(doc, n), listing_info_of(doc).geometry, is_top_directory(doc));
}

int current_line_kind(int n) { return current_listing_info() ? listing_kind(*current_document, n) : LINE_NONE; }

std::string listing_name(Document& doc, int n) {
  return listing_line_name(document_line(doc, n), listing_info_of(doc).geometry);
}

std::string current_line_name(int n) {
  return current_listing_info() ? listing_name(*current_document, n) : std::string();
}

std::string listing_line_path(Document& doc, int n) {
  std::string folder;
  if (!listing_folder(doc, folder) || folder.empty()) return std::string();
  const int kind = listing_kind(doc, n);
  if (kind == LINE_SUMMARY) return folder;
  if (kind != LINE_FILE && kind != LINE_FOLDER) return std::string();
  const std::string name = listing_name(doc, n);
  if (name == "..") {
    // The parent: the folder with its last part cut off, ending in "/".
    const std::string parent = folder.substr(0, folder.size() - 1);
    // For "/home/ann/" the last slash of "/home/ann" is at 5, which gives "/home/". For "/"
    // nothing is left to search, and the root is its own parent.
    const std::size_t slash = parent.rfind('/');
    return slash == std::string::npos ? std::string("/") : parent.substr(0, slash + 1);
  }
  if (name == "/") return "/";
  if (name == ".") return folder;
  // listing_folder keeps the closing slash, so the name can simply be added.
  return folder + name;
}

std::string listing_line_path(int n) {
  return current_listing_info() ? listing_line_path(*current_document, n) : std::string();
}

// The cache is keyed by the pointer, not by the text it points to. Pass string literals only: a
// reused buffer would get the translation of its earlier text. The returned reference stays valid,
// as nothing is erased.
const std::string& fixed_big5(const char* utf8) {
  static std::map<const char*, std::string> cache;
  auto it = cache.find(utf8);
  if (it == cache.end()) it = cache.emplace(utf8, platform::utf8_to_big5(utf8)).first;
  return it->second;
}

bool user_macro_defined(const char* name) {
  for (UserMacro* m = user_macros; m; m = m->next)
    if (platform::equals_ignore_case(m->name, name)) return true;
  return false;
}
