#include "prentis_app.h"

#include <QMessageBox>

#include <iostream>

namespace prentis {

CPrentisApp::CPrentisApp(std::vector<std::string> words)
    : words_(std::move(words)), run_(printers_) {}

CPrentisApp::~CPrentisApp() { run_.exit_instance(); }

bool CPrentisApp::InitInstance() {
  result_ = run_.init_instance(words_, *this);
  return !result_.close_now;
}

void CPrentisApp::message_box(const std::string& text, const std::string& caption) {
  QMessageBox::warning(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
}

bool CPrentisApp::open_document(PrentisRun& run) {
  write_debug_log(run.options, run.options.document_path, LogFound::Check);
  // The document reader and the output devices are not part of this build:
  // say so instead of reporting a run that produced nothing as a success.
  run.error_text += " ==> <" + run.options.document_path + "> cannot be laid out: no document reader";
  std::cerr << "prentis:" << run.error_text << "\n";
  return false;
}

}  // namespace prentis
