/*
 * Copies text between an open document, a file and a plain vector of line strings, holding the
 * whole text in memory each time.
 */
#include "editor/links/document_lines.h"

#include "common/big5.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/links/document_links.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

std::vector<std::string> document_lines(Document& doc) {
  if (&doc == current_document) commit_current_line();
  std::vector<std::string> out;
  const int keep = doc.current_line;
  if (seek_line(doc, 0) == 0) {
    for (int n = 0; n < doc.line_count; ++n) {
      if (n > 0 && next_line(doc) != 0) break;
      const unsigned char* r = current_record(doc);
      if (!r) break;
      out.emplace_back(reinterpret_cast<const char*>(LineRecord::text(r)),
                       static_cast<std::size_t>(LineRecord::read(r).length));
    }
  }
  // The walk moved the document's position, so it goes back to the line it stood on.
  seek_line(doc, keep);
  if (&doc == current_document) load_current_line(doc);
  return out;
}

// Lines are appended after whatever the vector already holds.
bool read_text_lines(const std::string& path, std::vector<std::string>& lines) {
  std::string bytes;
  if (!platform::read_whole_file(platform::name_to_system(path), bytes)) return false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    const bool last = end == std::string::npos;
    if (last) end = bytes.size();
    std::string_view line(bytes.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // At a limit of 4095, a 4095-byte line stays whole and a longer one always leaves a non-empty
    // remainder.
    while (line.size() > static_cast<std::size_t>(LOAD_LINE_MAX_LENGTH)) {
      const std::size_t cut = big5::safe_cut(line, LOAD_LINE_MAX_LENGTH);
      lines.emplace_back(line.substr(0, cut));
      line.remove_prefix(cut);
    }
    lines.emplace_back(line);
    // "a\nb" and "a\nb\n" both give two lines.
    at = last ? bytes.size() : end + 1;
  }
  return true;
}

bool write_text_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) {
    bytes += l;
    bytes += "\r\n";
  }
  return platform::write_file_atomically(platform::name_to_system(path), bytes);
}
