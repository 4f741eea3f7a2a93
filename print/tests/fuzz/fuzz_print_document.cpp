// Fuzz target of the print program's document path: the input is a
// control-code document, read and laid out on fixed Letter metrics (no
// printer needed), and its pages are written as a PDF. Both files, and
// whatever the document's codes name, live in a folder of the run's own.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "../layout_doc.h"
#include "common/testing/fuzz_sandbox.h"
#include "pdf_device.h"
#include "print_document.h"
#include "run_options.h"

namespace {

namespace fs = std::filesystem;

fs::path work_folder() {
  static const fs::path dir = fuzzing::enter_sandbox() / "cwd";
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string document = (work_folder() / "doc.txt").string();
  static const fs::path pdf = work_folder() / "doc.pdf";
  fuzzing::write_input(document, data, size);

  prentis::RunOptions options;
  std::string error;
  prentis::CPrentisDoc doc(nullptr, &options);
  doc.set_metrics(prentis::testing::letter_600());
  doc.reset_document_resolution();
  doc.error_text = &error;
  if (doc.read_print_document(document)) {
    std::string pdf_error;
    prentis::export_pdf_pages(doc, pdf, pdf_error);
  }
  return 0;
}
