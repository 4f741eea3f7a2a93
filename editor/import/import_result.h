#pragma once
// What an importer read, and how a command shows it.
#include <string>
#include <vector>

struct ImportResult {
  int error = 0;                   // message number; 0 when all went well
  bool made_document = false;      // the result document is to be built
  std::string document_name;       // ".NAME_DBF", ".NAME_DBF#n" or ".WKS"
  std::vector<std::string> lines;  // what it holds (also when an index broke half-way)
};

// Opens the result as a fresh work document, when there is one, and reports
// the error, or that the file was loaded: the command's return value.
int show_import_result(const ImportResult& r);
