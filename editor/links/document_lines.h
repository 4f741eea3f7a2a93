#pragma once
// A document's text as lines, and lines written out as a text file: what the
// hand-offs give the outside programs (the mail body, the fax and PDF
// copies, the Word converter's input) without changing the document.
#include <string>
#include <string_view>
#include <vector>

struct Document;

// Every line of doc in order; the current line is committed first.
std::vector<std::string> document_lines(Document& doc);
// The lines of a Big5 text file (CR LF or LF ends; at most 4095 bytes a
// line, a longer one continues as the next, as a load does). False when the
// file cannot be read.
bool read_text_lines(const std::string& path, std::vector<std::string>& lines);
// Writes the lines, each ended with CR LF, through a temporary file and a
// rename; false (the old file untouched) when that fails. path is Big5.
bool write_text_lines(const std::string& path, const std::vector<std::string>& lines);
