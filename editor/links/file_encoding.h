#pragma once
// Files in their own encodings: a UTF-8 or GB file is read into the
// editor's Big5 and written back as it came, with its own line ends. A file
// whose text does not come back unchanged through Big5 opens read-only, as
// does a file with a line longer than the line limit.
#include <cstddef>
#include <string>

#include "editor/document/document.h"

// What the first bytes of a file say about it.
struct TextFileForm {
  FileEncoding encoding = FileEncoding::Big5;
  bool lf_line_ends = false;  // the first line ends with LF alone
};

// From the text test's sample (up to its first NUL): the encoding as the
// converter library detects it, and the line ends.
TextFileForm text_file_form(const unsigned char* sample, std::size_t n);

// Reads the file into the empty document as its form says; a file that is
// not valid text of that encoding is read as it is (Big5). The document
// remembers how to write the file back. When the text does not go through
// Big5 unchanged the document is read-only and lossy_line is the first line
// (1-based) that would change; else 0. unconvertible_line, when asked
// for, gets the first line holding a character the conversion had no Big5
// form for (it became "?" or the white square), else 0. 0 or -1 as
// read_document_file.
int read_file_in_its_form(Document& doc, const std::string& path, const TextFileForm& form, int& lossy_line,
                          int* unconvertible_line = nullptr);

// The message shown when a file opened read-only, naming the first line
// that would not come back unchanged: message 250 for a line the encoding
// changes (lossy_line), 261 for a line longer than the line limit (300
// when a TAB expanded to blanks took it there).
void report_read_only_file(const Document& doc, int lossy_line);

// The save's encoder: the document's Big5 bytes in its file's encoding.
bool encode_document_bytes(const Document& doc, std::string& bytes, bool first);

constexpr int MSG_OPENED_READ_ONLY = 250;   // "%s: line %d ... read-only"
constexpr int ERR_READ_ONLY_FILE = 251;     // a save over a read-only document's file
constexpr int ERR_CANNOT_ENCODE = 252;      // text the file's encoding cannot hold
constexpr int MSG_LONG_LINE_READ_ONLY = 261;  // "%s: line %d is longer than ... read-only"
constexpr int MSG_DROPPED_BYTES_READ_ONLY = 274;  // "%s: line %d holds a NUL or a ^Z ... read-only"
constexpr int MSG_TAB_LINE_READ_ONLY = 300;       // "%s: line %d passes 4095 bytes once its TAB ... read-only"
