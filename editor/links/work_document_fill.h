#pragma once
// Result documents built from a list of lines (imports, remote listings):
// the lines replace whatever the document held, each cut to the line
// limit without splitting a Big5 character, and the cursor goes to the top.
#include <string>
#include <vector>

struct Document;

// 0, or -1 (error 47) when the lines cannot be stored.
int fill_work_document(Document& doc, const std::vector<std::string>& lines);
