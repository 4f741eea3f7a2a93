/*
 * Trims trailing blanks from one line of output and sends it to the report text or a document,
 * whose current line is put back afterwards.
 */
#include "editor/document/output_line.h"

#include <string>

#include "editor/core/messages.h"
#include "editor/document/document.h"
#include "editor/document/line_store.h"

void append_output_line(Document* doc, const char* text) {
  std::string line = text ? text : "";
  const auto last = line.find_last_not_of(' ');
  line.resize(last == std::string::npos ? 0 : last + 1);
  if (!doc) {
    report_text += line + "\r\n";
    return;
  }
  const int keep = doc->current_line;
  append_line(*doc, line.data(), static_cast<int>(line.size()));
  seek_line(*doc, keep);
}
