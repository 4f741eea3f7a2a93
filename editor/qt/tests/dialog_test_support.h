#pragma once
// What the search and the replace dialog tests share: finding a field by its
// id, and a scratch working folder with the engine started on a headless
// host, for running a dialog through a macro.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/session/engine_session.h"
#include "editor/session/headless_host.h"
#include "platform/folders.h"

namespace dialog_test {

template <typename T>
T* child(QWidget& dialog, const char* id) {
  T* w = dialog.findChild<T*>(QString::fromLatin1(id));
  EXPECT_NE(w, nullptr) << id;
  return w;
}

// A private folder holding "t.txt" becomes the working folder and the
// headless host the editor's host; the old working folder comes back and the
// folder goes when this ends. start() and stop() run the engine.
class ScratchEngine {
 public:
  ScratchEngine(const std::string& name, const std::string& file_text)
      : work_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))),
        keep_cwd_(std::filesystem::current_path()) {
    std::filesystem::create_directories(work_);
    std::filesystem::current_path(work_);
    std::ofstream("t.txt", std::ios::binary) << file_text;
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    set_editor_host(&host_);
  }
  ~ScratchEngine() {
    std::filesystem::current_path(keep_cwd_);
    std::filesystem::remove_all(work_);
  }
  ScratchEngine(const ScratchEngine&) = delete;
  ScratchEngine& operator=(const ScratchEngine&) = delete;

  void stop() {
    shutdown_engine();
    set_editor_host(nullptr);
  }

 private:
  std::filesystem::path work_;
  std::filesystem::path keep_cwd_;
  HeadlessHost host_;
};

}  // namespace dialog_test
