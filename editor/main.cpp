// Scrivane. For now the program opens each file named on its command line
// through the text store and prints its line count.
#include <cstdio>

#include "editor/command/errors.h"
#include "editor/document/document_file.h"
#include "editor/document/line_store.h"

int main(int argc, char** argv) {
  if (init_text_store() != 0) {
    std::fprintf(stderr, "scrivane: page memory cannot be allocated (error %d)\n", error_number);
    return 1;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    Document doc;
    doc.name = argv[i];
    error_number = 0;
    if (read_document_file(doc, argv[i]) == 0) {
      std::printf("%s: %d lines\n", argv[i], doc.line_count);
    } else {
      std::fprintf(stderr, "scrivane: %s: cannot be read (error %d)\n", argv[i], error_number);
      status = 1;
    }
    free_document_lines(doc);
  }
  shutdown_text_store();
  free_frame_table();
  return status;
}
