// Scrivane. By default the editor window with the files of the command
// line. With --headless MACRO [FILE...] it opens the files, runs the macro
// file's text against them and prints the documents, the position, the
// user variables and the error number; the exit status is 1 when the macro
// failed. With --count-lines FILE... it prints each file's line count.
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/command/errors.h"
#include "editor/command/messages.h"
#include "editor/document/document_file.h"
#include "editor/document/line_store.h"
#include "editor/host/engine_session.h"
#include "editor/host/headless_host.h"
#include "platform/atomic_file.h"
#include "editor/qt/front_end.h"

namespace {

int run_headless_mode(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: scrivane --headless MACROFILE [FILE...]\n");
    return 2;
  }
  HeadlessRun run;
  if (!platform::read_whole_file(argv[2], run.macro)) {
    std::fprintf(stderr, "scrivane: %s: cannot be read\n", argv[2]);
    return 2;
  }
  for (int i = 3; i < argc; ++i) run.files.emplace_back(argv[i]);
  HeadlessHost host;
  set_editor_host(&host);
  if (init_engine('E') != 0) {
    std::fprintf(stderr, "scrivane: page memory cannot be allocated (error %d)\n", error_number);
    return 1;
  }
  const HeadlessResult result = run_headless(run);
  std::printf("error %d\n%s", result.error_number, result.report.c_str());
  if (result.error_number != 0) {
    std::fprintf(stderr, "scrivane: %s\n", message_file_text(result.error_number));
  }
  shutdown_engine();
  set_editor_host(nullptr);
  return result.error_number == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--headless") == 0) return run_headless_mode(argc, argv);
  if (!(argc >= 2 && std::strcmp(argv[1], "--count-lines") == 0)) return run_editor_window(argc, argv);
  --argc;
  ++argv;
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
